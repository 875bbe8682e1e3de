// A document's variable slots, named variables and flags: storing copies,
// handing out the stored objects themselves, bad names and flags, null
// texts, allocation-free lookup and out-of-memory.
#include "AllocHook.h"
#include "Fixture.h"

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using ds::Variable;

// any_cast throws when the variable is empty or holds another type, so a lost value fails the test
// instead of being read as some number.
int valueOf(const Variable& v) {
    return boost::any_cast<int>(v.toAny());
}

class DocumentVariables : public PlatformTest {
protected:
    void SetUp() override {
        // The base fixture must be set up first, because constructing the document already calls
        // into the object manager.
        PlatformTest::SetUp();
        doc = std::make_unique<ds::Document>("Doc");
    }
    void TearDown() override {
        // The document is released before the base fixture is torn down, since its release still
        // needs the bins and the globals.
        doc.reset();
        PlatformTest::TearDown();
    }

    std::unique_ptr<ds::Document> doc;
};

const Variable::Name kSlots[] = {Variable::Name0, Variable::Name1, Variable::Name9,
                                 Variable::Name17};

TEST_F(DocumentVariables, NewDocumentIsEmpty) {
    for (int i = 0; i < Variable::NameSize; ++i)
        EXPECT_FALSE(doc->variable(static_cast<Variable::Name>(i)).isValid()) << i;
    EXPECT_FALSE(doc->hasFlag(Variable::Flag0));
    EXPECT_FALSE(doc->hasFlag(Variable::Flag1));
    // The empty string is an ordinary name, not a mark for "no name": NamesCompareExactly stores a
    // value under it.
    EXPECT_FALSE(doc->hasVariable(""));
    EXPECT_FALSE(doc->hasVariable("x"));
}

TEST_F(DocumentVariables, SlotsStoreCopiesAndHandOutThemselves) {
    for (Variable::Name name : kSlots) {
        SCOPED_TRACE(name);
        // Each slot gets its own value, for example 109 for slot 9, so a value that lands in the
        // wrong slot is noticed.
        Variable value(int(name) + 100);
        doc->setVariable(name, value);
        // The source is changed and then freed after it was stored. The slot keeps its number only
        // if it holds a copy.
        value = 7;
        value.FreeContent();
        EXPECT_EQ(valueOf(doc->variable(name)), int(name) + 100);

        // The same object every time, writable through the non-const form.
        const ds::Document& constDoc = *doc;
        EXPECT_EQ(&doc->variable(name), &constDoc.variable(name));
        doc->variable(name) = 5;
        EXPECT_EQ(valueOf(constDoc.variable(name)), 5);

        // Storing the slot into itself keeps the value.
        doc->setVariable(name, doc->variable(name));
        EXPECT_EQ(valueOf(doc->variable(name)), 5);

        doc->clearVariable(name);
        EXPECT_FALSE(doc->variable(name).isValid());
    }
    // Slots are separate.
    doc->setVariable(Variable::Name3, Variable(3));
    // The neighbours on both sides are checked, which catches an index that is off by one.
    EXPECT_FALSE(doc->variable(Variable::Name2).isValid());
    EXPECT_FALSE(doc->variable(Variable::Name4).isValid());
}

TEST_F(DocumentVariables, StoringAnEmptyVariableEmptiesTheSlot) {
    doc->setVariable(Variable::Name0, Variable(1));
    doc->setVariable(Variable::Name0, Variable());
    EXPECT_FALSE(doc->variable(Variable::Name0).isValid());
}

TEST_F(DocumentVariables, NamedVariablesKeepTheirEntries) {
    Variable fallback(-1);
    doc->setVariable("a", Variable(1));
    EXPECT_TRUE(doc->hasVariable("a"));
    EXPECT_EQ(valueOf(doc->variable("a", fallback)), 1);

    // Reading hands out the stored object, not a copy.
    EXPECT_EQ(&doc->variable("a", fallback), &doc->variable("a", Variable()));

    // Clearing keeps the entry: the empty stored value, not the fallback.
    doc->clearVariable("a");
    EXPECT_TRUE(doc->hasVariable("a"));
    const Variable& cleared = doc->variable("a", fallback);
    // The address is compared because the caller can tell a stored entry from a missing one only
    // by which object comes back.
    EXPECT_NE(&cleared, &fallback);
    EXPECT_FALSE(cleared.isValid());

    // Storing an empty Variable creates an entry too.
    doc->setVariable("e", Variable());
    EXPECT_TRUE(doc->hasVariable("e"));
    EXPECT_NE(&doc->variable("e", fallback), &fallback);

    // Clearing a missing name creates nothing.
    doc->clearVariable("missing");
    EXPECT_FALSE(doc->hasVariable("missing"));
}

