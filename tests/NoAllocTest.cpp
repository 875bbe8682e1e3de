// The read paths a host calls in tight loops allocate nothing: variable
// look-ups by name, every Database accessor and Document::name. Names are
// longer than any short-string buffer, so a temporary copy would show.
#include "AllocHook.h"
#include "Fixture.h"

#include <functional>
#include <string>

namespace {

const char* const kDocName = "AssemblyWithAVeryLongDocumentName";
const char* const kVarName = "a-variable-name-well-beyond-small-string-size";

class NoAlloc : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (!AllocHook::reachesLibrary())
            GTEST_SKIP() << "the library's allocations do not come through the test program";
        // The stand-in's own bookkeeping (its journal texts) is not the library's.
        AllocHook::exempt = [] { return StandIn::platformDepth() > 0; };
    }
    void TearDown() override {
        AllocHook::exempt = nullptr;
        PlatformTest::TearDown();
    }
};

TEST_F(NoAlloc, ReadPathsAllocateNothing) {
    ds::Document doc(kDocName);
    ASSERT_NE(doc.bufferDatabase(), nullptr);
    ASSERT_NE(doc.targetDatabase(), nullptr);
    doc.setVariable(kVarName, ds::Variable(std::string(300, 'v')));
    const ds::Variable fallback;
    const ds::Document& cdoc = doc;

    struct Case {
        const char* what;
        std::function<void()> call;
    };
    volatile bool sink = false;  // keeps the calls from being optimised away
    auto use = [&sink](bool b) { sink = b; };
    const Case cases[] = {
        {"hasVariable, existing name", [&] { use(doc.hasVariable(kVarName)); }},
        {"hasVariable, missing name",
         [&] { use(doc.hasVariable("no-such-variable-name-at-all")); }},
        {"hasVariable, null", [&] { use(doc.hasVariable(nullptr)); }},
        {"variable(const char*), existing name",
         [&] { use(&cdoc.variable(kVarName, fallback) != &fallback); }},
        {"Document::name", [&] { use(*cdoc.name() != 0); }},
        {"variable(Name), nothing set",
         [&] { use(cdoc.variable(ds::Variable::Name3).toAny().empty()); }},
        {"getAllTransactions, nothing logged", [&] { use(*doc.getAllTransactions() == 0); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllocHook::count(c.call), 0) << c.what;

    for (ds::Database* db : {doc.bufferDatabase(), doc.targetDatabase()}) {
        const ds::Database* cdb = db;
        const Case accessors[] = {
            {"Database::name", [&] { use(*cdb->name() != 0); }},
            {"Database::sourcePath", [&] { use(*cdb->sourcePath() != 0); }},
            {"Database::bufferPath", [&] { use(*cdb->bufferPath() != 0); }},
            {"Database::isModified", [&] { use(cdb->isModified()); }},
            {"Database::isReadOnly", [&] { use(cdb->isReadOnly()); }},
            {"Database::isForceSaveAs", [&] { use(cdb->isForceSaveAs()); }},
            {"Database::document", [&] { use(cdb->document() == &doc); }},
            {"Database::object", [&] { use(db->object() != nullptr); }},
        };
        for (const Case& c : accessors)
            EXPECT_EQ(AllocHook::count(c.call), 0) << c.what << " of " << cdb->name();
    }
}

// A document's log and variable slots are made when they are first used:
// the first use allocates more than the same use again.
TEST_F(NoAlloc, LogAndVariableSlotsAreMadeAtTheirFirstUse) {
    ds::Document doc(kDocName);
    char op[] = "Move", arg[] = "Axle";
    const ds::Variable value(1);
    struct Case {
        const char* what;
        std::function<void()> use;
    };
    const Case cases[] = {
        {"addTransactionOp", [&] { doc.addTransactionOp(op, arg); }},
        {"setVariable(Name)", [&] { doc.setVariable(ds::Variable::Name3, value); }},
    };
    for (const Case& c : cases) {
        const long first = AllocHook::count(c.use);
        const long again = AllocHook::count(c.use);
        EXPECT_GT(first, again) << c.what;
    }
    EXPECT_STREQ(doc.getAllTransactions(), "Move------Axle\r\nMove------Axle\r\n");
}

// The counter itself sees an allocation the library makes, so the zeros
// above are not a counter that never moves.
TEST_F(NoAlloc, CounterSeesLibraryAllocations) {
    ds::Document doc(kDocName);
    EXPECT_GT(AllocHook::count([&] { doc.setVariable(kVarName, ds::Variable(1)); }), 0);
}

}  // namespace
