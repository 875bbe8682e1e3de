// System::init, exit and the search directories.
#include <string>
#include <vector>

#include "SystemFixture.h"

namespace {

using Lifecycle = SystemTest;
using Strings = std::vector<std::string>;

const Strings initCalls = {"Ap::Base::logVariable",
                           "Ap::Base::logVariable",
                           "Ts::TraceService::init",
                           "TlEs::ErrorService::init",
                           "KrMemInit",
                           "KrPathInit",
                           "KrAcmLoad",
                           "KrToolsInit",
                           "KrMathInit",
                           "KrDmgrInit",
                           "KrOmInit"};
const Strings exitCalls = {"KrOmExit",
                           "KrDmgrExit",
                           "KrMathExit",
                           "KrToolsExit",
                           "KrAcmFree",
                           "KrPathFree",
                           "KrMemExit",
                           "TlEs::ErrorService::exit",
                           "Ts::TraceService::exit"};

TEST_F(Lifecycle, InitFixesTheGlobalAndTheCurrentRecord) {
    createAll({"A"});
    KsObjDoc* session = ds::Document::Global.object();
    KsObjDoc* a = sys->document("A")->object();
    KsObjDoc foreign{};
    struct Case {
        const char* what;
        KsObjDoc* current;
        KsObjDoc* expected;
    };
    const Case cases[] = {
        {"no current record", nullptr, session},
        {"a record that no document owns", &foreign, session},
        {"the session record", session, session},
        {"a listed document's record", a, a},
    };
    for (const Case& c : cases) {
        KgOm = c.current;
        KgOg = nullptr;
        EXPECT_EQ(sys->init(), 0) << c.what;
        EXPECT_EQ(KgOm, c.expected) << c.what;
        EXPECT_EQ(KgOg, session) << c.what;
    }
}

TEST_F(Lifecycle, InitStartsTheServicesInOrderEveryTime) {
    KgOm = nullptr;
    KgOg = nullptr;
    std::vector<KsObjDoc*> globalsAtFirstCall;
    std::vector<KsObjDoc*> globalsAtOmInit;
    StandIn::setJournalSink([&](const StandIn::Call& call) {
        if (globalsAtFirstCall.empty())
            globalsAtFirstCall = {KgOg, KgOm};
        if (call.function == "KrOmInit")
            globalsAtOmInit = {KgOg, KgOm};
    });
    StandIn::setJournal(true);
    EXPECT_EQ(sys->init(), 0);
    EXPECT_EQ(StandIn::journalFunctions(), initCalls);
    EXPECT_EQ(StandIn::journalTexts("Ap::Base::logVariable"),
              (Strings{"2, TlCadVer", "3, TlCadRev"}));
    KsObjDoc* session = ds::Document::Global.object();
    EXPECT_EQ(globalsAtFirstCall, (std::vector<KsObjDoc*>{session, session}));
    EXPECT_EQ(globalsAtOmInit, (std::vector<KsObjDoc*>{session, session}));

    StandIn::clearJournal();
    EXPECT_EQ(sys->init(), 0);
    EXPECT_EQ(StandIn::journalFunctions(), initCalls);
    StandIn::setJournalSink(nullptr);
}

TEST_F(Lifecycle, ExitStopsTheServicesInReverseAndTouchesNothingElse) {
    createAll({"A", "B"});
    Recorder rec(sys);
    KsObjDoc foreign{};
    KgOm = sys->document("B")->object();
    KgOg = &foreign;
    StandIn::setJournal(true);
    for (int round = 0; round < 2; ++round) {
        StandIn::clearJournal();
        EXPECT_EQ(sys->exit(), 0);
        EXPECT_EQ(StandIn::journalFunctions(), exitCalls);
    }
    EXPECT_EQ(KgOm, sys->document("B")->object());
    EXPECT_EQ(KgOg, &foreign);
    EXPECT_EQ(listed(), (Strings{"A", "B"}));
    EXPECT_EQ(holders("A"), 1);
    EXPECT_EQ(holders("B"), 1);
    EXPECT_TRUE(rec.events.empty());
    KgOg = ds::Document::Global.object();
}

TEST_F(Lifecycle, AppendDirectoryReportsThePlatformsAnswer) {
    struct Case {
        int platformResult;
        bool expected;
    };
    for (const Case& c :
         {Case{0, true}, Case{1, false}, Case{-1, false}, Case{0x7fffffff, false}}) {
        StandIn::resetCore();
        StandIn::setJournal(true);
        StandIn::setPathAddResult(c.platformResult);
        EXPECT_EQ(sys->appendDirectory("D:\\parts\\lib"), c.expected) << c.platformResult;
        EXPECT_EQ(StandIn::journalTexts("DmPathAdd"), (Strings{"D:\\parts\\lib"}));
    }
}

TEST_F(Lifecycle, RemoveDirectoryIsAlwaysTrue) {
    StandIn::setJournal(true);
    EXPECT_TRUE(sys->removeDirectory("D:\\never\\added"));
    ASSERT_TRUE(sys->appendDirectory("D:\\added"));
    EXPECT_TRUE(sys->removeDirectory("D:\\added"));
    EXPECT_EQ(StandIn::journalTexts("DmPathDel"), (Strings{"D:\\never\\added", "D:\\added"}));
    EXPECT_TRUE(StandIn::searchPath().empty());
}

// A null directory reaches no platform call: adding it is refused, and
// removing it succeeds, as for any directory that is not in the path.
TEST_F(Lifecycle, NullDirectoryReachesNoPlatformCall) {
    StandIn::setJournal(true);
    EXPECT_FALSE(sys->appendDirectory(nullptr));
    EXPECT_TRUE(sys->removeDirectory(nullptr));
    EXPECT_TRUE(StandIn::journalTexts("DmPathAdd").empty());
    EXPECT_TRUE(StandIn::journalTexts("DmPathDel").empty());
}

}  // namespace