TEST_F(DocumentVariables, MissingNameReturnsTheFallbackItself) {
    Variable fallback(42);
    // The result is a reference to the caller's own object, so it is valid only as long as the
    // fallback lives. Where these tests pass a temporary Variable(), they use the result within
    // the same full expression.
    EXPECT_EQ(&doc->variable("none", fallback), &fallback);
    EXPECT_FALSE(doc->hasVariable("none"));
}

TEST_F(DocumentVariables, NamesCompareExactly) {
    struct Case {
        const char* name;
        int value;
    } cases[] = {{"Name", 1}, {"name", 2}, {"", 3}, {"Name ", 4}, {"Nam", 5}, {"\xE9t\xE9", 6}};
    // All six are stored before any is read. A lookup that folded case, trimmed blanks or matched
    // prefixes would let one overwrite another, and the values read back would be wrong.
    for (const Case& c : cases)
        doc->setVariable(c.name, Variable(c.value));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(doc->hasVariable(c.name));
        EXPECT_EQ(valueOf(doc->variable(c.name, Variable())), c.value);
    }
    EXPECT_FALSE(doc->hasVariable("NAME"));
}

TEST_F(DocumentVariables, StoringANamedVariableIntoItselfKeepsIt) {
    doc->setVariable("self", Variable(std::string(100, 's')));
    // The argument refers to the stored object itself, so the old text must not be freed before it
    // has been copied. At 100 characters the text lies on the heap, outside any short-string
    // buffer.
    doc->setVariable("self", doc->variable("self", Variable()));
    EXPECT_EQ(boost::any_cast<std::string>(doc->variable("self", Variable()).toAny()),
              std::string(100, 's'));
}

TEST_F(DocumentVariables, NullNamesDoNothing) {
    Variable fallback(9);
    doc->setVariable(nullptr, Variable(1));
    doc->clearVariable(nullptr);
    EXPECT_FALSE(doc->hasVariable(nullptr));
    // A null name must not be taken for the empty one, which would have created an entry here.
    EXPECT_FALSE(doc->hasVariable(""));
    EXPECT_EQ(&doc->variable(nullptr, fallback), &fallback);
}

