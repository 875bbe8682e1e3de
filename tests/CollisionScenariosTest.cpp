// Sequences in which names meet across roles (backups, session bins, cut
// names, referenced targets, bins that left memory and newcomers of their
// names): after every step the model's invariants hold, and after the final
// clearDocuments no bin stays held.
#include "AllocHook.h"
#include "Fixture.h"
#include "Sequences.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Proof::SystemModel;
using namespace Proof::sequence_ops;

using Step = std::function<void(SystemModel&)>;

struct Scenario {
    const char* label;
    std::vector<Step> steps;
    // What must be true at the end, besides the invariants; empty: nothing.
    std::function<std::string(SystemModel&)> outcome;
};

std::ostream& operator<<(std::ostream& out, const Scenario& scenario) {
    return out << scenario.label;
}

Step make(const std::string& name) {
    return [name](SystemModel& m) { create(m, name); };
}
Step del(const std::string& name) {
    return [name](SystemModel& m) { remove(m, name.c_str()); };
}
Step ren(const std::string& from, const std::string& to) {
    return [from, to](SystemModel& m) { rename(m, from.c_str(), to); };
}
Step renDirect(const std::string& from, const std::string& to) {
    return [from, to](SystemModel& m) {
        if (ds::Document* d = m.findListed(from.c_str()))
            m.rename(d, to.c_str());
    };
}
Step refs(const std::string& referencer, std::vector<std::string> names) {
    return [referencer, names](SystemModel& m) { references(m, referencer.c_str(), names); };
}
Step freeBackupOf(const char* document) {
    return [document](SystemModel& m) { mapFree(backupOf(m, document)); };
}
Step freeBin(const std::string& name) {
    return [name](SystemModel&) { mapFree(name); };
}
Step dropBin(const std::string& name) {
    return [name](SystemModel& m) { drop(m, name); };
}
Step clearAll() {
    return
        [](SystemModel&) { SystemModel::call([] { ds::System::instance()->clearDocuments(); }); };
}

// The outcome: document `name` is listed under exactly that name.
std::function<std::string(SystemModel&)> named(const std::string& name) {
    return [name](SystemModel& m) {
        ds::Document* d = m.findListed(name.c_str());
        return d && d->name() == name ? std::string()
                                      : "no document is named " + Proof::shortText(name);
    };
}

const std::string& L255 = Proof::name255();
const std::string& L260 = Proof::name260();
// Names of backup bins, as the object manager gives them.
const std::string ABak = StandIn::backupName("A");
const std::string CBak = StandIn::backupName("C");

const Scenario kScenarios[] = {
    // A backup bin that the library holds keeps its name.
    {"HeldBackupIsNotRekeyed",
     {make("A"), make("Z"), freeBackupOf("A"), refs("Z", {ABak}), ren("A", "C"), make(ABak),
      del("Z")},
     nullptr},
    {"BackupThatIsATargetIsNotRekeyed",
     {make("A"), make(ABak), ren("A", "C"), make(CBak), del(ABak)},
     nullptr},
    // In place onto the name of a held bin: refused.
    {"RenameOntoAHeldBinIsRefused",
     {make("A"), make("Z"), freeBin("B"), refs("Z", {"B"}), ren("A", "B"), del("Z")},
     named("A")},
    {"PlainNameOfAHandedOverTarget",
     {make("A"), make("X"), refs("X", {"A"}), ren("A", "Z"), make("Y"), ren("Y", "A"),
      refs("X", {})},
     named("Y")},
    {"CutNameOfAnotherTargetIsRefused",
     {make(L255), make("A"), ren("A", L260), renDirect("A", L260)},
     named("A")},
    // A twin's hand-over after the referenced bin left memory.
    {"HandOverAfterTheReferencedBinLeft",
     {make(L255), make(L260), refs(L255, {"B"}), freeBin("B"), refs(L255, {"B"}), dropBin("B"),
      ren(L255, "B"), make("Z"), refs("Z", {"B"}), refs("Z", {})},
     named("B")},
    // A referenced backup bin keeps its hold through the rename.
    {"ReferencedBackupKeepsItsHold",
     {make(ABak), make("A"), refs("A", {ABak}), ren("A", "Part1"), clearAll()},
     nullptr},
    // A held bin leaves memory and a newcomer takes its name.
    {"NewcomerAfterAHeldBinLeftRebuild",
     {make("X"), freeBin("B"), refs("X", {"B"}), dropBin("B"), make("B"), refs("X", {})},
     nullptr},
    {"NewcomerAfterAHeldBinLeftDelete",
     {make("X"), freeBin("B"), refs("X", {"B"}), dropBin("B"), make("B"), del("X")},
     nullptr},
    {"NewcomerFreeBinAfterAHeldBinLeft",
     {make("X"), freeBin("B"), refs("X", {"B"}), dropBin("B"), freeBin("B"), del("X")},
     nullptr},
    // Each rename step checks the name as the object manager stores it.
    {"TargetOntoAFreeBackupIsRefused", {make("A"), freeBackupOf("A"), ren("A", ABak)}, named("A")},
    {"BackupWhoseCutNameIsTheTargetsStays",
     {make("A"), freeBackupOf("A"), ren("A", L260)},
     named(L260)},
    {"OldBackupDoesNotTakeAnotherTargetsName",
     {make("A"), freeBackupOf("A"), ren("A", "B"), make(ABak), ren("B", "A")},
     named("A")},
    {"CutNamesOfAListedDocumentAreTaken",
     {make("A"), make(L255), ren("A", L260), renDirect("A", L260)},
     named("A")},
    {"BufferOntoADocumentsSessionNameIsRefused",
     {make("B"), make("C"), renDirect("C", StandIn::sessionName("A")), renDirect("B", "A")},
     named("B")},
    // A document bears the session bin name of a document created later:
    // its target does not become that document's buffer.
    {"SessionNameTakenByARenamedDocument",
     {make("B"), ren("B", StandIn::sessionName("A")), make("A")},
     [](SystemModel& m) {
         ds::Document* a = m.findListed("A");
         return a && !a->bufferDatabase() ? std::string() : "A took an ordinary bin as its buffer";
     }},
};

