// CurrentDocumentScope: enter on construction, leave on every way out.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CurrentDocumentScope.h"
#include "Fixture.h"

namespace {

using ds::CurrentDocumentScope;
using Strings = std::vector<std::string>;

KsObjDoc recordA{};
KsObjDoc recordB{};

std::string nameOf(KsObjDoc* record) {
    return record == &recordA ? "A" : record == &recordB ? "B" : record ? "?" : "null";
}

void setCurrent(KsObjDoc* record) {
    KgOm = record;
}

// Logs its label when the last copy of the action holding it goes.
struct Probe {
    Probe(Strings& l, const char* name) : log(l), label(name) {}
    ~Probe() { log.push_back("~" + label); }
    Strings& log;
    std::string label;
};

TEST(NotificationScope, RunsEachActionOnceAndDestroysLeaveBeforeEnter) {
    Strings log;
    {
        auto enterProbe = std::make_shared<Probe>(log, "enter");
        auto leaveProbe = std::make_shared<Probe>(log, "leave");
        CurrentDocumentScope::Action enter = [&log, enterProbe](KsObjDoc* r) {
            log.push_back("enter " + nameOf(r));
        };
        CurrentDocumentScope::Action leave = [&log, leaveProbe](KsObjDoc* r) {
            log.push_back("leave " + nameOf(r));
        };
        enterProbe.reset();
        leaveProbe.reset();
        auto scope = std::make_unique<CurrentDocumentScope>(enter, &recordA, leave, &recordB);
        EXPECT_EQ(scope->enter_record, &recordA);
        EXPECT_EQ(scope->leave_record, &recordB);
        // The scope holds copies: the callers' actions may go first.
        enter = nullptr;
        leave = nullptr;
        EXPECT_EQ(log, (Strings{"enter A"}));
        scope.reset();
    }
    EXPECT_EQ(log, (Strings{"enter A", "leave B", "~leave", "~enter"}));
}

TEST(NotificationScope, RestoresOnExceptionAndNests) {
    KgOm = nullptr;
    std::vector<KsObjDoc*> seen;
    try {
        CurrentDocumentScope outer(setCurrent, &recordA, setCurrent, KgOm);
        seen.push_back(KgOm);
        {
            CurrentDocumentScope inner(setCurrent, &recordB, setCurrent, KgOm);
            seen.push_back(KgOm);
        }
        seen.push_back(KgOm);
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
        seen.push_back(KgOm);
    }
    EXPECT_EQ(seen, (std::vector<KsObjDoc*>{&recordA, &recordB, &recordA, nullptr}));
}

}  // namespace
