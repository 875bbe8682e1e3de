// What the library owes its callers whatever object manager it runs on: the
// registry's 255-byte rule, rename's refusals, nested updates from the
// lister, bins whose backup name is their own, the size of what the library
// keeps on bins, and newcomers at a freed record's address.
#include "SystemFixture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr int kRebuild = ds::Document::UpdateRebuild;
constexpr int kRelease = ds::Document::UpdateRelease;
constexpr int kCheck = ds::Document::UpdateCheckModified;
constexpr int kSnapshot = ds::Document::UpdateSnapshot;

class ContractTest : public SystemTest {
protected:
    // Makes `doc` current and rebuilds its references from `names`.
    static void references(ds::Document* doc, const Names& names) {
        KgOm = doc->object();
        StandIn::setReferencedBins(names);
        doc->update(kRebuild);
    }
    // Makes `doc` current and runs the passes of `flags`.
    static void update(ds::Document* doc, int flags) {
        KgOm = doc->object();
        doc->update(flags);
    }
    // What the library keeps on bins: {wrapped, held}.
    std::pair<int, int> tracked() const {
        int wrapped = -1;
        int held = -1;
        sys->trackedBins(&wrapped, &held);
        return {wrapped, held};
    }
    // Counts how often `name` was unmapped.
    static long unmappedTimes(const std::string& name) {
        const Names& gone = StandIn::unmapped();
        return std::count(gone.begin(), gone.end(), name);
    }
};

// --- the registry's 255-byte rule -------------------------------------------

std::string cut255(char fill) {
    return std::string(KELM_NAME_SIZE - 1, fill);
}

struct CutCase {
    const char* label;
    std::string other;     // another listed document's name ("" for none)
    std::string renamed;   // the document renamed
    std::string new_name;  // its new name
    bool accepted;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.label;
}

// Each case runs with the other document's bins in memory, and with the
// other document listed without a target bin (the object manager could not
// make one): the rule is about names, not about which bins are in memory.
class RegistryCutRule : public ContractTest,
                        public ::testing::WithParamInterface<std::tuple<CutCase, bool>> {};

TEST_P(RegistryCutRule, NamesThatCutToAnotherDocumentsAreRefused) {
    const CutCase& c = std::get<0>(GetParam());
    const bool otherBinsGone = std::get<1>(GetParam());
    ASSERT_NE(sys->createDocument(c.renamed.c_str()), nullptr);
    // An unlisted document shares both bins, so that the renamed document
    // alone would neither refuse a session name nor refuse to take a bin in
    // memory of the new name: only the registry's rule can refuse.
    auto sharer = std::make_unique<ds::Document>(c.renamed.c_str());
    if (!c.other.empty()) {
        StandIn::setNewBinFails(otherBinsGone);
        ASSERT_NE(sys->createDocument(c.other.c_str()), nullptr);
        StandIn::setNewBinFails(false);
    }
    KsObjBin* target = sys->document(c.renamed.c_str())->targetDatabase()->object();
    const int count = target->map_count;

    EXPECT_EQ(sys->renameDocument(c.renamed.c_str(), c.new_name.c_str()), c.accepted);
    ds::Document* renamed = sys->document(c.accepted ? c.new_name.c_str() : c.renamed.c_str());
    ASSERT_NE(renamed, nullptr);
    if (!c.accepted) {
        EXPECT_EQ(renamed->targetDatabase()->object(), target);
        EXPECT_EQ(target->map_count, count) << "a refusal changes no count";
    }
    sharer.reset();
}

const std::string kL255 = cut255('L');

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryCutRule,
    ::testing::Combine(
        ::testing::Values(
            CutCase{"SameFirst255AsALongerName", kL255 + "A", "X", kL255 + "B", false},
            CutCase{"LongerNameOverA255ByteName", kL255, "X", kL255 + "-long", false},
            CutCase{"A255ByteNameUnderALongerName", kL255 + "x", "X", kL255, false},
            CutCase{"DifferentByteAt255", kL255.substr(0, 254) + "A", "X",
                    kL255.substr(0, 254) + "B-long", true},
            CutCase{"ShorterOther254Bytes", kL255.substr(0, 254), "X",
                    kL255.substr(0, 254) + "-long", true},
            CutCase{"NoOtherDocument", "", "X", kL255 + "-long", true}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<CutCase, bool>>& info) {
        return std::string(std::get<0>(info.param).label) +
               (std::get<1>(info.param) ? "OtherWithoutTarget" : "OtherBinsInMemory");
    });

