// Look-ups in the registry of the DLL that ships, against std::unordered_map of the folded names.
//
//   DllLookupBench [DOCUMENTS...]       default: 100000 500000
//
// Built by the same compiler as the DLL (preset win32-bench) and run under
// Wine. For each size it lists that many documents on the stand-in, named
// 6 to 24 bytes in mixed case, and times System::document on hits (a
// listed name in another case) and misses (a name no document has),
// against a std::unordered_map keyed by the folded names and looked up
// through a view of the query with the library's folding hash. Figures and
// floors alternate, round after round; each ratio is formed from minima.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

using Floor = std::unordered_map<std::string, void*, bench::FoldedHash, bench::FoldedEqual>;

int run(std::size_t documents) {
    std::mt19937 random(12345);
    ds::System* system = ds::System::instance();
    std::vector<std::string> names;
    names.reserve(documents);
    Floor floor;
    floor.reserve(documents);
    for (std::size_t i = 0; i < documents; ++i) {
        names.push_back(nameFor(i, random));
        if (!system->createDocument(names.back().c_str())) {
            std::fprintf(stderr, "DllLookupBench: createDocument(%s) failed at %zu\n",
                         names.back().c_str(), i);
            return 1;
        }
    }
    // Filled apart from the documents, so that its nodes lie together as
    // they would in a program that only keeps the map.
    for (const std::string& name : names)
        floor.emplace(folded(name), nullptr);
    std::vector<std::string> hits;
    std::vector<std::string> misses;
    for (std::size_t i = 0; i < kQueries; ++i) {
        hits.push_back(otherCase(names[random() % names.size()]));
        misses.push_back(nameFor(documents + random() % (4 * documents), random));
    }
    const auto library = [system](const char* name) { return system->document(name) != nullptr; };
    const auto floored = [&floor](const char* name) {
        return floor.find(std::string_view(name)) != floor.end();
    };
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    std::size_t found = 0;
    for (int round = 0; round < kRounds; ++round) {
        best[0] = std::min(best[0], timed(hits, library, found));
        best[1] = std::min(best[1], timed(hits, floored, found));
        best[2] = std::min(best[2], timed(misses, library, found));
        best[3] = std::min(best[3], timed(misses, floored, found));
    }
    std::printf("%zu documents: hit %.1f ns (std::unordered_map %.1f ns, ratio %.2f), "
                "miss %.1f ns (%.1f ns, ratio %.2f)\n",
                documents, best[0] * 1e9, best[1] * 1e9, best[0] / best[1], best[2] * 1e9,
                best[3] * 1e9, best[2] / best[3]);
    system->clearDocuments();
    // Every hit is found twice a round (the library and the floor), no miss.
    if (found != std::size_t(2 * kRounds) * kQueries) {
        std::fprintf(stderr, "DllLookupBench: %zu names found, %zu expected\n", found,
                     std::size_t(2 * kRounds) * kQueries);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
