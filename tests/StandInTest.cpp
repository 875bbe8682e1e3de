// The stand-in object manager: session bins stay apart from the bins of
// documents named like them, its list of unmapped names stays bounded, and
// each of the settings that play another object manager does what it says.
#include "Fixture.h"

#include <cstdlib>
#include <cstring>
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

auto settingsOf(const StandIn::Contract& c) {
    return std::make_tuple(c.opaque_records, c.plain_session_names, c.backup_suffix,
                           c.reuse_addresses);
}

TEST_F(StandInTest, AdversarialContractChangesEverySetting) {
    const StandIn::Contract adversarial = StandIn::adversarialContract();
    const StandIn::Contract standard;
    EXPECT_TRUE(adversarial.opaque_records);
    EXPECT_TRUE(adversarial.plain_session_names);
    EXPECT_EQ(adversarial.backup_suffix, "~old");
    EXPECT_TRUE(adversarial.reuse_addresses);
    EXPECT_FALSE(standard.opaque_records);
    EXPECT_FALSE(standard.plain_session_names);
    EXPECT_EQ(standard.backup_suffix, ".bak");
    EXPECT_FALSE(standard.reuse_addresses);
}

// The settings at start follow DS_STANDIN_ADVERSARIAL as this run set it
// (the adversarial runs set 1, the others nothing or 0), and reset()
// restores them whatever setContract changed.
TEST_F(StandInTest, StartSettingsFollowTheVariableAndResetRestoresThem) {
    const char* variable = std::getenv("DS_STANDIN_ADVERSARIAL");
    const bool asked = variable && std::strcmp(variable, "1") == 0;
    const StandIn::Contract expected = asked ? StandIn::adversarialContract() : StandIn::Contract();
    EXPECT_EQ(settingsOf(StandIn::startContract()), settingsOf(expected))
        << "DS_STANDIN_ADVERSARIAL=" << (variable ? variable : "(unset)");
    EXPECT_EQ(settingsOf(StandIn::contract()), settingsOf(expected));
    StandIn::Contract other = expected;
    other.opaque_records = !other.opaque_records;
    other.plain_session_names = !other.plain_session_names;
    other.backup_suffix = "~x";
    other.reuse_addresses = !other.reuse_addresses;
    StandIn::setContract(other);
    EXPECT_EQ(settingsOf(StandIn::contract()), settingsOf(other));
    StandIn::reset();
    EXPECT_EQ(settingsOf(StandIn::contract()), settingsOf(expected));
}

// Each setting on and off, on a fresh stand-in.
class StandInSettingTest : public PlatformTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { PlatformTest::SetUp(); }
    StandIn::Contract with(bool StandIn::Contract::*setting) const {
        StandIn::Contract settings;
        settings.*setting = GetParam();
        return settings;
    }
};

// The reserved bytes of a bin record but its session mark, and of a
// document record, for comparing them before and after a call.
std::vector<std::uint8_t> reservedBytes(const KsObjBin& bin) {
    std::vector<std::uint8_t> bytes;
    auto add = [&](const auto& field) {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(&field);
        bytes.insert(bytes.end(), begin, begin + sizeof field);
    };
    add(bin.om_reserved0);
    add(bin.om_reserved1);
    add(bin.om_reserved2);
    add(bin.om_reserved3);
    add(bin.om_reserved4);
    add(bin.om_reserved5);
    add(bin.om_reserved6);
    return bytes;
}

std::vector<std::uint8_t> reservedBytes(const KsObjDoc& doc) {
    std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(&doc.om_reserved0),
                                    reinterpret_cast<const std::uint8_t*>(&doc.om_reserved0) +
                                        sizeof doc.om_reserved0);
    bytes.insert(bytes.end(), doc.om_reserved1, doc.om_reserved1 + sizeof doc.om_reserved1);
    return bytes;
}

