// The life of what the library knows of a bin, through the System: a role
// ends only when its bin leaves memory, and a revivable hold is never lost.
#include "SystemFixture.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr int kRebuild = ds::Document::UpdateRebuild;
constexpr int kRelease = ds::Document::UpdateRelease;

class BinLife : public SystemTest {
protected:
    static void references(ds::Document* doc, const Names& names) {
        KgOm = doc->object();
        StandIn::setReferencedBins(names);
        doc->update(kRebuild);
    }
    static void release(ds::Document* doc) {
        KgOm = doc->object();
        doc->update(kRelease);
    }
    // Leaves the bin `binOf(name)` of a new document `name` in memory with
    // no holder: `referrer` references it, the document goes, and the
    // referrer's release pass gives the last hold back.
    void leaveUnheld(ds::Document* referrer, const std::string& name, const std::string& bin) {
        ASSERT_NE(sys->createDocument(name.c_str()), nullptr) << name;
        references(referrer, {bin});
        ASSERT_TRUE(sys->deleteDocument(name.c_str())) << name;
        release(referrer);
        ASSERT_NE(StandIn::bin(bin), nullptr) << bin << " stays in memory";
        ASSERT_EQ(StandIn::bin(bin)->map_count, 0) << bin << " has no holder";
    }
    // Every listed document's buffer is a session bin and no target is one,
    // as the object manager knows them.
    void expectRolesKept() const {
        for (int i = 0; i < sys->count(); ++i) {
            ds::Document* doc = sys->documentAt(i);
            if (ds::Database* buffer = doc->bufferDatabase()) {
                EXPECT_TRUE(StandIn::isSession(buffer->object())) << doc->name() << "'s buffer";
            }
            if (ds::Database* target = doc->targetDatabase()) {
                EXPECT_FALSE(StandIn::isSession(target->object())) << doc->name() << "'s target";
            }
        }
    }
};

// A bin left with no holder is taken back by a new document of its name and
// renamed with it, and the host wraps it in a Database of its own; a second
// bin left under the first one's old name, and clearing the documents, must
// not end the role of the first, which the host's Database still wraps.
struct TakenBackCase {
    const char* label;
    bool buffer;  // the bin taken back is a session bin, else a target
};

void PrintTo(const TakenBackCase& c, std::ostream* os) {
    *os << c.label;
}

class TakenBack : public BinLife, public ::testing::WithParamInterface<TakenBackCase> {};

TEST_P(TakenBack, KeepsItsRoleWhenAnotherBinIsLeftUnderItsOldName) {
    const bool buffer = GetParam().buffer;
    // The target case renames onto a session bin's name, so that a later
    // document of that session name would look for its buffer there.
    const std::string renamedTo = buffer ? "W" : StandIn::sessionName("B");
    const std::string bin = buffer ? StandIn::sessionName("Y") : "Y";
    ds::Document* referrer = sys->createDocument("Q");
    ASSERT_NE(referrer, nullptr);

    leaveUnheld(referrer, "Y", bin);
    ASSERT_NE(sys->createDocument("Y"), nullptr);  // takes the unheld bin back
    KsObjBin* takenBack = StandIn::bin(bin);
    ASSERT_TRUE(sys->renameDocument("Y", renamedTo.c_str()));
    ds::Document* renamed = sys->document(renamedTo.c_str());
    ASSERT_NE(renamed, nullptr);
    ASSERT_EQ((buffer ? renamed->bufferDatabase() : renamed->targetDatabase())->object(), takenBack)
        << "renamed in place";
    auto kept = std::make_unique<ds::Database>(takenBack);

    leaveUnheld(referrer, "Y", bin);  // another bin under the old name
    sys->clearDocuments();
    ASSERT_EQ(takenBack->map_count, 1) << "the host's Database";

    if (buffer) {
        // Refused: the bin of that name was obtained as a buffer.
        ASSERT_NE(sys->createDocument("A"), nullptr);
        auto sharer = std::make_unique<ds::Document>("dir\\A");  // A's target is shared
        const std::string session = StandIn::sessionName("W");
        EXPECT_FALSE(sys->renameDocument("A", session.c_str()));
        sharer.reset();
    } else {
        ASSERT_NE(sys->createDocument("B"), nullptr);
    }
    expectRolesKept();
    sys->clearDocuments();
    kept.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, TakenBack,
                         ::testing::Values(TakenBackCase{"Buffer", true}, TakenBackCase{"Target", false}),
                         [](const ::testing::TestParamInfo<TakenBackCase>& info) {
                             return std::string(info.param.label);
                         });

