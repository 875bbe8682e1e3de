// Holds and roles stay exact whatever the host's callbacks do in the middle
// of an operation: referenced-bins listers that delete, rename, clear or
// create documents before they answer or throw, and renames that hand a
// shared target over onto bins the document references or that play the
// other role.
#include "SystemFixture.h"

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr int kRebuild = ds::Document::UpdateRebuild;
constexpr int kRelease = ds::Document::UpdateRelease;

struct ListerFailed : std::runtime_error {
    ListerFailed() : std::runtime_error("lister failed") {}
};

class ActingCallbacks : public SystemTest {
protected:
    void TearDown() override {
        StandIn::removeLister();
        SystemTest::TearDown();
    }

    // Installs a lister that runs `action` first, then answers `names`, or
    // throws when `throws` is set.
    static void setActingLister(std::function<void()> action, Names names, bool throws) {
        StandIn::setLister([action, names, throws](int* count, KsBinName** array) {
            static int depth = 0;  // nested rebuilds only list
            if (depth == 0 && action) {
                ++depth;
                action();
                --depth;
            }
            if (throws)
                throw ListerFailed();
            *array = StandIn::allocNames(names);
            *count = static_cast<int>(names.size());
        });
    }
    // Rebuilds `doc`'s references while it is current; a lister's exception
    // is swallowed here.
    static void rebuild(ds::Document* doc) {
        KgOm = doc->object();
        try {
            doc->update(kRebuild);
        } catch (const ListerFailed&) {
        }
        KgOm = KgOg;
    }
    static void references(ds::Document* doc, const Names& names) {
        KgOm = doc->object();
        StandIn::setReferencedBins(names);
        doc->update(kRebuild);
        KgOm = KgOg;
    }
    // Nothing may stay mapped once every document is gone.
    void expectNothingLeftAfterClear() {
        StandIn::removeLister();
        sys->clearDocuments();
        for (const std::string& name : StandIn::mappedBins())
            ADD_FAILURE() << name << " stays mapped with map_count " << holders(name);
    }
};

// --- a lister that deletes its own document ----------------------------------

struct OwnDeletion {
    const char* label;
    bool clear;  // clearDocuments instead of deleteDocument
};

// Cases print as their labels (not their bytes, padding included).
template <class Case>
void printLabel(const Case& test_case, std::ostream* out) {
    *out << test_case.label;
}
void PrintTo(const OwnDeletion& test_case, std::ostream* out) {
    printLabel(test_case, out);
}

class ListerDeletesItsOwnDocument : public ActingCallbacks,
                                    public ::testing::WithParamInterface<OwnDeletion> {};

TEST_P(ListerDeletesItsOwnDocument, IsRefusedUntilTheRebuildIsDone) {
    ds::Document* z = sys->createDocument("Z");
    ds::Document* a = sys->createDocument("A");
    ASSERT_TRUE(z && a);
    bool deleted = true;
    setActingLister(
        [&] {
            if (GetParam().clear)
                sys->clearDocuments();
            else
                deleted = sys->deleteDocument("Z");
        },
        {"A"}, false);
    rebuild(z);

    if (!GetParam().clear) {
        EXPECT_FALSE(deleted) << "a document whose rebuild asks the application is not deleted";
    }
    ASSERT_EQ(sys->document("Z"), z) << "it stays listed";
    EXPECT_EQ(z->referencedCount(), GetParam().clear ? 0 : 1);
    EXPECT_EQ(holders("A"), GetParam().clear ? -1 : 2) << "A's Database and Z's reference";
    EXPECT_TRUE(sys->deleteDocument("Z")) << "once the rebuild is done it may go";
    expectNothingLeftAfterClear();
}