TEST_F(DocumentVariables, FlagsAreSeparateBits) {
    struct Case {
        Variable::Flag flag;
        Variable::Flag other;
    } cases[] = {{Variable::Flag0, Variable::Flag1}, {Variable::Flag1, Variable::Flag0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        doc->setFlag(c.flag, true);
        EXPECT_TRUE(doc->hasFlag(c.flag));
        EXPECT_FALSE(doc->hasFlag(c.other));
        doc->setFlag(c.flag, false);
        EXPECT_FALSE(doc->hasFlag(c.flag));
    }
}

TEST_F(DocumentVariables, DocumentsNeverShareState) {
    ds::Document other("Other");
    doc->setVariable(Variable::Name0, Variable(1));
    doc->setVariable("x", Variable(2));
    doc->setFlag(Variable::Flag1, true);
    EXPECT_FALSE(other.variable(Variable::Name0).isValid());
    EXPECT_FALSE(other.hasVariable("x"));
    EXPECT_FALSE(other.hasFlag(Variable::Flag1));
    // The session document is an object like any other and must not serve as a shared store behind
    // the others.
    EXPECT_FALSE(ds::Document::Global.hasVariable("x"));
}

TEST_F(DocumentVariables, SessionDocumentHoldsStateToo) {
    ds::Document& session = ds::Document::Global;
    session.setVariable(Variable::Name5, Variable(5));
    session.setVariable("s", Variable(6));
    session.setFlag(Variable::Flag0, true);
    EXPECT_EQ(valueOf(session.variable(Variable::Name5)), 5);
    EXPECT_EQ(valueOf(session.variable("s", Variable())), 6);
    EXPECT_TRUE(session.hasFlag(Variable::Flag0));
    // Global outlives this test, so its state is put back. The entry "s" remains with an empty
    // value, because clearing a named variable keeps its entry.
    session.clearVariable(Variable::Name5);
    session.clearVariable("s");
    session.setFlag(Variable::Flag0, false);
}

// Valid names run from 0 to NameSize - 1, so NameSize is the first bad one above them. The casts
// add negative values down to INT_MIN and one far above the range.
const Variable::Name kBadNames[] = {
    Variable::NameNone, Variable::NameSize, static_cast<Variable::Name>(-2),
    static_cast<Variable::Name>(1000), static_cast<Variable::Name>(INT_MIN)};
const Variable::Flag kBadFlags[] = {
    Variable::FlagNone, Variable::FlagSize, static_cast<Variable::Flag>(-2),
    static_cast<Variable::Flag>(1000), static_cast<Variable::Flag>(INT_MIN)};

#ifndef NDEBUG

using DocumentVariablesDeathTest = DocumentVariables;

// Google Test runs suites whose names end in DeathTest before the others, which is why these tests
// use an alias of the fixture.
TEST_F(DocumentVariablesDeathTest, BadNamesAssert) {
    const ds::Document& constDoc = *doc;
    for (Variable::Name name : kBadNames) {
        SCOPED_TRACE(name);
        EXPECT_DEATH(doc->variable(name), "variable is not valid!");
        EXPECT_DEATH(constDoc.variable(name), "variable is not valid!");
        // The statement runs in a child process, so doc in this process stays unchanged from one
        // name to the next.
        EXPECT_DEATH(doc->setVariable(name, Variable(1)), "variable is not valid!");
        EXPECT_DEATH(doc->clearVariable(name), "variable is not valid!");
    }
}

TEST_F(DocumentVariablesDeathTest, BadFlagsAssert) {
    for (Variable::Flag flag : kBadFlags) {
        SCOPED_TRACE(flag);
        EXPECT_DEATH(doc->hasFlag(flag), "flag is not valid!");
        EXPECT_DEATH(doc->setFlag(flag, true), "flag is not valid!");
    }
}

#else

TEST_F(DocumentVariables, BadNamesStayOutsideTheSlots) {
    // Every slot is filled with its own index first, so that a stray write or clear through a bad
    // name shows in the final loop.
    for (int i = 0; i < Variable::NameSize; ++i)
        doc->setVariable(static_cast<Variable::Name>(i), Variable(i));
    const ds::Document& constDoc = *doc;
    for (Variable::Name name : kBadNames) {
        SCOPED_TRACE(name);
        doc->setVariable(name, Variable(-1));
        doc->clearVariable(name);
        Variable& scratch = doc->variable(name);
        EXPECT_FALSE(scratch.isValid());
        scratch = -1;  // writing through it reaches no slot
        // The -1 written just above is gone again: each lookup with a bad name hands out an empty
        // variable, whatever was written to it before.
        EXPECT_FALSE(doc->variable(name).isValid());
        EXPECT_FALSE(constDoc.variable(name).isValid());
        for (int i = 0; i < Variable::NameSize; ++i) {
            auto slot = static_cast<Variable::Name>(i);
            EXPECT_NE(&doc->variable(name), &doc->variable(slot));
            EXPECT_NE(&constDoc.variable(name), &constDoc.variable(slot));
        }
    }
    for (int i = 0; i < Variable::NameSize; ++i)
        EXPECT_EQ(valueOf(doc->variable(static_cast<Variable::Name>(i))), i);
}

TEST_F(DocumentVariables, BadFlagsThrowOutOfRange) {
    // One flag is on and the other off, so the checks after the throws can see a wrongly set bit
    // as well as a wrongly cleared one.
    doc->setFlag(Variable::Flag1, true);
    for (Variable::Flag flag : kBadFlags) {
        SCOPED_TRACE(flag);
        EXPECT_THROW(doc->hasFlag(flag), std::out_of_range);
        for (bool on : {true, false}) {
            try {
                doc->setFlag(flag, on);
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& e) {
                // The whole text is compared, so a standard library that words this bitset error
                // differently fails here.
                EXPECT_STREQ(e.what(), "invalid bitset<N> position");
            }
        }
        EXPECT_FALSE(doc->hasFlag(Variable::Flag0));
        EXPECT_TRUE(doc->hasFlag(Variable::Flag1));
    }
}

#endif

class DocumentVariablesMemory : public DocumentVariables {
protected:
    void SetUp() override {
        // The document is created before the possible skip, because TearDown runs for a skipped
        // test too.
        DocumentVariables::SetUp();
        if (!AllocHook::reachesLibrary())
            GTEST_SKIP() << "the library's allocations do not come through the test program";
    }
    void TearDown() override {
        // A test that leaves early may still have the hook armed, and the release of the document
        // would then meet the failing allocation.
        AllocHook::disarm();
        DocumentVariables::TearDown();
    }
};

TEST_F(DocumentVariablesMemory, LookingUpAllocatesNothing) {
    const char* key = "a key too long for any short-string buffer";
    Variable fallback;
    doc->setVariable(key, Variable(1));
    // The check runs inside the counted function, so a passing EXPECT_TRUE must not allocate
    // either. With a key this long, building a std::string for the lookup would be counted.
    EXPECT_EQ(AllocHook::count([&] { EXPECT_TRUE(doc->hasVariable(key)); }), 0);
    EXPECT_EQ(AllocHook::count([&] { EXPECT_FALSE(doc->hasVariable("another long key, absent")); }),
              0);
    EXPECT_EQ(AllocHook::count([&] { doc->variable(key, fallback); }), 0);
    EXPECT_EQ(AllocHook::count([&] { doc->clearVariable(key); }), 0);
    // Storing an empty Variable in an existing entry copies no key.
    EXPECT_EQ(AllocHook::count([&] { doc->setVariable(key, Variable()); }), 0);
    // Creating an entry does copy the key.
    EXPECT_GT(
        AllocHook::count([&] { doc->setVariable("another long key, now created", fallback); }), 0);
}

TEST_F(DocumentVariablesMemory, OutOfMemoryLeavesStateAsItWas) {
    const std::string text(64, 'v');  // copying it allocates
    const char* key = "a key too long for any short-string buffer";
    doc->setVariable(Variable::Name0, Variable(1));
    bool slotDone = false;
    bool entryDone = false;
    // The slot and the entry finish on their own passes, and a finished one is skipped from then
    // on. The limit of 20 ends the loop if one never succeeds, and the checks after it then fail.
    for (long n = 1; !(slotDone && entryDone) && n < 20; ++n) {
        SCOPED_TRACE(n);
        // The value is built before the hook is armed, so only allocations made while storing it
        // can fail.
        Variable value(text);
        if (!slotDone) {
            AllocHook::failNth(n);
            try {
                doc->setVariable(Variable::Name0, value);
                slotDone = true;
            } catch (const std::bad_alloc&) {
                // The old value is still there, so the new text must be copied in full before the
                // slot gives anything up.
                EXPECT_EQ(valueOf(doc->variable(Variable::Name0)), 1);
            }
            AllocHook::disarm();
        }
        if (!entryDone) {
            AllocHook::failNth(n);
            try {
                doc->setVariable(key, value);
                entryDone = true;
            } catch (const std::bad_alloc&) {
                // A failure after the key was copied must not leave an entry without its value
                // behind.
                EXPECT_FALSE(doc->hasVariable(key));
            }
            AllocHook::disarm();
        }
    }
    EXPECT_TRUE(slotDone);
    EXPECT_TRUE(entryDone);
    EXPECT_EQ(boost::any_cast<std::string>(doc->variable(Variable::Name0).toAny()), text);
    EXPECT_EQ(boost::any_cast<std::string>(doc->variable(key, Variable()).toAny()), text);
}

}  // namespace