// The same before clearDocuments: the second note alone must not end it.
TEST_F(BinLife, SecondUnheldBinOfANameLeavesTheFirstsRole) {
    ds::Document* referrer = sys->createDocument("Q");
    ASSERT_NE(referrer, nullptr);
    const std::string session = StandIn::sessionName("Y");
    leaveUnheld(referrer, "Y", session);
    ASSERT_NE(sys->createDocument("Y"), nullptr);
    ASSERT_TRUE(sys->renameDocument("Y", "W"));
    leaveUnheld(referrer, "Y", session);

    ASSERT_NE(sys->createDocument("A"), nullptr);
    auto sharer = std::make_unique<ds::Document>("dir\\A");
    EXPECT_FALSE(sys->renameDocument("A", StandIn::sessionName("W").c_str()));
    sharer.reset();
    expectRolesKept();
}

// A rebuild whose lister starts another document's rebuild, and each lister
// renames its document's referenced bin away and throws: both entries hold
// again when their bins get the names back, as they do one after the other.
class NestedRebuilds : public BinLife, public ::testing::WithParamInterface<bool> {};

TEST_P(NestedRebuilds, BothEntriesHoldAgainWhenTheNamesComeBack) {
    const bool nested = GetParam();
    ds::Document* outer = sys->createDocument("O");
    ds::Document* inner = sys->createDocument("I");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    createAll({"X1", "X2"});
    references(outer, {"X1"});
    references(inner, {"X2"});
    ASSERT_EQ(StandIn::bin("X1")->map_count, 2);
    ASSERT_EQ(StandIn::bin("X2")->map_count, 2);

    int depth = 0;
    StandIn::setLister([&](int*, KsBinName**) {
        ++depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth};
        if (depth == 1 && nested) {
            KgOm = inner->object();
            EXPECT_THROW(inner->update(kRebuild), std::runtime_error);
            KgOm = outer->object();
        }
        const bool isOuter = KgOm == outer->object();
        sys->renameDocument(isOuter ? "X1" : "X2", isOuter ? "X1b" : "X2b");
        throw std::runtime_error("lister");
    });
    KgOm = outer->object();
    EXPECT_THROW(outer->update(kRebuild), std::runtime_error);
    if (!nested) {
        KgOm = inner->object();
        EXPECT_THROW(inner->update(kRebuild), std::runtime_error);
    }
    StandIn::removeLister();

    ASSERT_TRUE(sys->renameDocument("X1b", "X1"));
    ASSERT_TRUE(sys->renameDocument("X2b", "X2"));
    EXPECT_EQ(StandIn::bin("X1")->map_count, 2) << "the outer entry holds again";
    EXPECT_EQ(StandIn::bin("X2")->map_count, 2) << "the inner entry holds again";
    EXPECT_FALSE(outer->isReferencedModified());
    EXPECT_FALSE(inner->isReferencedModified());

    ASSERT_TRUE(sys->deleteDocument("O"));
    ASSERT_TRUE(sys->deleteDocument("I"));
    EXPECT_EQ(StandIn::bin("X1")->map_count, 1);
    EXPECT_EQ(StandIn::bin("X2")->map_count, 1);
}

// Nested first: the room one after the other makes would hide the fault
// where the tests share a process.
INSTANTIATE_TEST_SUITE_P(Cases, NestedRebuilds, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Nested" : "OneAfterTheOther");
                         });

}  // namespace