// A document renamed to a longer name with its own first 255 bytes is not
// refused for clashing with itself, and keeps its target bin: the name the
// object manager stores does not change, so the bin is neither remapped nor
// reopened.
TEST_F(ContractTest, RenameToALongerNameOfTheSameFirst255KeepsTheTarget) {
    ds::Document* doc = sys->createDocument((kL255 + "a").c_str());
    ASSERT_NE(doc, nullptr);
    KsObjBin* target = doc->targetDatabase()->object();
    const std::uint64_t serial = StandIn::serial(target);

    StandIn::clearJournal();
    StandIn::setJournal(true);
    EXPECT_TRUE(sys->renameDocument((kL255 + "a").c_str(), (kL255 + "b").c_str()));
    StandIn::setJournal(false);

    EXPECT_STREQ(doc->name(), (kL255 + "b").c_str());
    EXPECT_EQ(doc->targetDatabase()->object(), target);
    EXPECT_EQ(StandIn::serial(StandIn::bin(kL255)), serial);
    EXPECT_EQ(target->map_count, 1);
    EXPECT_TRUE(StandIn::fileOpen(target));
    for (const char* call : {"OmBinRemove", "OmBinFileClose", "OmBinLocate"}) {
        const Names texts = StandIn::journalTexts(call);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), kL255), 0) << call;
    }
}

// --- rename: a new session name equal to the new target name ----------------

struct SessionClashCase {
    const char* label;
    std::size_t length;  // of the new name, a run of 'S' with ".ses" at byte 251
    bool accepted;
};

void PrintTo(const SessionClashCase& c, std::ostream* os) {
    *os << c.label;
}

class SessionClash : public ContractTest, public ::testing::WithParamInterface<SessionClashCase> {};

