// The ledger's notes of bins left with no holder: a note stays while its
// record is unheld and is the bin under the note's name, and never takes
// a record that is held again.
#include <gtest/gtest.h>

#include "DsLedger.h"
#include "Fixture.h"

namespace {

namespace Ledger = ds::Ledger;

class LedgerNotes : public PlatformTest {
protected:
    // A bin obtained as a target whose one hold was given back: unheld, its
    // role kept. Returns the note's mark.
    Ledger::Hold leaveUnheld(KsObjBin* bin) {
        Ledger::reserve(1);
        Ledger::claim(bin, Ledger::Role::Target, "A");
        const Ledger::Hold hold = Ledger::take(bin, "A");
        EXPECT_TRUE(Ledger::giveBack(hold, bin));
        const Ledger::Hold mark = Ledger::leftover(bin);
        EXPECT_EQ(mark.bin, bin);
        return mark;
    }
    void TearDown() override {
        KsObjBin* bin = StandIn::bin("A");
        Ledger::unmap(bin, "A");
        PlatformTest::TearDown();
    }
};

TEST_F(LedgerNotes, StaysWhileItsBinIsUnderItsName) {
    KsObjBin* bin = StandIn::mapBin("A");
    const Ledger::Hold mark = leaveUnheld(bin);
    EXPECT_TRUE(Ledger::unheldStays(mark, bin));
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Ledger::Role::Target);
}

TEST_F(LedgerNotes, ForgetsTheRoleOnceAnotherBinBearsItsName) {
    KsObjBin* bin = StandIn::mapBin("A");
    const Ledger::Hold mark = leaveUnheld(bin);
    EXPECT_FALSE(Ledger::unheldStays(mark, nullptr));
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Ledger::Role::None);
}

TEST_F(LedgerNotes, NeverTakesARecordThatIsHeldAgain) {
    KsObjBin* bin = StandIn::mapBin("A");
    const Ledger::Hold mark = leaveUnheld(bin);
    const Ledger::Hold again = Ledger::take(bin, "A");
    EXPECT_FALSE(Ledger::unheldStays(mark, nullptr));
    EXPECT_TRUE(Ledger::current(again, bin)) << "the record stays while it is held";
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Ledger::Role::Target);
    EXPECT_TRUE(Ledger::giveBack(again, bin));
}

}  // namespace
