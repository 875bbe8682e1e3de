// The transaction log: composing entries, collecting them as CR LF lines
// into the shared result text, and losing nothing when memory runs out.
#include "AllocHook.h"
#include "Fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test drives a document through addTransactionOp and getAllTransactions and compares the
// collected text exactly. An entry is the operation, then six hyphens and the argument if that is
// not null, then CR LF. Collecting empties that document's log, so a second call gives the empty
// text. The memory tests repeat a call with a later allocation failing each round until it gets
// through, and after every failure check that the log still holds what it held before.
class TransactionLog : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        doc = std::make_unique<ds::Document>("Doc");
    }
    // Disarming comes first so that a failure still armed when a test ends early cannot hit the
    // clean-up. The document goes before the platform is torn down, the reverse of SetUp.
    void TearDown() override {
        AllocHook::disarm();
        doc.reset();
        PlatformTest::TearDown();
    }

    // addTransactionOp takes non-const texts; it changes neither.
    static void add(ds::Document& d, const std::string& op) {
        // The copy gives a writable, null-terminated buffer; for an empty text &o[0] points at the
        // terminator.
        std::string o = op;
        d.addTransactionOp(&o[0], nullptr);
    }
    static void add(ds::Document& d, const std::string& op, const std::string& arg) {
        std::string o = op, a = arg;
        d.addTransactionOp(&o[0], &a[0]);
    }

    std::unique_ptr<ds::Document> doc;
};

TEST_F(TransactionLog, WorkedExample) {
    add(*doc, "Move", "Part1");
    add(*doc, "Save");
    const char* all = doc->getAllTransactions();
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all, "Move------Part1\r\nSave\r\n");
    // 4 + 6 + 5 + 2 = 17 for the first line and 4 + 2 = 6 for the second.
    EXPECT_EQ(std::strlen(all), 23u);
    const char* again = doc->getAllTransactions();
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again, "");
}

TEST_F(TransactionLog, NewDocumentGivesTheEmptyText) {
    const char* all = doc->getAllTransactions();
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all, "");
}

TEST_F(TransactionLog, EntriesAreComposedUnchanged) {
    struct Case {
        const char* op;
        const char* arg;  // null: no separator
        const char* line;
    } cases[] = {
        {"Save", nullptr, "Save\r\n"},
        {"Move", "Part1", "Move------Part1\r\n"},
        {"Save", "", "Save------\r\n"},
        {"", nullptr, "\r\n"},
        {"", "", "------\r\n"},
        {"", "x", "------x\r\n"},
        {"a------b", "c\r\nd", "a------b------c\r\nd\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A std::string cannot be built from null, so a null argument becomes "" here and is
        // passed as null separately below.
        std::string op = c.op, arg = c.arg ? c.arg : "";
        doc->addTransactionOp(&op[0], c.arg ? &arg[0] : nullptr);
        EXPECT_EQ(op, c.op);
        EXPECT_STREQ(doc->getAllTransactions(), c.line);
    }
}

TEST_F(TransactionLog, NullOperationAppendsNothing) {
    std::string arg = "x";
    doc->addTransactionOp(nullptr, nullptr);
    doc->addTransactionOp(nullptr, &arg[0]);
    add(*doc, "A");
    EXPECT_STREQ(doc->getAllTransactions(), "A\r\n");
}

TEST_F(TransactionLog, AThousandEntriesComeOutInOrder) {
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        // Argument lengths run from 0 to 49; at i = 50 the argument is empty but not null, so the
        // line is "op50------".
        add(*doc, "op" + std::to_string(i), std::string(i % 50, 'x'));
        expected += "op" + std::to_string(i) + "------" + std::string(i % 50, 'x') + "\r\n";
    }
    EXPECT_EQ(doc->getAllTransactions(), expected);
    EXPECT_STREQ(doc->getAllTransactions(), "");
}

TEST_F(TransactionLog, DocumentsNeverMix) {
    ds::Document other("Other");
    add(*doc, "A1");
    add(other, "B1");
    add(*doc, "A2");
    // Global outlives the test, so the collection below also empties its log again.
    add(ds::Document::Global, "S1");

    EXPECT_STREQ(doc->getAllTransactions(), "A1\r\nA2\r\n");
    EXPECT_STREQ(other.getAllTransactions(), "B1\r\n");
    EXPECT_STREQ(ds::Document::Global.getAllTransactions(), "S1\r\n");
    EXPECT_STREQ(other.getAllTransactions(), "");
    EXPECT_STREQ(doc->getAllTransactions(), "");
}

TEST_F(TransactionLog, RenameKeepsTheLog) {
    add(*doc, "A");
    EXPECT_TRUE(doc->rename("Renamed"));
    EXPECT_STREQ(doc->getAllTransactions(), "A\r\n");
}

class TransactionLogMemory : public TransactionLog {
protected:
    // The base set-up runs before the skip because TearDown runs for a skipped test too.
    void SetUp() override {
        TransactionLog::SetUp();
        if (!AllocHook::reachesLibrary())
            GTEST_SKIP() << "the library's allocations do not come through the test program";
    }
};

TEST_F(TransactionLogMemory, FailedCollectionLosesNothing) {
    const std::vector<std::string> ops = {std::string(40, 'a'), std::string(40, 'b'),
                                          std::string(40, 'c')};
    std::string expected;
    for (const std::string& op : ops)
        expected += op + "\r\n";

    bool collected = false;
    // The loop ends once a collection finishes without reaching its nth allocation; the bound of
    // 50 turns endless failure into a failed check below.
    for (long n = 1; !collected && n < 50; ++n) {
        SCOPED_TRACE(n);
        ds::Document d("D");
        for (const std::string& op : ops)
            add(d, op);
        // The previous result stays readable while a collection fails.
        add(*doc, "previous");
        const char* previous = doc->getAllTransactions();

        AllocHook::failNth(n);
        try {
            const char* all = d.getAllTransactions();
            // Disarmed before the check, whose own allocations must not fail.
            AllocHook::disarm();
            EXPECT_EQ(all, expected);
            collected = true;
        } catch (const std::bad_alloc&) {
            AllocHook::disarm();
            // Read before the retry, which writes its result into the same shared text.
            EXPECT_STREQ(previous, "previous\r\n");
            EXPECT_EQ(d.getAllTransactions(), expected);
        }
    }
    EXPECT_TRUE(collected);
}

TEST_F(TransactionLogMemory, FailedAppendLeavesTheLogAsItWas) {
    const std::string op(40, 'o'), arg(40, 'g');
    bool appended = false;
    for (long n = 1; !appended && n < 50; ++n) {
        SCOPED_TRACE(n);
        ds::Document d("D");
        add(d, "first");
        // Copied before arming, so that n counts allocations of the append alone.
        std::string o = op, a = arg;
        AllocHook::failNth(n);
        try {
            d.addTransactionOp(&o[0], &a[0]);
            AllocHook::disarm();
            appended = true;
            EXPECT_EQ(d.getAllTransactions(), "first\r\n" + op + "------" + arg + "\r\n");
        } catch (const std::bad_alloc&) {
            AllocHook::disarm();
            // No part of the failed entry may remain, neither the operation nor the separator.
            EXPECT_STREQ(d.getAllTransactions(), "first\r\n");
        }
    }
    EXPECT_TRUE(appended);
}

}  // namespace