INSTANTIATE_TEST_SUITE_P(Cases, ListerDeletesItsOwnDocument,
                         ::testing::Values(OwnDeletion{"DeleteDocument", false},
                                           OwnDeletion{"ClearDocuments", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- a lister that changes a referenced bin, then throws ----------------------

struct ChangeThenThrow {
    const char* label;
    std::function<void(ds::System*)> change;
    std::vector<std::pair<std::string, int>> holders;  // bin -> map_count afterwards (-1: gone)
    bool modified;                                      // Z's isReferencedModified afterwards
};

void PrintTo(const ChangeThenThrow& test_case, std::ostream* out) {
    printLabel(test_case, out);
}

class ListerChangesAReferencedBin : public ActingCallbacks,
                                    public ::testing::WithParamInterface<ChangeThenThrow> {};

// Z holds A's target; its rebuild gives that hold back, the lister changes A
// and throws. The hold may be taken again only on the record it was taken on,
// under the entry's name.
TEST_P(ListerChangesAReferencedBin, HoldIsTakenAgainOnlyOnTheSameBin) {
    StandIn::Contract settings = StandIn::contract();
    settings.reuse_addresses = true;  // a newcomer takes a freed record's address
    StandIn::setContract(settings);
    ds::Document* z = sys->createDocument("Z");
    ASSERT_TRUE(z && sys->createDocument("A"));
    references(z, {"A"});
    ASSERT_EQ(holders("A"), 2);

    setActingLister([this] { GetParam().change(sys); }, {"A"}, true);
    rebuild(z);

    for (const auto& expected : GetParam().holders)
        EXPECT_EQ(holders(expected.first), expected.second) << expected.first;
    EXPECT_EQ(z->referencedCount(), 1) << "the old entries stay";
    EXPECT_EQ(z->isReferencedModified(), GetParam().modified);
    expectNothingLeftAfterClear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListerChangesAReferencedBin,
    ::testing::Values(
        ChangeThenThrow{"Nothing", [](ds::System*) {}, {{"A", 2}}, false},
        ChangeThenThrow{"DeletesIt", [](ds::System* sys) { sys->deleteDocument("A"); },
                        {{"A", -1}}, true},
        ChangeThenThrow{"DeletesItAndANewcomerTakesItsAddress",
                        [](ds::System* sys) {
                            sys->deleteDocument("A");
                            sys->createDocument("B");
                        },
                        {{"A", -1}, {"B", 1}}, true},
        ChangeThenThrow{"DeletesItAndANewcomerOfItsNameTakesItsAddress",
                        [](ds::System* sys) {
                            sys->deleteDocument("A");
                            sys->createDocument("A");
                        },
                        {{"A", 1}}, true},
        ChangeThenThrow{"RenamesItInPlace",
                        [](ds::System* sys) { sys->renameDocument("A", "C"); },
                        {{"A", -1}, {"C", 1}}, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The lister deletes A while Y keeps A's session bin, and creates A again:
// the new target is the first bin made and takes the old target's address
// and name. Z's old hold is not taken again on it: it is another record.
TEST_F(ActingCallbacks, HoldIsNotTakenAgainOnANewcomerOfTheSameNameAndAddress) {
    StandIn::Contract settings = StandIn::contract();
    settings.reuse_addresses = true;
    StandIn::setContract(settings);
    ds::Document* z = sys->createDocument("Z");
    ds::Document* y = sys->createDocument("Y");
    ASSERT_TRUE(z && y && sys->createDocument("A"));
    references(y, {StandIn::sessionName("A")});
    references(z, {"A"});
    const KsObjBin* oldTarget = StandIn::bin("A");

    setActingLister(
        [this] {
            sys->deleteDocument("A");
            sys->createDocument("A");
        },
        {"A"}, true);
    rebuild(z);
    ASSERT_EQ(StandIn::bin("A"), oldTarget) << "the newcomer took the freed record's address";
    EXPECT_EQ(holders("A"), 1) << "the new A's Database only";
    EXPECT_TRUE(z->isReferencedModified());
    expectNothingLeftAfterClear();
}

// Z references P's backup bin; its lister renames P in place, then throws.
// The backup, whose hold the rebuild gave back for now, keeps its name, so
// that the hold is taken again on it.
TEST_F(ActingCallbacks, BackupWhoseHoldTheRebuildGaveBackKeepsItsName) {
    ds::Document* z = sys->createDocument("Z");
    ASSERT_TRUE(z && sys->createDocument("P"));
    const std::string backup = StandIn::backupName("P");
    StandIn::mapBin(backup);
    references(z, {backup});
    setActingLister([this] { sys->renameDocument("P", "C"); }, {}, true);
    rebuild(z);
    ASSERT_TRUE(mapped("C"));
    EXPECT_EQ(holders(backup), 1) << "Z's hold, taken again";
    EXPECT_FALSE(mapped(StandIn::backupName("C")));
    expectNothingLeftAfterClear();
}

// A record the library knew that left memory behind its back: a newcomer at
// its address under another name does not inherit its role.
TEST_F(ActingCallbacks, NewcomerAtALeftoverAddressDoesNotInheritItsRole) {
    StandIn::Contract settings = StandIn::contract();
    settings.reuse_addresses = true;
    StandIn::setContract(settings);
    const std::string session = StandIn::sessionName("T");
    ds::Document* z = sys->createDocument("Z");
    ASSERT_TRUE(z && sys->createDocument("T"));
    references(z, {session});
    ASSERT_TRUE(sys->deleteDocument("T"));
    KgOm = z->object();
    z->update(kRelease);  // T's session bin stays with no holder
    KgOm = KgOg;
    ASSERT_EQ(holders(session), 0);
    StandIn::mapBin(StandIn::sessionName("X"));  // X's buffer is there already
    StandIn::dropBin(session);                    // behind the library's back

    ds::Document* x = sys->createDocument("C:\\one\\X");  // its target takes the address
    ASSERT_TRUE(x && x->targetDatabase());
    auto twin = std::make_unique<ds::Document>("D:\\two\\X");
    EXPECT_EQ(twin->targetDatabase() ? twin->targetDatabase()->object() : nullptr,
              x->targetDatabase()->object())
        << "the twin shares X's target: an ordinary bin";
    twin.reset();
    expectNothingLeftAfterClear();
}

// A renamed bin keeps only its own Database's count, and goes with it.
TEST_F(ActingCallbacks, BinRenamedByTheListerIsNotHeldUnderItsOldEntry) {
    ds::Document* z = sys->createDocument("Z");
    ASSERT_TRUE(z && sys->createDocument("A"));
    references(z, {"A"});
    setActingLister([this] { sys->renameDocument("A", "C"); }, {}, true);
    rebuild(z);
    EXPECT_EQ(holders("C"), 1) << "only the renamed document's Database";
    EXPECT_TRUE(z->isReferencedModified()) << "the entry's bin left its name";
    ASSERT_TRUE(sys->deleteDocument("C"));
    EXPECT_FALSE(mapped("C"));
}

// A lister renames a bin whose hold its rebuild gave back for now, then
// throws: the entry's name finds nothing, so the hold is not taken again.
// Once the bin bears that name again, the entry holds it again, and the bin
// stays mapped while the entry does.
struct NameComesBack {
    const char* label;
    const char* referrer;  // the document whose rebuild asks
    const char* renamed;   // the document the lister renames, and back
    bool own_buffer;       // the entry names the renamed document's buffer, else its target
};

void PrintTo(const NameComesBack& test_case, std::ostream* out) {
    printLabel(test_case, out);
}

class ListerRenamesAReferencedBinAway : public ActingCallbacks,
                                        public ::testing::WithParamInterface<NameComesBack> {};

TEST_P(ListerRenamesAReferencedBinAway, HoldCountsAgainWhenTheNameComesBack) {
    const NameComesBack& sample = GetParam();
    ds::Document* referrer = sys->createDocument(sample.referrer);
    ASSERT_TRUE(referrer);
    if (std::string(sample.referrer) != sample.renamed) {
        ASSERT_TRUE(sys->createDocument(sample.renamed));
    }
    const std::string bin = sample.own_buffer ? StandIn::sessionName(sample.renamed)
                                              : std::string(sample.renamed);
    references(referrer, {bin});
    ASSERT_EQ(holders(bin), 2);

    setActingLister([&] { sys->renameDocument(sample.renamed, "C"); }, {}, true);
    rebuild(referrer);
    StandIn::removeLister();
    EXPECT_FALSE(mapped(bin)) << "renamed away with its document";

    ASSERT_TRUE(sys->renameDocument("C", sample.renamed));
    EXPECT_EQ(holders(bin), 2) << "its Database and the entry, which finds it again";
    EXPECT_FALSE(referrer->isReferencedModified());
    if (!sample.own_buffer) {
        ASSERT_TRUE(sys->deleteDocument(sample.renamed));
        EXPECT_EQ(holders(bin), 1) << "the entry keeps it mapped";
    }
    expectNothingLeftAfterClear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListerRenamesAReferencedBinAway,
    ::testing::Values(NameComesBack{"AnotherDocumentsTarget", "Z", "A", false},
                      NameComesBack{"ItsOwnDocumentsBuffer", "A", "A", true}),
    [](const auto& info) { return std::string(info.param.label); });

// Revived once, an entry holds once: a later rebuild whose lister renames
// the bin away and back gives nothing again to the entry it gave back.
TEST_F(ActingCallbacks, ARevivedEntryIsNotRevivedTwice) {
    ds::Document* referrer = sys->createDocument("Z");
    ASSERT_TRUE(referrer && sys->createDocument("A"));
    references(referrer, {"A"});
    setActingLister([&] { sys->renameDocument("A", "C"); }, {}, true);
    rebuild(referrer);
    ASSERT_TRUE(sys->renameDocument("C", "A"));
    ASSERT_EQ(holders("A"), 2) << "revived";

    setActingLister(
        [&] {
            ASSERT_TRUE(sys->renameDocument("A", "C"));
            ASSERT_TRUE(sys->renameDocument("C", "A"));
        },
        {"A"}, false);
    rebuild(referrer);
    StandIn::removeLister();
    EXPECT_EQ(holders("A"), 2) << "A's Database and the one hold of the new entry";
    ASSERT_TRUE(sys->deleteDocument("A"));
    EXPECT_EQ(holders("A"), 1);
    expectNothingLeftAfterClear();
}

// An entry whose record has become the document's own target when the name
// comes back is not counted: the own target is never a reference.
TEST_F(ActingCallbacks, ARevivableEntryOnTheOwnTargetIsNotCounted) {
    ds::Document* referrer = sys->createDocument("Z");
    ASSERT_TRUE(referrer);
    auto referenced = std::make_unique<ds::Document>("A");  // the host's own
    references(referrer, {"A"});
    setActingLister([&] { ASSERT_TRUE(referenced->rename("C")); }, {}, true);
    rebuild(referrer);
    StandIn::removeLister();
    KsObjBin* record = StandIn::bin("C");
    ASSERT_NE(record, nullptr);
    // Both of Z's bins shared: its buffer keeps its name (the host document's
    // holds C's session name), its target is handed over.
    auto shareBuffer = std::make_unique<ds::Database>(referrer->bufferDatabase()->object());
    auto shareTarget = std::make_unique<ds::Database>(referrer->targetDatabase()->object());
    ASSERT_TRUE(referrer->rename("C")) << "handed over onto the host document's target";
    shareTarget.reset();
    shareBuffer.reset();
    ASSERT_EQ(referrer->targetDatabase()->object(), record);
    referenced.reset();
    ASSERT_EQ(record->map_count, 1) << "Z's target alone";
    ASSERT_TRUE(sys->renameDocument("C", "A")) << "renamed in place: the entry's name again";
    EXPECT_EQ(StandIn::bin("A"), record);
    EXPECT_EQ(record->map_count, 1) << "its own target, not a reference too";
    expectNothingLeftAfterClear();
}

// A rebuild takes a hold on every listed bin, also the one that brings the
// library's record of bins to its load limit: rebuilds of 1 to 40 bins.
TEST_F(ActingCallbacks, EveryNewBinOfARebuildIsHeldAtEveryTableSize) {
    for (int bins = 1; bins <= 40; ++bins) {
        ds::Document* referrer = sys->createDocument("Z");
        ASSERT_TRUE(referrer);
        Names names;
        for (int i = 0; i < bins; ++i) {
            names.push_back("Free" + std::to_string(i));
            StandIn::mapBin(names.back());
        }
        references(referrer, names);
        for (const std::string& name : names)
            ASSERT_EQ(holders(name), 1) << name << " of " << bins;
        expectNothingLeftAfterClear();
    }
}

// While a rebuild asks the application, the holds it gave back for now are
// not the document's: a lister asking referencedBin() is told so, also
// when another document holds the same bin.
TEST_F(ActingCallbacks, ReferencedBinDuringTheRebuildTellsTheHoldsGivenBack) {
    ds::Document* referrer = sys->createDocument("Z");
    ds::Document* other = sys->createDocument("Y");
    ASSERT_TRUE(referrer && other && sys->createDocument("A"));
    references(referrer, {"A"});
    references(other, {"A"});
    bool held = true;
    setActingLister(
        [&] {
            ASSERT_STREQ(referrer->referencedBin(0, &held), "A");
        },
        {"A"}, false);
    rebuild(referrer);
    StandIn::removeLister();
    EXPECT_FALSE(held) << "given back for now";
    referrer->referencedBin(0, &held);
    EXPECT_TRUE(held) << "taken again by the rebuild";
    EXPECT_EQ(holders("A"), 3);
    expectNothingLeftAfterClear();
}

// --- a lister that renames its own document ------------------------------------

TEST_F(ActingCallbacks, ListerRenamingItsDocumentLeavesTheSharedTargetExact) {
    ds::Document* z = sys->createDocument("C:\\one\\Z");
    ASSERT_TRUE(z && sys->createDocument("B"));
    auto twin = std::make_unique<ds::Document>("D:\\two\\Z");  // shares Z's bins
    references(z, {"Z"});  // an entry for the own target, never counted
    ASSERT_EQ(holders("Z"), 2);

    setActingLister([z] { EXPECT_TRUE(z->rename("Y")); }, {"B"}, false);
    rebuild(z);
    EXPECT_EQ(holders("Z"), 1) << "the twin's Database only: the rebuild replaced the entry";
    EXPECT_EQ(holders("B"), 2) << "B's Database and Z's new reference";
    twin.reset();
    EXPECT_FALSE(mapped("Z"));
    expectNothingLeftAfterClear();
}

// The lister hands Z's shared target over onto B, which Z references and
// whose hold the rebuild gave back for now: B becomes Z's own target, and
// no hold of Z's old entries is given back twice or taken twice, also when
// the lister hands the target over once more.
struct HandOverInLister {
    const char* label;
    bool again;   // a second hand-over, from B to Q
    bool throws;  // the lister throws after the hand-overs
    std::vector<std::pair<std::string, int>> holders;
};

void PrintTo(const HandOverInLister& test_case, std::ostream* out) {
    printLabel(test_case, out);
}

class ListerHandsTheTargetOver : public ActingCallbacks,
                                 public ::testing::WithParamInterface<HandOverInLister> {};

TEST_P(ListerHandsTheTargetOver, OntoABinTheDocumentReferences) {
    StandIn::mapBin("B");
    ds::Document* z = sys->createDocument("C:\\one\\Z");
    ds::Document* y = sys->createDocument("Y");
    ASSERT_TRUE(z && y);
    auto twin = std::make_unique<ds::Document>("D:\\two\\Z");
    references(y, {"B"});
    references(z, {"B"});
    ASSERT_EQ(holders("B"), 2);

    const bool again = GetParam().again;
    setActingLister(
        [z, again] {
            ASSERT_TRUE(z->rename("B"));  // shared target: handed over onto B
            EXPECT_EQ(holders("B"), 2) << "Y's hold and Z's Database; Z's own hold is given back";
            if (again) {
                ASSERT_TRUE(z->rename("Q"));  // B is shared with Y's reference: handed over
            }
        },
        {"B"}, GetParam().throws);
    rebuild(z);
    for (const auto& expected : GetParam().holders)
        EXPECT_EQ(holders(expected.first), expected.second) << expected.first;
    twin.reset();
    expectNothingLeftAfterClear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListerHandsTheTargetOver,
    ::testing::Values(HandOverInLister{"Once", false, false, {{"B", 2}, {"Z", 1}}},
                      HandOverInLister{"Twice", true, false, {{"B", 2}, {"Q", 1}, {"Z", 1}}},
                      // The old entry of B is kept, but B is Z's own target now.
                      HandOverInLister{"OnceThenThrows", false, true, {{"B", 2}, {"Z", 1}}},
                      HandOverInLister{"TwiceThenThrows", true, true, {{"B", 2}, {"Q", 1}, {"Z", 1}}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- a hand-over onto a bin the document references ---------------------------

// A free bin B in memory, X references B, a twin of X, rename X to B: the
// document's reference to what is now its own target is never counted, so
// the next rename finds X its target's only holder and keeps its data.
TEST_F(ActingCallbacks, HandOverOntoAReferencedBinCountsItOnce) {
    StandIn::mapBin("B");
    ds::Document* x = sys->createDocument("C:\\one\\X");
    ASSERT_TRUE(x);
    references(x, {"B"});
    auto twin = std::make_unique<ds::Document>("D:\\two\\X");
    ASSERT_TRUE(x->rename("B"));
    ASSERT_EQ(x->targetDatabase()->object(), StandIn::bin("B"));
    EXPECT_EQ(holders("B"), 1) << "X's Database only";

    const std::uint64_t data = serialOf("B");
    ASSERT_TRUE(x->rename("Q"));
    EXPECT_EQ(serialOf("Q"), data) << "renamed in place: the document keeps its own data";
    EXPECT_FALSE(mapped("B"));
    twin.reset();
    expectNothingLeftAfterClear();
}

// A stale hold on a bin that left memory must not become a hold on the
// newcomer that a hand-over creates at the freed record's address.
TEST_F(ActingCallbacks, HandOverOntoANewcomerAtAFreedAddressIsNotHeldByAStaleEntry) {
    StandIn::Contract settings = StandIn::contract();
    settings.reuse_addresses = true;
    StandIn::setContract(settings);
    ds::Document* z = sys->createDocument("Z");
    ds::Document* x = sys->createDocument("C:\\one\\X");
    ASSERT_TRUE(z && x);
    StandIn::mapBin("B");
    references(z, {"B"});
    StandIn::dropBin("B");  // behind the library's back, while Z holds it
    auto twin = std::make_unique<ds::Document>("D:\\two\\X");
    ASSERT_TRUE(x->rename("B"));  // a new bin B, at the freed address
    ASSERT_EQ(holders("B"), 1);

    KgOm = z->object();
    z->update(kRelease);
    KgOm = KgOg;
    EXPECT_EQ(holders("B"), 1) << "Z's stale hold is not given back on X's new target";
    ASSERT_TRUE(mapped("B"));
    EXPECT_EQ(x->targetDatabase()->object(), StandIn::bin("B"));
    twin.reset();
    expectNothingLeftAfterClear();
}

// --- a bin keeps its role while it is in memory ---------------------------------

class Roles : public ActingCallbacks, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ActingCallbacks::SetUp();
        StandIn::Contract settings = StandIn::contract();
        settings.plain_session_names = GetParam();
        StandIn::setContract(settings);
    }
};

// T's session bin, held only by Z's reference once T is gone, never becomes
// a shared target's new bin; T's next document gets it back as its buffer.
TEST_P(Roles, SessionBinHeldByAReferenceIsNotTakenAsATarget) {
    const std::string session = StandIn::sessionName("T");
    ds::Document* z = sys->createDocument("Z");
    ASSERT_TRUE(z && sys->createDocument("T"));
    references(z, {session});
    ASSERT_TRUE(sys->deleteDocument("T"));
    ASSERT_EQ(holders(session), 1);

    ds::Document* x = sys->createDocument("C:\\one\\X");
    auto twin = std::make_unique<ds::Document>("D:\\two\\X");
    EXPECT_FALSE(x->rename(session.c_str())) << "a shared target never takes a session bin";
    EXPECT_EQ(holders(session), 1);

    ds::Document* t = sys->createDocument("T");
    ASSERT_TRUE(t);
    ASSERT_NE(t->bufferDatabase(), nullptr);
    EXPECT_TRUE(StandIn::isSession(t->bufferDatabase()->object()));
    twin.reset();
    expectNothingLeftAfterClear();
}

// X's target renamed in place onto U's session name, referenced, its
// document deleted: U's document does not take that ordinary bin, with X's
// data, as its buffer.
TEST_P(Roles, OrdinaryBinUnderASessionNameIsNotTakenAsABuffer) {
    const std::string session = StandIn::sessionName("U");
    ds::Document* z = sys->createDocument("Z");
    ds::Document* x = sys->createDocument("X");
    ASSERT_TRUE(z && x);
    ASSERT_TRUE(x->rename(session.c_str()));
    references(z, {session});
    ASSERT_TRUE(sys->deleteDocument(x->name()));
    ASSERT_EQ(holders(session), 1);

    ds::Document* u = sys->createDocument("U");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->bufferDatabase(), nullptr) << "the bin of that name is an ordinary one";
    EXPECT_NE(u->targetDatabase(), nullptr);
    EXPECT_EQ(holders(session), 1);
    expectNothingLeftAfterClear();
}

// A document whose target bears T's session name may be renamed to T: the
// target leaves that name in the same rename, and the buffer takes it.
TEST_P(Roles, RenameOntoTheNameItsOwnTargetLeaves) {
    const std::string session = StandIn::sessionName("T");
    ds::Document* x = sys->createDocument("X");
    ASSERT_TRUE(x && x->rename(session.c_str()));
    const std::uint64_t data = serialOf(session);
    const std::uint64_t buffer = serialOf(StandIn::sessionName(session));

    StandIn::setJournal(true);
    ASSERT_TRUE(x->rename("T"));
    StandIn::setJournal(false);
    EXPECT_EQ(StandIn::journalTexts("OmBinRemove"),
              (Names{session, StandIn::sessionName(session)}))
        << "the target leaves the name before the buffer takes it";
    EXPECT_STREQ(x->name(), "T");
    EXPECT_EQ(serialOf("T"), data) << "the target, renamed in place";
    EXPECT_EQ(serialOf(session), buffer) << "the buffer, under T's session name";
    EXPECT_EQ(holders("T"), 1);
    EXPECT_EQ(holders(session), 1);
    expectNothingLeftAfterClear();
}

// A target that keeps T's session name because other holders share it
// blocks the buffer from taking that name: the rename is refused.
TEST_P(Roles, RenameOntoTheNameASharedTargetKeepsIsRefused) {
    const std::string session = StandIn::sessionName("T");
    ds::Document* x = sys->createDocument("X");
    ds::Document* z = sys->createDocument("Z");
    ASSERT_TRUE(x && z && x->rename(session.c_str()));
    references(z, {session});  // the target is shared now
    const auto before = StandIn::mappedBins();

    EXPECT_FALSE(x->rename("T"));
    EXPECT_EQ(StandIn::mappedBins(), before);
    EXPECT_EQ(holders(session), 2);
    expectNothingLeftAfterClear();
}

// The target bears the buffer's new session name and the buffer bears the
// target's new name: the two would swap names, so the rename is refused.
TEST_P(Roles, RenameThatWouldSwapTheTwoBinsNamesIsRefused) {
    const std::string buffer = StandIn::sessionName("P");
    const std::string target = StandIn::sessionName(buffer);
    ds::Document* p = sys->createDocument("P");
    ds::Document* z = sys->createDocument("Z");
    ASSERT_TRUE(p && z);
    references(z, {buffer});             // the buffer is shared: it keeps its name
    ASSERT_TRUE(p->rename(target.c_str()));  // the target, alone, takes the new name
    KgOm = z->object();
    z->update(kRelease);
    KgOm = KgOg;
    ASSERT_EQ(OmNameGet(p->bufferDatabase()->object()), buffer);
    ASSERT_EQ(OmNameGet(p->targetDatabase()->object()), target);
    const auto before = StandIn::mappedBins();

    EXPECT_FALSE(p->rename(buffer.c_str()));
    EXPECT_EQ(StandIn::mappedBins(), before);
    EXPECT_EQ(holders(buffer), 1);
    EXPECT_EQ(holders(target), 1);
    expectNothingLeftAfterClear();
}

INSTANTIATE_TEST_SUITE_P(SessionNames, Roles, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Plain" : "Default"; });

}  // namespace