TEST_P(StandInSettingTest, OpaqueRecordsRewriteTheReservedBytesAtEveryCall) {
    const bool opaque = GetParam();
    StandIn::setContract(with(&StandIn::Contract::opaque_records));
    KsObjBin* buffer = nullptr;
    ASSERT_EQ(OmDocNewBuf(StandIn::sessionName("Doc").c_str(), &buffer), 0);
    KsObjBin* target = nullptr;
    ASSERT_EQ(OmDocNewBin("Doc", &target), 0);
    target->map_count = 3;
    const std::string sourcePath = target->source_path;
    std::set<int> bufferMarks;
    std::set<int> targetMarks;
    const std::vector<std::uint8_t> zero(reservedBytes(*target).size(), 0);
    for (int call = 0; call < 8; ++call) {
        const std::vector<std::uint8_t> before = reservedBytes(*target);
        OmNameGet(target);
        OmNameGet(buffer);
        const std::vector<std::uint8_t> after = reservedBytes(*target);
        if (opaque)
            EXPECT_NE(after, before) << "call " << call << " left the reserved bytes alone";
        else
            EXPECT_EQ(after, before);
        bufferMarks.insert(buffer->is_session);
        targetMarks.insert(target->is_session);
    }
    EXPECT_EQ(target->map_count, 3) << "the named fields are the library's";
    EXPECT_EQ(target->source_path, sourcePath);
    EXPECT_TRUE(StandIn::isSession(buffer));
    EXPECT_FALSE(StandIn::isSession(target));
    if (opaque) {
        EXPECT_GT(bufferMarks.size() + targetMarks.size(), 2u) << "the session mark is kept";
    } else {
        EXPECT_EQ(bufferMarks, std::set<int>{1});
        EXPECT_EQ(targetMarks, std::set<int>{0});
        EXPECT_EQ(reservedBytes(*target), zero);
    }
    KsObjDoc record{};
    const std::vector<std::uint8_t> untouched = reservedBytes(record);
    OmDocXnlListDelete(&record);
    if (opaque)
        EXPECT_NE(reservedBytes(record), untouched);
    else
        EXPECT_EQ(reservedBytes(record), untouched);
}

TEST_P(StandInSettingTest, PlainSessionNamesAreTheDocumentNameWithTheSuffix) {
    const bool plain = GetParam();
    StandIn::setContract(with(&StandIn::Contract::plain_session_names));
    const std::string expected = plain ? "Doc.ses" : "S:\\sessions\\Doc.ses";
    EXPECT_EQ(StandIn::sessionName("Doc"), expected);
    char ses_name[KELM_NAME_SIZE] = {};
    char ses_path[KELM_NAME_SIZE] = {};
    OmDocBufPath("Doc", ses_name, KELM_NAME_SIZE, ses_path, KELM_NAME_SIZE);
    EXPECT_EQ(std::string(ses_name), expected);
    EXPECT_EQ(std::string(ses_path), expected);
    // A bin of a plain session name is a session bin only with plain names.
    StandIn::addStoredBin("Other.ses");
    KsObjBin* located = nullptr;
    ASSERT_EQ(OmBinLocate("Other.ses", 0, &located), 0);
    EXPECT_EQ(StandIn::isSession(located), plain);
    EXPECT_EQ(StandIn::isSession(StandIn::mapBin("Mapped.ses")), plain);
    EXPECT_EQ(StandIn::isSession(StandIn::mapBin("S:\\sessions\\Mapped")), !plain);
}

TEST_P(StandInSettingTest, ReusedAddressesGoToTheNextBinLastFreedFirst) {
    const bool reuse = GetParam();
    StandIn::setContract(with(&StandIn::Contract::reuse_addresses));
    KsObjBin* first = StandIn::mapBin("First");
    KsObjBin* second = StandIn::mapBin("Second");
    first->map_count = 4;
    second->map_count = 5;
    const std::uint64_t firstSerial = StandIn::serial(first);
    const std::uint64_t secondSerial = StandIn::serial(second);
    ASSERT_EQ(OmBinUnMap("First", 0), 0);
    ASSERT_EQ(OmBinUnMap("Second", 0), 0);
    KsObjBin* third = StandIn::mapBin("Third");
    KsObjBin* fourth = StandIn::mapBin("Fourth");
    if (reuse) {
        EXPECT_EQ(third, second) << "the last freed record goes first";
        EXPECT_EQ(fourth, first);
    }
    for (KsObjBin* newcomer : {third, fourth}) {
        EXPECT_EQ(newcomer->map_count, 0);
        EXPECT_NE(StandIn::serial(newcomer), firstSerial);
        EXPECT_NE(StandIn::serial(newcomer), secondSerial);
    }
    EXPECT_STREQ(OmNameGet(third), "Third");
    EXPECT_EQ(StandIn::bin("Third"), third);
    EXPECT_EQ(StandIn::bin("First"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, StandInSettingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

TEST_F(StandInTest, BackupSuffixIsWhatBackupNamesEndIn) {
    for (const char* suffix : {".bak", "~old", "-b"}) {
        StandIn::Contract settings;
        settings.backup_suffix = suffix;
        StandIn::setContract(settings);
        KsObjBin* bin = StandIn::mapBin("Part");
        char bak_name[KELM_NAME_SIZE] = {};
        OmBinBakBinName(bin, bak_name, KELM_NAME_SIZE);
        EXPECT_EQ(std::string(bak_name), std::string("Part") + suffix);
        EXPECT_EQ(StandIn::backupName("Part"), std::string("Part") + suffix);
        // Cut to 255 bytes, like every stored name.
        EXPECT_EQ(StandIn::backupName(std::string(300, 'p')), std::string(255, 'p'));
    }
}

}  // namespace