// With plain session names, a name of 251 bytes and ".ses" has itself as its
// session name (cut to 255 bytes, the suffix kept): the buffer and the
// target would bear one name, and rename refuses.
TEST_P(SessionClash, RenameRefusesASessionNameThatIsTheTargetName) {
    const SessionClashCase& c = GetParam();
    StandIn::Contract plain = StandIn::contract();
    plain.plain_session_names = true;
    StandIn::setContract(plain);
    std::string name = std::string(251, 'S') + ".ses" + std::string(8, 'S');
    name.resize(c.length);
    const bool clash = StandIn::sessionName(name) == name.substr(0, KELM_NAME_SIZE - 1);
    ASSERT_EQ(clash, !c.accepted) << "the case is what it says";

    ds::Document* doc = sys->createDocument("A");
    ASSERT_NE(doc, nullptr);
    KsObjBin* buffer = doc->bufferDatabase()->object();
    KsObjBin* target = doc->targetDatabase()->object();

    EXPECT_EQ(sys->renameDocument("A", name.c_str()), c.accepted);
    if (!c.accepted) {
        EXPECT_STREQ(doc->name(), "A");
        EXPECT_EQ(StandIn::bin(StandIn::sessionName("A")), buffer);
        EXPECT_EQ(StandIn::bin("A"), target);
    } else {
        EXPECT_NE(StandIn::bin(OmNameGet(buffer)), nullptr);
        EXPECT_NE(std::string(OmNameGet(buffer)), std::string(OmNameGet(target)));
    }
    EXPECT_EQ(buffer->map_count, 1);
    EXPECT_EQ(target->map_count, 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SessionClash,
                         ::testing::Values(SessionClashCase{"Bytes254", 254, true},
                                           SessionClashCase{"Bytes255", 255, false},
                                           SessionClashCase{"Bytes256", 256, false}),
                         [](const ::testing::TestParamInfo<SessionClashCase>& info) {
                             return std::string(info.param.label);
                         });

// --- a lister that updates the document whose rebuild asked it ---------------

struct NestedCase {
    const char* label;
    int nested;  // the passes the lister asks for, on the same document
};

void PrintTo(const NestedCase& c, std::ostream* os) {
    *os << c.label;
}

class NestedUpdate : public ContractTest, public ::testing::WithParamInterface<NestedCase> {};

// The outer rebuild has given back the holds it is about to replace; a
// nested release or rebuild of the same document must not give them back
// again, nor take holds the outer rebuild then drops without giving back.
TEST_P(NestedUpdate, EveryReferencedBinKeepsOneHold) {
    const int nested = GetParam().nested;
    for (const char* name : {"A", "B", "C"})
        StandIn::mapBin(name);
    ds::Document* doc = sys->createDocument("Doc");
    ASSERT_NE(doc, nullptr);
    references(doc, {"A", "B"});
    ASSERT_EQ(holders("A"), 1);

    bool asked = false;
    StandIn::setLister([&](int* count, KsBinName** names) {
        if (!asked) {
            asked = true;
            doc->update(nested);
        }
        *names = StandIn::allocNames({"B", "C"});
        *count = 2;
    });
    doc->update(kRebuild);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(mapped("A")) << "dropped and held by nobody";
    EXPECT_EQ(holders("B"), 1);
    EXPECT_EQ(holders("C"), 1);
    EXPECT_EQ(doc->referencedCount(), 2);
    EXPECT_EQ(tracked().second, 2);

    StandIn::setReferencedBins({});
    doc->update(kRebuild);
    EXPECT_FALSE(mapped("B"));
    EXPECT_FALSE(mapped("C"));
    EXPECT_EQ(tracked().second, 0);
}

INSTANTIATE_TEST_SUITE_P(Passes, NestedUpdate,
                         ::testing::Values(NestedCase{"Rebuild", kRebuild},
                                           NestedCase{"Release", kRelease},
                                           NestedCase{"ReleaseAndRebuild", kRelease | kRebuild},
                                           NestedCase{"CheckAndSnapshot", kCheck | kSnapshot}),
                         [](const ::testing::TestParamInfo<NestedCase>& info) {
                             return std::string(info.param.label);
                         });

// --- a bin whose backup name is its own ---------------------------------------

// A 255-byte bin name has no room for the backup suffix: the object manager
// names the backup like the bin itself. Releasing the last hold on such a
// referenced bin unmaps it once, and never through its "backup".
TEST_F(ContractTest, ReferencedBinWhoseBackupNameIsItsOwnIsUnmappedOnce) {
    const std::string name = cut255('R');
    ASSERT_EQ(StandIn::backupName(name), name) << "the case is what it says";
    StandIn::mapBin(name);
    ds::Document* doc = sys->createDocument("Z");
    ASSERT_NE(doc, nullptr);
    references(doc, {name});
    ASSERT_EQ(holders(name), 1);

    EXPECT_TRUE(sys->deleteDocument("Z"));
    EXPECT_FALSE(mapped(name));
    EXPECT_EQ(unmappedTimes(name), 1);
    EXPECT_EQ(tracked(), std::make_pair(0, 0));
}

// --- what the library keeps on bins -------------------------------------------

TEST_F(ContractTest, NoTallyOutlivesItsHolds) {
    for (const char* name : {"A", "B"})
        StandIn::mapBin(name);
    ds::Document* doc = sys->createDocument("Doc");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(tracked(), std::make_pair(2, 0)) << "the buffer and the target";

    references(doc, {"A", "B"});
    EXPECT_EQ(tracked().second, 2);
    references(doc, {"A"});
    EXPECT_EQ(tracked().second, 1) << "after a rebuild to fewer bins";
    update(doc, kRelease);
    EXPECT_EQ(tracked().second, 0) << "after the release pass";

    // The own target referenced, then handed over to a sharer while the
    // object manager makes no bin of the new name: the target stays, and
    // the room made for a hold on it is given up.
    auto sharer = std::make_unique<ds::Document>("Doc");
    references(doc, {"Doc"});
    EXPECT_EQ(tracked().second, 0) << "the own target is not held";
    StandIn::setNewBinFails(true);
    EXPECT_TRUE(sys->renameDocument("Doc", "New"));
    StandIn::setNewBinFails(false);
    EXPECT_EQ(tracked().second, 0) << "after a rename that found no new bin";
    sharer.reset();

    sys->clearDocuments();
    EXPECT_EQ(tracked(), std::make_pair(0, 0));
}

// A deleted document's target, referenced until then, left in memory with
// no holder: it keeps its role while it is there, through clearing the
// documents. Once it has left memory behind the library's back, its record
// goes when the library sees a newcomer at its address.
struct LastHoldGoes {
    const char* label;
    bool modified_drop;  // a rebuild drops it while modified, else a release pass
};

void PrintTo(const LastHoldGoes& c, std::ostream* os) {
    *os << c.label;
}

class UnheldTarget : public ContractTest, public ::testing::WithParamInterface<LastHoldGoes> {};

TEST_P(UnheldTarget, KeepsItsRoleUntilItLeavesMemory) {
    StandIn::Contract reuse = StandIn::contract();
    reuse.reuse_addresses = true;
    StandIn::setContract(reuse);
    ASSERT_NE(sys->createDocument("A"), nullptr);
    ds::Document* referrer = sys->createDocument("Z");
    ASSERT_NE(referrer, nullptr);
    references(referrer, {"A"});
    ASSERT_TRUE(sys->deleteDocument("A"));
    ASSERT_EQ(holders("A"), 1) << "Z's hold";
    if (GetParam().modified_drop) {
        StandIn::setBinModified("A", 1);
        references(referrer, {});
    } else {
        update(referrer, kRelease);
    }
    ASSERT_TRUE(mapped("A"));
    ASSERT_EQ(holders("A"), 0);
    EXPECT_EQ(tracked(), std::make_pair(3, 0)) << "Z's bins and A's target, held by nobody";

    sys->clearDocuments();
    EXPECT_EQ(tracked(), std::make_pair(1, 0)) << "A's target is still in memory";
    KsObjBin* freed = StandIn::bin("A");
    OmBinUnMap("A", 0);  // behind the library's back
    ds::Document* next = sys->createDocument("N");  // its buffer takes the freed address
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->bufferDatabase()->object(), freed);
    EXPECT_EQ(tracked(), std::make_pair(2, 0)) << "N's bins only";
    sys->clearDocuments();
    EXPECT_EQ(tracked(), std::make_pair(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnheldTarget,
                         ::testing::Values(LastHoldGoes{"ReleasePass", false},
                                           LastHoldGoes{"RebuildDropsItModified", true}),
                         [](const ::testing::TestParamInfo<LastHoldGoes>& info) {
                             return std::string(info.param.label);
                         });

// A second bin of the same name left with no holder: each keeps its role
// while it is in memory, and the first, gone from memory behind the
// library's back, keeps no role once a newcomer takes its address.
TEST_F(ContractTest, AnUnheldBinOfTheSameNameLeavesTheFirstsRecordAlone) {
    StandIn::Contract reuse = StandIn::contract();
    reuse.reuse_addresses = true;
    StandIn::setContract(reuse);
    ds::Document* referrer = sys->createDocument("Z");
    ASSERT_NE(referrer, nullptr);
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(sys->createDocument("A"), nullptr);
        references(referrer, {"A"});
        ASSERT_TRUE(sys->deleteDocument("A"));
        update(referrer, kRelease);
        ASSERT_EQ(holders("A"), 0) << "round " << round;
        EXPECT_EQ(tracked(), std::make_pair(3, 0)) << "round " << round;
        if (round == 0)
            OmBinUnMap("A", 0);  // behind the library's back; the next A reuses it
    }
    sys->clearDocuments();
    EXPECT_EQ(tracked(), std::make_pair(1, 0)) << "the second A is still in memory";
    sys->createDocument("B");
    EXPECT_EQ(tracked(), std::make_pair(3, 0));
    ASSERT_NE(sys->createDocument("A"), nullptr) << "takes the unheld target back";
    EXPECT_EQ(tracked(), std::make_pair(4, 0)) << "its target's record is the unheld one";
    sys->clearDocuments();
    EXPECT_EQ(tracked(), std::make_pair(0, 0));
}

// Enough documents that the library's record of their bins outgrows its
// first room and, once they are gone, falls back to it: what it kept before
// growing must not come back.
TEST_F(ContractTest, RolesEndWithTheirBinsThroughGrowthAndBack) {
    constexpr int kDocuments = 40;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kDocuments; ++i)
            ASSERT_NE(sys->createDocument(("Doc" + std::to_string(i)).c_str()), nullptr);
        EXPECT_EQ(tracked(), std::make_pair(2 * kDocuments, 0)) << "round " << round;
        for (int i = 0; i < kDocuments; i += 2)
            sys->deleteDocument(("Doc" + std::to_string(i)).c_str());
        EXPECT_EQ(tracked(), std::make_pair(kDocuments, 0)) << "round " << round;
        sys->clearDocuments();
        EXPECT_EQ(tracked(), std::make_pair(0, 0)) << "round " << round;
    }
    ds::Document* doc = sys->createDocument("Last");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(tracked(), std::make_pair(2, 0));
    EXPECT_NE(doc->bufferDatabase(), nullptr);
    EXPECT_NE(doc->targetDatabase(), nullptr);
}

