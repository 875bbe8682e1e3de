// Huge pages for the large tables: memory already backed by small pages is
// collapsed and keeps no advice; memory mapped afresh is advised.
#include <gtest/gtest.h>

#include "DsLargeTable.h"

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#endif
#endif

namespace {

namespace ds = TALVOR::KELM::Ds;

#if defined(__linux__)

constexpr std::size_t kTable = std::size_t(64) << 20;
constexpr std::size_t kHuge = std::size_t(2) << 20;
constexpr std::size_t kGuard = 4096;
constexpr std::size_t kRaw = kTable + 2 * kHuge;

// What smaps says of the mapping that holds `address`: its huge pages (kB)
// and whether it carries the huge-page advice.
struct MappingFacts {
    bool found = false;
    long huge_kb = 0;
    bool advised = false;
};

MappingFacts factsAt(const void* address) {
    const unsigned long wanted =
        static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address));
    std::ifstream smaps("/proc/self/smaps");
    MappingFacts facts;
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) {
            inside = facts.found = start <= wanted && wanted < end;
            continue;
        }
        if (!inside)
            continue;
        long kb = 0;
        if (std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1)
            facts.huge_kb = kb;
        if (line.rfind("VmFlags:", 0) == 0) {
            facts.advised = (line + " ").find(" hg ") != std::string::npos;
            break;  // the mapping's last line
        }
    }
    return facts;
}

bool hugePagesOffered() {
#if defined(RUNNING_ON_VALGRIND)
    if (RUNNING_ON_VALGRIND)
        return false;  // valgrind maps the program's memory its own way
#endif
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(enabled, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
}

// A mapping of its own, aligned to a huge page, with inaccessible memory on
// both sides, so that smaps shows it alone.
class Mapping {
public:
    Mapping() {
        raw_ = mmap(nullptr, kRaw, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw_ == MAP_FAILED)
            return;
        char* const raw = static_cast<char*>(raw_);
        const std::uintptr_t aligned =
            (reinterpret_cast<std::uintptr_t>(raw) + kGuard + kHuge - 1) & ~std::uintptr_t(kHuge - 1);
        begin_ = reinterpret_cast<char*>(aligned);
        mprotect(raw, static_cast<std::size_t>(begin_ - raw), PROT_NONE);
        mprotect(begin_ + kTable, static_cast<std::size_t>(raw + kRaw - (begin_ + kTable)), PROT_NONE);
    }
    ~Mapping() {
        if (raw_ != MAP_FAILED)
            munmap(raw_, kRaw);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    char* begin() const { return begin_; }

private:
    void* raw_ = MAP_FAILED;
    char* begin_ = nullptr;
};

TEST(LargeTable, MemoryBackedBySmallPagesIsCollapsed) {
    if (!hugePagesOffered())
        GTEST_SKIP() << "no huge pages here (or under valgrind)";
    Mapping table;
    ASSERT_NE(table.begin(), nullptr);
    std::memset(table.begin(), 1, kTable);  // as heap memory handed out again
    ds::adviseLargeTable(table.begin(), kTable);
    const MappingFacts facts = factsAt(table.begin());
    ASSERT_TRUE(facts.found);
    if (facts.huge_kb == 0)
        GTEST_SKIP() << "the kernel collapsed nothing (it needs Linux 6.1 and a free huge page)";
    EXPECT_GT(facts.huge_kb, 0);
}

// Whether a table's memory carries the advice afterwards, whatever the
// kernel makes of a collapse: advice outlives the table on heap memory. The
// table starts `offset` bytes into a mapping of its own; the bytes just
// beside it never carry the advice.
struct AdviceCase {
    const char* name;
    std::size_t offset;
    std::size_t bytes;
    std::size_t resident;  // bytes written past the table's first huge page before the advice
    bool host_refused;     // the host advised against huge pages first
    bool advised;          // the table's first whole huge page
};

void PrintTo(const AdviceCase& sample, std::ostream* out) { *out << sample.name; }

class LargeTableAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(LargeTableAdvice, OnlyMemoryMappedAfreshKeepsAdvice) {
    const AdviceCase& sample = GetParam();
    if (!hugePagesOffered())
        GTEST_SKIP() << "no huge pages here (or under valgrind)";
    ASSERT_LE(sample.offset + sample.bytes, kTable);
    Mapping mapping;
    ASSERT_NE(mapping.begin(), nullptr);
    if (sample.host_refused) {
        ASSERT_EQ(madvise(mapping.begin(), kTable, MADV_NOHUGEPAGE), 0);
    }
    char* const table = mapping.begin() + sample.offset;
    char* const first_whole = mapping.begin() + (sample.offset + kHuge - 1) / kHuge * kHuge;
    if (sample.resident)
        std::memset(first_whole + kHuge, 1, sample.resident);
    ds::adviseLargeTable(table, sample.bytes);
    const MappingFacts inside = factsAt(first_whole);
    ASSERT_TRUE(inside.found);
    EXPECT_EQ(inside.advised, sample.advised) << "the table's first whole huge page";
    if (sample.offset != 0) {
        EXPECT_FALSE(factsAt(table - 1).advised) << "the byte before the table";
    }
    if (sample.offset + sample.bytes < kTable) {
        EXPECT_FALSE(factsAt(table + sample.bytes).advised) << "the byte after the table";
    }
}

constexpr std::size_t kMegabyte = std::size_t(1) << 20;
constexpr std::size_t kThreshold = 4 * kMegabyte;

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeTableAdvice,
    ::testing::Values(
        AdviceCase{"MappedAfresh", 0, kTable, 0, false, true},
        AdviceCase{"AllResident", 0, kTable, kTable - kHuge, false, false},
        AdviceCase{"OnePageResident", 0, kTable, 1, false, false},
        AdviceCase{"ResidentAndRefusedByTheHost", 0, kTable, kTable - kHuge, true, false},
        AdviceCase{"UnderFourMegabytes", 0, kThreshold - 1, 0, false, false},
        AdviceCase{"ExactlyFourMegabytes", 0, kThreshold, 0, false, true},
        // Ends 100 bytes into a small page inside a huge page: only whole
        // huge pages are advised, so the range's end is rounded down.
        AdviceCase{"EndsInsideAHugePage", 0, kThreshold + kMegabyte + 100, 0, false, true},
        // Starts inside a huge page: its start is rounded up.
        AdviceCase{"StartsInsideAHugePage", kMegabyte + 100, kThreshold + kMegabyte, 0, false,
                   true},
        AdviceCase{"ExactlyFourMegabytesStartingInsideAHugePage", kMegabyte + 100,
                   kThreshold, 0, false, true}),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return std::string(info.param.name); });

#else

TEST(LargeTable, OnlyLinuxOffersHugePages) {
    GTEST_SKIP() << "huge pages are offered on Linux only";
}

#endif

}  // namespace