class CollisionScenario : public PlatformTest, public ::testing::WithParamInterface<Scenario> {
protected:
    void TearDown() override {
        ds::System::instance()->clearDocuments();  // before the stand-in frees the bins
        PlatformTest::TearDown();
    }

    SystemModel model;
};

TEST_P(CollisionScenario, HoldsStayOnTheirBins) {
    model.reset();
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        GetParam().steps[i](model);
        ASSERT_EQ(model.violations(), "") << "after step " << i + 1;
    }
    if (GetParam().outcome) {
        EXPECT_EQ(GetParam().outcome(model), "");
    }
    SystemModel::call([] { ds::System::instance()->clearDocuments(); });
    EXPECT_EQ(model.violations(), "");
    EXPECT_EQ(Proof::heldAfterClear(), "");
}

INSTANTIATE_TEST_SUITE_P(Names, CollisionScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return info.param.label;
                         });

// Every allocation of a rename fails in turn: the document keeps its name,
// its bins and its holds, and nothing is renamed or unmapped.
TEST(RenameOutOfMemory, EveryAllocationFailingLeavesTheDocumentAsItWas) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "the test's allocation hook does not reach the library here";
    SystemModel model;
    AllocHook::exempt = &SystemModel::exempt;
    const std::string longName(40, 'N');  // longer than any short-string buffer
    struct Setup {
        const char* label;
        bool shared;  // a twin shares the target, so rename hands it over
    } setups[] = {{"in place", false}, {"handed over", true}};
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.label);
        for (long n = 1;; ++n) {
            model.reset();
            create(model, setup.shared ? L255 : longName);
            if (setup.shared)
                create(model, L260);
            const char* name = setup.shared ? L255.c_str() : longName.c_str();
            freeBin("Ref")(model);
            refs(name, {name, "Ref"})(model);  // an entry for the own target
            freeBackupOf(name)(model);
            ASSERT_EQ(model.violations(), "");
            ds::Document* d = model.findListed(name);
            ASSERT_NE(d, nullptr);
            const std::string renamed = longName + "-renamed";
            const std::string bufferName = d->bufferDatabase()->name();
            const std::string targetName = d->targetDatabase()->name();
            bool threw = false;
            AllocHook::failNth(n);
            try {
                model.rename(d, renamed.c_str());
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            AllocHook::disarm();
            ASSERT_EQ(model.violations(), "") << "allocation " << n;
            if (!threw)
                break;
            EXPECT_STREQ(d->name(), name) << "allocation " << n;
            EXPECT_EQ(d->bufferDatabase()->name(), bufferName) << "allocation " << n;
            EXPECT_EQ(d->targetDatabase()->name(), targetName) << "allocation " << n;
        }
    }
    AllocHook::exempt = nullptr;
    ds::System::instance()->clearDocuments();
}

}  // namespace
