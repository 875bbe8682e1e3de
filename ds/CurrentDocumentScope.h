// Makes a document record current for the length of a block.
#pragma once

#include <functional>

struct KsObjDoc;

namespace TALVOR {
namespace KELM {
namespace Ds {

/// Runs enter_action(enter_record) on construction and
/// leave_action(leave_record) on destruction, on every way out of the
/// enclosing block. The registry passes an assignment to KgOm as both
/// actions, the announced document's record as enter_record and the
/// previous KgOm as leave_record; scopes nest.
///
/// leave_action runs inside the destructor and must not throw.
class CurrentDocumentScope {
public:
    /// What the scope does with a record on the way in and out.
    using Action = std::function<void(KsObjDoc*)>;

    /// Copies both actions, stores both records, then runs enter_action.
    CurrentDocumentScope(const Action& enter, KsObjDoc* enterRecord, const Action& leave,
                         KsObjDoc* leaveRecord)
        : enter_action(enter),
          leave_action(leave),
          enter_record(enterRecord),
          leave_record(leaveRecord) {
        enter_action(enter_record);
    }
    CurrentDocumentScope(const CurrentDocumentScope&) = delete;
    CurrentDocumentScope& operator=(const CurrentDocumentScope&) = delete;
    /// Runs leave_action; the members then go in reverse order, leave_action
    /// before enter_action.
    ~CurrentDocumentScope() { leave_action(leave_record); }

    Action enter_action;     ///< run once, on construction
    Action leave_action;     ///< run once, on destruction
    KsObjDoc* enter_record;  ///< argument of enter_action
    KsObjDoc* leave_record;  ///< argument of leave_action
};

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
