// A window of tag bytes, scanned for one tag and for empty slots, agrees
// with a byte-by-byte reading of the same bytes: tags that differ from the
// one looked for in a single bit, bytes with the high bit set, and empty
// slots at every position, before and after the tags looked for.
#include "DsTagWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace TagWindow = TALVOR::KELM::Ds::TagWindow;

// The slots of the window holding `wanted`, a bit (or byte) a slot.
std::uint64_t slotsWith(const std::uint8_t* tags, std::uint8_t wanted) {
    std::uint64_t slots = 0;
    for (std::size_t slot = 0; slot < TagWindow::kWindow; ++slot)
        if (tags[slot] == wanted)
            slots |= std::uint64_t(TagWindow::kBitsPerSlot == 1 ? 1 : 0x80)
                     << (slot * TagWindow::kBitsPerSlot);
    return slots;
}

// A probe's lead: a miss when an empty slot comes first, else the first
// slot of the tag (kWindow when there is none).
TagWindow::Lead leadOf(const std::uint8_t* tags, std::uint8_t wanted) {
    for (std::size_t slot = 0; slot < TagWindow::kWindow; ++slot) {
        if (tags[slot] == 0)
            return {true, TagWindow::kWindow};
        if (tags[slot] == wanted)
            return {false, slot};
    }
    return {false, TagWindow::kWindow};
}

TEST(TagWindow, AgreesWithTheBytesAtRandom) {
    std::mt19937 random(20270103);
    std::vector<std::uint8_t> tags(TagWindow::kWindow);
    for (int round = 0; round < 200000; ++round) {
        const auto wanted = static_cast<std::uint8_t>(1 + random() % 255);
        for (std::uint8_t& tag : tags) {
            switch (random() % 6) {
            case 0:
                tag = 0;
                break;
            case 1:
                tag = wanted;
                break;
            case 2:  // one bit away from the tag looked for
                tag = static_cast<std::uint8_t>(wanted ^ (1u << (random() % 8)));
                break;
            case 3:
                tag = static_cast<std::uint8_t>(wanted + 1);
                break;
            default:
                tag = static_cast<std::uint8_t>(random());
                break;
            }
        }
        const TagWindow::Scan scan = TagWindow::scan(tags.data(), wanted);
        ASSERT_EQ(scan.match, slotsWith(tags.data(), wanted)) << "round " << round;
        ASSERT_EQ(scan.empty, slotsWith(tags.data(), 0)) << "round " << round;
        const TagWindow::Lead lead = TagWindow::lead(tags.data(), wanted);
        const TagWindow::Lead expected = leadOf(tags.data(), wanted);
        ASSERT_EQ(lead.miss, expected.miss) << "round " << round;
        if (!expected.miss) {
            ASSERT_EQ(lead.first, expected.first) << "round " << round;
        }
    }
}

}  // namespace
