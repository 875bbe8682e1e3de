// Variable: deep copies, copy-and-exchange assignment, swap, clearing, and
// what survives a throwing copy.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "DocumentSystem.h"

using TALVOR::KELM::Ds::Object;
using TALVOR::KELM::Ds::Variable;

namespace {

// A value that counts its live instances and copies, and can be told to
// throw from its copy constructor.
struct Probe {
    static int live;
    static int copies;
    static bool throwOnCopy;

    explicit Probe(int v) : value(v) { ++live; }
    Probe(const Probe& other) : value(other.value) {
        if (throwOnCopy)
            throw std::runtime_error("copy refused");
        ++live;
        ++copies;
    }
    ~Probe() { --live; }
    Probe& operator=(const Probe&) = delete;

    int value;
};
int Probe::live = 0;
int Probe::copies = 0;
bool Probe::throwOnCopy = false;

int valueOf(const Variable& v) {
    return boost::any_cast<const Probe&>(v.toAny()).value;
}

class VariableTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::live = Probe::copies = 0, Probe::throwOnCopy = false; }
    void TearDown() override { EXPECT_EQ(Probe::live, 0) << "a value leaked or was freed twice"; }
};

TEST_F(VariableTest, DefaultIsEmpty) {
    Variable v;
    EXPECT_FALSE(v.isValid());
    EXPECT_TRUE(v.toAny().empty());
    Variable copy(v);
    EXPECT_FALSE(copy.isValid());
}

TEST_F(VariableTest, ToAnyIsTheStorageItself) {
    Variable v(std::string("text"));
    EXPECT_EQ(&v.toAny(), &v.toAny());
    EXPECT_EQ(boost::any_cast<std::string>(v.toAny()), "text");
}

TEST_F(VariableTest, CopiesAreDeepAndIndependent) {
    Variable a(Probe(7));
    Probe::copies = 0;
    Variable b(a);
    EXPECT_EQ(Probe::copies, 1);
    EXPECT_NE(&boost::any_cast<const Probe&>(a.toAny()), &boost::any_cast<const Probe&>(b.toAny()));
    a.FreeContent();
    EXPECT_FALSE(a.isValid());
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(valueOf(b), 7);
}

TEST_F(VariableTest, FreeContentTwiceIsHarmless) {
    Variable v(Probe(1));
    v.FreeContent();
    EXPECT_EQ(Probe::live, 0);
    v.FreeContent();
    EXPECT_FALSE(v.isValid());
}

TEST_F(VariableTest, AssignmentReplacesAndOutlivesTheSource) {
    Variable target(Probe(1));
    {
        Variable source(Probe(2));
        target = source;
        EXPECT_EQ(Probe::live, 2);  // the previous value is gone, one copy each
    }
    EXPECT_EQ(valueOf(target), 2);
    target = Variable();
    EXPECT_FALSE(target.isValid());
}

TEST_F(VariableTest, SelfAssignmentKeepsTheValue) {
    Variable v(Probe(5));
    Variable& same = v;
    v = same;
    ASSERT_TRUE(v.isValid());
    EXPECT_EQ(valueOf(v), 5);
}

TEST_F(VariableTest, ThrowingCopyLeavesTheTargetUntouched) {
    Variable target(Probe(1));
    Variable source(Probe(2));
    Probe::throwOnCopy = true;
    EXPECT_THROW(target = source, std::runtime_error);
    EXPECT_THROW(Variable copy(source), std::runtime_error);
    Probe::throwOnCopy = false;
    EXPECT_EQ(valueOf(target), 1);
    EXPECT_EQ(valueOf(source), 2);
}

TEST_F(VariableTest, TypedAssignmentReplacesTheValue) {
    Variable v(Probe(1));
    v = std::string("now text");
    EXPECT_EQ(Probe::live, 0);
    EXPECT_EQ(boost::any_cast<std::string>(v.toAny()), "now text");
}

TEST_F(VariableTest, SwapExchangesWithoutCopying) {
    Variable a(Probe(1));
    Variable b;
    Probe::copies = 0;
    EXPECT_EQ(&a.swap(b), &a);
    EXPECT_EQ(Probe::copies, 0);
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(valueOf(b), 1);
    b.swap(b);
    EXPECT_EQ(valueOf(b), 1);
}

struct Counted : Object::Content {
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
};

TEST(ObjectTest, DestroysWhatItHolds) {
    int alive = 0;
    {
        Object o(new Counted(&alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
    Object empty;  // holding nothing is fine
    EXPECT_EQ(empty.content(), nullptr);
}

}  // namespace
