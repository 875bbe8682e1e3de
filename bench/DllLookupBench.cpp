// Look-ups in the registry of the DLL that ships, against Boost's flat map and std::unordered_map.
//
//   DllLookupBench [DOCUMENTS...]       default: 100000 500000
//
// Built by the same compiler as the DLL (preset win32-bench) and run under
// Wine. For each size it lists that many documents on the stand-in, named
// 6 to 24 bytes in mixed case, and times System::document on hits (a
// listed name in another case) and misses (a name no document has),
// against boost::unordered_flat_map and std::unordered_map keyed by the
// folded names and looked up through a view of the query with the
// library's folding hash. Figures and floors alternate, round after round;
// each ratio is formed from minima. It also counts the library's heap
// memory a document while they are listed, through the library's test
// allocation hook (the preset builds it in; a look-up allocates nothing,
// so the hook's routing of operator new is never on the timed path).
// Exits non-zero when a goal is missed: hit at most 1.0 and miss at most
// 1.1 times Boost's map, both at most 0.6 times the standard one, and at
// most 400 bytes a document at 500,000.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "AllocCount.h"
#include "DocumentSystem.h"
#include "FoldedKeys.h"

namespace {

namespace ds = TALVOR::KELM::Ds;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr std::size_t kQueries = 200000;

// A name of 6 to 24 bytes in mixed case, unique by its number.
std::string nameFor(std::size_t number, std::mt19937& random) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = std::to_string(number) + "-";
    const std::size_t length = 6 + random() % 19;
    while (name.size() < length)
        name += letters[random() % 52];
    name.resize(std::max<std::size_t>(length, name.size()));
    return name;
}

std::string otherCase(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// Seconds per query of `find` over `queries`; `found` keeps the work.
template <class Find>
double timed(const std::vector<std::string>& queries, Find find, std::size_t& found) {
    const Clock::time_point begin = Clock::now();
    for (const std::string& query : queries)
        found += find(query.c_str()) ? 1 : 0;
    return std::chrono::duration<double>(Clock::now() - begin).count() /
           static_cast<double>(queries.size());
}

using BoostFloor =
    boost::unordered_flat_map<std::string, void*, bench::FoldedHash, bench::FoldedEqual>;
using StdFloor = std::unordered_map<std::string, void*, bench::FoldedHash, bench::FoldedEqual>;

// Memory has its goal at this size (other sizes print it for reading).
constexpr std::size_t kMemoryGoalSize = 500000;
constexpr double kBytesPerDocument = 400;
constexpr double kHitOverBoost = 1.0;
constexpr double kMissOverBoost = 1.1;
constexpr double kOverStd = 0.6;

// Whether `ratio` meets `goal`; prints the line either way.
bool meets(const char* name, std::size_t documents, double ratio, double goal) {
    const bool met = ratio <= goal;
    std::printf("dll.%s.%zu ratio=%.2f goal<=%.2f%s\n", name, documents, ratio, goal,
                met ? "" : "  MISSED");
    return met;
}

int run(std::size_t documents) {
    std::mt19937 random(12345);
    ds::System* system = ds::System::instance();
    std::vector<std::string> names;
    names.reserve(documents);
    BoostFloor boost_floor;
    boost_floor.reserve(documents);
    StdFloor std_floor;
    std_floor.reserve(documents);
    for (std::size_t i = 0; i < documents; ++i)
        names.push_back(nameFor(i, random));
    const long long bytes_before = bench::heapUse().bytes;
    bench::countAllocations(true);
    for (std::size_t i = 0; i < documents; ++i) {
        if (!system->createDocument(names[i].c_str())) {
            std::fprintf(stderr, "DllLookupBench: createDocument(%s) failed at %zu\n",
                         names[i].c_str(), i);
            return 1;
        }
    }
    bench::countAllocations(false);
    const double bytes_per_document =
        static_cast<double>(bench::heapUse().bytes - bytes_before) / static_cast<double>(documents);
    // Filled apart from the documents, so that its nodes lie together as
    // they would in a program that only keeps the map.
    for (const std::string& name : names)
        boost_floor.emplace(folded(name), nullptr);
    for (const std::string& name : names)
        std_floor.emplace(folded(name), nullptr);
    std::vector<std::string> hits;
    std::vector<std::string> misses;
    for (std::size_t i = 0; i < kQueries; ++i) {
        hits.push_back(otherCase(names[random() % names.size()]));
        misses.push_back(nameFor(documents + random() % (4 * documents), random));
    }
    const auto library = [system](const char* name) { return system->document(name) != nullptr; };
    const auto boosted = [&boost_floor](const char* name) {
        return boost_floor.find(std::string_view(name)) != boost_floor.end();
    };
    const auto chained = [&std_floor](const char* name) {
        return std_floor.find(std::string_view(name)) != std_floor.end();
    };
    // Per query, the least over the rounds: library, Boost's, standard;
    // hits, then misses. The order turns each round.
    double hit[3] = {1e9, 1e9, 1e9};
    double miss[3] = {1e9, 1e9, 1e9};
    std::size_t found = 0;
    for (int round = 0; round < kRounds; ++round) {
        const bool reversed = round % 2 == 1;
        for (int step = 0; step < 3; ++step) {
            const int which = reversed ? 2 - step : step;
            const auto time = [&](const std::vector<std::string>& queries) {
                return which == 0   ? timed(queries, library, found)
                       : which == 1 ? timed(queries, boosted, found)
                                    : timed(queries, chained, found);
            };
            hit[which] = std::min(hit[which], time(hits));
            miss[which] = std::min(miss[which], time(misses));
        }
    }
    std::printf(
        "%zu documents: hit %.1f ns (boost::unordered_flat_map %.1f, std::unordered_map "
        "%.1f), miss %.1f ns (%.1f, %.1f)\n",
        documents, hit[0] * 1e9, hit[1] * 1e9, hit[2] * 1e9, miss[0] * 1e9, miss[1] * 1e9,
        miss[2] * 1e9);
    bool met = meets("hit-over-boost", documents, hit[0] / hit[1], kHitOverBoost);
    met &= meets("miss-over-boost", documents, miss[0] / miss[1], kMissOverBoost);
    met &= meets("hit-over-std", documents, hit[0] / hit[2], kOverStd);
    met &= meets("miss-over-std", documents, miss[0] / miss[2], kOverStd);
    if (documents == kMemoryGoalSize) {
        std::printf("dll.bytes-per-document.%zu %.1f goal<=%.0f%s\n", documents, bytes_per_document,
                    kBytesPerDocument, bytes_per_document <= kBytesPerDocument ? "" : "  MISSED");
        met &= bytes_per_document <= kBytesPerDocument;
    } else {
        std::printf("dll.bytes-per-document.%zu %.1f (for reading)\n", documents,
                    bytes_per_document);
    }
    system->clearDocuments();
    // Every hit is found three times a round (the library and two floors),
    // no miss.
    if (found != std::size_t(3 * kRounds) * kQueries) {
        std::fprintf(stderr, "DllLookupBench: %zu names found, %zu expected\n", found,
                     std::size_t(3 * kRounds) * kQueries);
        return 1;
    }
    return met ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    bench::installAllocationCounter();
    ds::System::instance()->init();
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<std::size_t>(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {100000, 500000};
    int status = 0;
    for (std::size_t documents : sizes)
        status |= run(documents);
    ds::System::instance()->exit();
    return status;
}
