// The stand-in object manager: session bins stay apart from the bins of
// documents named like them, and its list of unmapped names stays bounded.
#include "Fixture.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class StandInTest : public PlatformTest {};

TEST_F(StandInTest, DocumentsNamedLikeSessionBinsGetBinsOfTheirOwn) {
    const std::string longName(252, 'L');
    struct Case {
        const char* label;
        Names stored;        // bins in storage before the documents are created
        Names documents;     // created in this order
        bool shared_buffer;  // the names agree in all the session name keeps
    };
    const Case cases[] = {
        {"named like an earlier document's session bin", {}, {"X", "X.ses"}, false},
        {"named like a stored bin with the session suffix", {"X.ses"}, {"X.ses"}, false},
        {"named like a long name's cut name with the session suffix",
         {},
         {longName, longName.substr(0, 251) + ".ses"},
         true},
    };
    for (const Case& c : cases) {
        StandIn::reset();
        // The stand-in's own naming scheme is the subject, whatever the run's.
        StandIn::setContract(StandIn::Contract());
        for (const std::string& name : c.stored)
            StandIn::addStoredBin(name);
        std::vector<std::unique_ptr<ds::Document>> docs;
        std::set<KsObjBin*> buffers;
        std::set<KsObjBin*> targets;
        for (const std::string& name : c.documents) {
            docs.push_back(std::make_unique<ds::Document>(name.c_str()));
            ds::Database* buffer = docs.back()->bufferDatabase();
            ds::Database* target = docs.back()->targetDatabase();
            ASSERT_NE(buffer, nullptr) << c.label;
            ASSERT_NE(target, nullptr) << c.label;
            EXPECT_TRUE(StandIn::isSession(buffer->object())) << c.label;
            EXPECT_FALSE(StandIn::isSession(target->object())) << c.label;
            EXPECT_EQ(buffer->object(), StandIn::bin(StandIn::sessionName(name))) << c.label;
            buffers.insert(buffer->object());
            targets.insert(target->object());
        }
        EXPECT_EQ(targets.size(), c.documents.size()) << c.label << ": a target each";
        EXPECT_EQ(buffers.size(), c.shared_buffer ? 1 : c.documents.size()) << c.label;
        for (KsObjBin* target : targets)
            EXPECT_EQ(buffers.count(target), 0u) << c.label << ": no target is a buffer";
        docs.clear();
    }
}

TEST_F(StandInTest, UnmappedNamesKeepTheMostRecent) {
    const int kept = 1024;
    const int unmaps = kept + 6;
    for (int i = 0; i < unmaps; ++i) {
        const std::string name = "B" + std::to_string(i);
        StandIn::mapBin(name);
        ASSERT_EQ(OmBinUnMap(name.c_str(), 0), 0);
    }
    ASSERT_EQ(StandIn::unmapped().size(), static_cast<std::size_t>(kept));
    EXPECT_EQ(StandIn::unmapped().front(), "B6");
    EXPECT_EQ(StandIn::unmapped().back(), "B" + std::to_string(unmaps - 1));
}

}  // namespace