// --- newcomers at a freed record's address -------------------------------------

// The object manager frees a referenced bin behind the library's back and
// hands its record to the next bin it makes. The hold taken on the freed bin
// is never given back on the newcomer, whatever the newcomer is named.
struct NewcomerCase {
    const char* label;
    bool same_name;  // the newcomer bears the freed bin's name
};

void PrintTo(const NewcomerCase& c, std::ostream* os) {
    *os << c.label;
}

class Newcomer : public ContractTest, public ::testing::WithParamInterface<NewcomerCase> {};

TEST_P(Newcomer, StaleHoldIsNeverGivenBackOnIt) {
    StandIn::Contract reuse = StandIn::contract();
    reuse.reuse_addresses = true;
    StandIn::setContract(reuse);
    KsObjBin* freed = StandIn::mapBin("X");
    const std::uint64_t freedSerial = StandIn::serial(freed);
    ds::Document* z = sys->createDocument("Z");
    ASSERT_NE(z, nullptr);
    references(z, {"X"});
    ASSERT_EQ(holders("X"), 1);

    StandIn::dropBin("X");
    const std::string name = GetParam().same_name ? "X" : "Y";
    KsObjBin* newcomer = StandIn::mapBin(name);
    ASSERT_EQ(newcomer, freed) << "the stand-in reused the record";
    ASSERT_NE(StandIn::serial(newcomer), freedSerial);
    // A document of the newcomer's name wraps it: one holder.
    ds::Document* holder = sys->createDocument(name.c_str());
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->targetDatabase()->object(), newcomer);
    EXPECT_EQ(newcomer->map_count, 1);
    // Another document takes a hold on the newcomer.
    ds::Document* w = sys->createDocument("W");
    ASSERT_NE(w, nullptr);
    references(w, {name});
    EXPECT_EQ(newcomer->map_count, 2);
    EXPECT_TRUE(z->isReferencedModified()) << "the referenced bin left memory";
    bool held = true;
    z->referencedBin(0, &held);
    EXPECT_FALSE(held);

    update(z, kRelease);
    EXPECT_EQ(newcomer->map_count, 2) << "the stale hold is dropped, not given back";
    EXPECT_EQ(tracked().second, 1) << "W's hold";
    references(z, {"X"});
    EXPECT_EQ(holders("X"), GetParam().same_name ? 3 : -1);
    EXPECT_TRUE(sys->deleteDocument("Z"));
    EXPECT_EQ(newcomer->map_count, 2);
    EXPECT_TRUE(sys->deleteDocument("W"));
    EXPECT_EQ(newcomer->map_count, 1);
}

INSTANTIATE_TEST_SUITE_P(Names, Newcomer,
                         ::testing::Values(NewcomerCase{"OfTheSameName", true},
                                           NewcomerCase{"OfAnotherName", false}),
                         [](const ::testing::TestParamInfo<NewcomerCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
