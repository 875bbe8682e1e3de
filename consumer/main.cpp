// A host module's test, built against the installed package: it creates
// documents through the System on the stand-in platform and checks what
// its listeners saw and which bins the object manager holds.
#include <cstdio>
#include <string>
#include <vector>

#include "DocumentSystem.h"
#include "StandIn.h"

using TALVOR::KELM::Ds::Document;
using TALVOR::KELM::Ds::System;
using TALVOR::KELM::Ds::Variable;

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("consumer: FAILED: %s\n", what);
        ++failures;
    }
}

// The host module under test: keeps a list of the open documents' names
// from the notifications.
class DocumentTracker {
public:
    explicit DocumentTracker(System& system)
        : added_(system.documentAdded.connect([this](Document* d) { names.push_back(d->name()); })),
          removing_(system.documentRemoving.connect([this](Document* d) {
              for (auto it = names.begin(); it != names.end(); ++it)
                  if (*it == d->name()) {
                      names.erase(it);
                      break;
                  }
          })) {}

    std::vector<std::string> names;

private:
    boost::signals2::scoped_connection added_;
    boost::signals2::scoped_connection removing_;
};

}  // namespace

int main() {
    // At load time: the library serves the header this module was compiled with.
    if (!TALVOR::KELM::Ds::libraryMatchesHeader()) {
        std::printf("consumer: FAILED: the library's version %d does not serve the header's %d\n",
                    TALVOR::KELM::Ds::libraryVersion(), DS_VERSION);
        return 1;
    }
    StandIn::reset();
    System& system = *System::instance();
    system.init();
    {
        DocumentTracker tracker(system);
        StandIn::addStoredBin("Bracket");
        Document* bracket = system.createDocument("C:\\parts\\Bracket");
        Document* gear = system.createDocument("Gear");
        check(bracket && gear, "createDocument made both documents");
        check(system.createDocument("GEAR") == nullptr, "a taken name is refused, ignoring case");
        check(tracker.names == std::vector<std::string>{"Bracket", "Gear"}, "the tracker saw both");
        if (bracket) {
            check(std::string(bracket->name()) == "Bracket",
                  "the path's file-name part is the name");
            check(bracket->targetDatabase() && bracket->targetDatabase()->object()->map_count == 1,
                  "the located target bin has one holder");
            bracket->setVariable("material", Variable(std::string("steel")));
            static const Variable none;  // returned itself when there is no entry
            const Variable& material = bracket->variable("material", none);
            const std::string* text = boost::any_cast<std::string>(&material.toAny());
            check(text && *text == "steel", "a named variable reads back");
        }
        check(system.deleteDocument("gear"), "deleteDocument ignores case");
        check(tracker.names == std::vector<std::string>{"Bracket"}, "the tracker saw the removal");
        check(!StandIn::bin("Gear"), "the last holder's going unmapped the bin");
        system.clearDocuments();
        check(tracker.names.empty() && system.count() == 0, "clearDocuments closed the rest");
    }
    system.exit();
    StandIn::reset();
    if (failures)
        return 1;
    std::printf("consumer: all checks passed\n");
    return 0;
}
