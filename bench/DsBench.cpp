// Benchmarks of the library against floors measured in the same run, on
// the same stand-in: absolute times on a shared machine mean little, the
// ratios do. Prints one line per ratio, "NAME ratio=X goal<=Y" and the
// ratio's spread over the rounds, writes every measurement as JSON (and the
// registry's costs as a table for the plot), and exits non-zero when a
// ratio misses its goal.
//
// Timing: std::chrono::steady_clock around each timed part, with Google
// Benchmark's DoNotOptimize and ClobberMemory keeping the measured work from
// being moved or dropped. The program drives the repetitions itself, so
// that every figure and its floor run alternately, round after round, and
// each ratio is formed from the minima over the rounds: load on the machine
// only ever adds time, so the minimum is the figure it disturbs least. The
// same ratio formed from each round's own minima, round by round, gives its
// spread (minimum, median, maximum): a wide spread says the figure is noisy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "DocumentSystem.h"
#include "StandIn.h"

// The floor compares with the registry's own _stricmp (the runtime's on
// Windows, the library's equivalent elsewhere).
#include "DsRegistry.h"
using TALVOR::KELM::Ds::sameFoldedName;

namespace {

namespace ds = TALVOR::KELM::Ds;

// Rounds of every group: each figure and its floor are measured once a round.
constexpr int kRounds = 7;

// --- timing ------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// Sums the timed parts of one measurement.
class Stopwatch {
public:
    void start() {
        benchmark::ClobberMemory();
        begin_ = Clock::now();
    }
    void stop() {
        benchmark::ClobberMemory();
        total_ += Clock::now() - begin_;
    }
    double seconds() const { return std::chrono::duration<double>(total_).count(); }

private:
    Clock::time_point begin_;
    Clock::duration total_{};
};

// Every round's times of each figure, in seconds per unit (an iteration, an
// operation or a document), by name and round.
class Samples {
public:
    void add(const std::string& name, int round, double seconds) {
        std::vector<std::vector<double>>& rounds = samples_[name];
        if (rounds.size() <= static_cast<std::size_t>(round))
            rounds.resize(static_cast<std::size_t>(round) + 1);
        rounds[static_cast<std::size_t>(round)].push_back(seconds);
    }
    // The least time of the figure over every round.
    double min(const std::string& name) const {
        double least = 0;
        bool any = false;
        for (const std::vector<double>& round : samples_.at(name))
            for (double seconds : round)
                if (!any || seconds < least) {
                    least = seconds;
                    any = true;
                }
        return least;
    }
    // The least time of the figure in one round.
    double roundMin(const std::string& name, int round) const {
        const std::vector<double>& times = samples_.at(name).at(static_cast<std::size_t>(round));
        return *std::min_element(times.begin(), times.end());
    }
    const std::map<std::string, std::vector<std::vector<double>>>& all() const { return samples_; }

private:
    std::map<std::string, std::vector<std::vector<double>>> samples_;
};

// --- transaction log ---------------------------------------------------------

constexpr int kEntries = 100000;
// Each round times the adding and its floor this many times, alternately:
// one pass of 100,000 entries takes a few milliseconds, short enough for a
// single slice of another process to double it. The collection and its
// floor alternate as often, now that the floor reuses its text.
constexpr int kLogAddRepetitions = 5;
// Entries of about 40 bytes: a 20-byte operation, "------" and a 14-byte argument.
const char kOp[] = "Move-component-part";
const char kArg[] = "Assembly-00001";

double timeLogAdd(ds::Document& doc) {
    Stopwatch watch;
    watch.start();
    for (int i = 0; i < kEntries; ++i)
        doc.addTransactionOp(const_cast<char*>(kOp), const_cast<char*>(kArg));
    watch.stop();
    doc.getAllTransactions();  // empties the log
    return watch.seconds();
}

// What an entry needs at least: the two texts measured, one allocation of
// the composed entry's final size, the copies into it, and the push.
double timeLogAddFloor(std::deque<std::string>& log) {
    const char* op = kOp;
    const char* arg = kArg;
    // Texts the compiler cannot see, so that it measures them each time as
    // the library must.
    benchmark::DoNotOptimize(op);
    benchmark::DoNotOptimize(arg);
    Stopwatch watch;
    watch.start();
    for (int i = 0; i < kEntries; ++i) {
        const std::size_t op_length = std::strlen(op);
        const std::size_t arg_length = std::strlen(arg);
        std::string entry(op_length + 6 + arg_length, '\0');
        std::memcpy(&entry[0], op, op_length);
        std::memcpy(&entry[op_length], "------", 6);
        std::memcpy(&entry[op_length + 6], arg, arg_length);
        log.push_back(std::move(entry));
    }
    watch.stop();
    log.clear();
    return watch.seconds();
}

double timeLogCollect(ds::Document& doc) {
    for (int i = 0; i < kEntries; ++i)
        doc.addTransactionOp(const_cast<char*>(kOp), const_cast<char*>(kArg));
    Stopwatch watch;
    watch.start();
    benchmark::DoNotOptimize(doc.getAllTransactions());
    watch.stop();
    return watch.seconds();
}

// The collection's floor writes into a text kept from round to round, as
// the library reuses its result's storage: a fresh 4 MB text would be
// mapped anew, or not, as the allocator chooses, and the page faults of a
// new mapping made the floor, and so the ratio, jump between two values.
double timeLogCollectFloor(std::deque<std::string>& log, const std::string& text,
                           std::string& all) {
    for (int i = 0; i < kEntries; ++i)
        log.push_back(text);
    Stopwatch watch;
    watch.start();
    // One walk for the size, as a collection of texts of unknown lengths
    // needs before its one allocation, and one for the copies.
    std::size_t size = 0;
    for (const std::string& e : log)
        size += e.size() + 2;
    all.clear();
    all.reserve(size);
    for (const std::string& e : log) {
        all += e;
        all += "\r\n";
    }
    log.clear();
    benchmark::DoNotOptimize(all.data());
    watch.stop();
    return watch.seconds();
}

void measureLog(Samples& samples) {
    ds::Document doc(nullptr);
    const std::string text = std::string(kOp) + "------" + kArg;
    std::deque<std::string> log;
    std::string collected;
    // One untimed pass of each figure and its floor first: the heap and the
    // collected texts grow to the size the timed passes reuse, so that
    // neither pays for the first page faults.
    timeLogAdd(doc);
    timeLogAddFloor(log);
    timeLogCollect(doc);
    timeLogCollectFloor(log, text, collected);
    for (int round = 0; round < kRounds; ++round) {
        for (int repetition = 0; repetition < kLogAddRepetitions; ++repetition) {
            samples.add("log/add", round, timeLogAdd(doc));
            samples.add("log/add-floor", round, timeLogAddFloor(log));
        }
        for (int repetition = 0; repetition < kLogAddRepetitions; ++repetition) {
            samples.add("log/collect", round, timeLogCollect(doc));
            samples.add("log/collect-floor", round, timeLogCollectFloor(log, text, collected));
        }
    }
}

// --- rebuild -----------------------------------------------------------------

// N referenced bins, all in memory; the lists alternate between two that
// share half their names, so every rebuild keeps half and adds half.
struct RebuildWorld {
    explicit RebuildWorld(int n) {
        StandIn::reset();
        ds::System::instance()->init();
        char name[32];
        for (int i = 0; i < n + n / 2; ++i) {
            std::snprintf(name, sizeof name, "R%07d", i);
            names.emplace_back(name);
            // Held elsewhere, so that dropped bins stay in memory.
            StandIn::mapBin(name)->map_count = 1;
        }
        lists[0].assign(names.begin(), names.begin() + n);
        lists[1].assign(names.begin() + n / 2, names.end());
        doc = std::make_unique<ds::Document>("Bench-Document");
        KgOm = doc->object();
        StandIn::setLister([this](int* count, KsBinName** array) {
            *array = ready;
            *count = static_cast<int>(lists[next].size());
            ready = nullptr;
        });
    }
    ~RebuildWorld() {
        doc.reset();
        StandIn::reset();
    }
    // Makes the application's next answer ahead of time: its cost is the
    // application's, not the library's.
    void prepare() {
        next ^= 1;
        ready = StandIn::allocNames(lists[next]);
    }

    std::vector<std::string> names;
    std::vector<std::string> lists[2];
    std::unique_ptr<ds::Document> doc;
    KsBinName* ready = nullptr;
    int next = 1;
};

double timeRebuild(RebuildWorld& w) {
    w.prepare();
    Stopwatch watch;
    watch.start();
    w.doc->update(ds::Document::UpdateRebuild);
    watch.stop();
    return watch.seconds();
}

// The look-ups a rebuild must make (one per old entry, one per listed name,
// one per dropped entry) and a std::map of the new keys, alternating
// between the two lists as the rebuild does.
class RebuildFloor {
public:
    explicit RebuildFloor(const RebuildWorld& w) : world_(w) {
        for (const std::string& n : w.lists[0])
            old_.emplace(n, 0);
    }
    double time() {
        const std::vector<std::string>& list = world_.lists[next_];
        std::map<std::string, std::int32_t> fresh;
        Stopwatch watch;
        watch.start();
        for (const auto& entry : old_) {
            KsObjBin* bin = nullptr;
            benchmark::DoNotOptimize(OmBinPtr(entry.first.c_str(), &bin));
        }
        for (const std::string& n : list) {
            KsObjBin* bin = nullptr;
            if (OmBinPtr(n.c_str(), &bin))
                fresh.emplace(OmNameGet(bin), bin->modify_count);
        }
        for (const auto& entry : old_) {
            if (!fresh.count(entry.first)) {
                KsObjBin* bin = nullptr;
                benchmark::DoNotOptimize(OmBinPtr(entry.first.c_str(), &bin));
            }
        }
        watch.stop();
        old_.swap(fresh);
        next_ ^= 1;
        return watch.seconds();
    }

private:
    const RebuildWorld& world_;
    std::map<std::string, std::int32_t> old_;
    int next_ = 1;
};

void measureRebuild(Samples& samples) {
    for (int n : {10000, 100000}) {
        RebuildWorld world(n);
        RebuildFloor floor(world);
        timeRebuild(world);  // the first rebuild fills the list
        const std::string suffix = "/" + std::to_string(n);
        for (int round = 0; round < kRounds; ++round) {
            samples.add("rebuild" + suffix, round, timeRebuild(world));
            samples.add("rebuild-floor" + suffix, round, floor.time());
        }
    }
}

// --- registry operation at 1,000 documents -----------------------------------

constexpr int kListed = 1000;
// Create-delete pairs of one measurement.
constexpr int kPairs = 1000;

std::string assemblyName(int i) {
    char name[40];
    std::snprintf(name, sizeof name, "Assembly-Document-%04d", i);
    return name;
}

const char kNew[] = "Assembly-Document-New";

// createDocument and deleteDocument with 1,000 documents listed, against one
// case-folded comparison with each listed name; per operation.
void measureRegistryOperation(Samples& samples) {
    StandIn::reset();
    ds::System* sys = ds::System::instance();
    sys->init();
    std::vector<std::string> names;
    for (int i = 0; i < kListed; ++i) {
        names.push_back(assemblyName(i));
        sys->createDocument(names.back().c_str());
    }
    for (int round = 0; round < kRounds; ++round) {
        Stopwatch op;
        op.start();
        for (int i = 0; i < kPairs; ++i) {
            benchmark::DoNotOptimize(sys->createDocument(kNew));
            benchmark::DoNotOptimize(sys->deleteDocument(kNew));
        }
        op.stop();
        samples.add("registry", round, op.seconds() / (2 * kPairs));

        Stopwatch floor;
        floor.start();
        for (int i = 0; i < kPairs; ++i) {
            int equal = 0;
            for (const std::string& n : names)
                equal += sameFoldedName(kNew, n.c_str());
            benchmark::DoNotOptimize(equal);
        }
        floor.stop();
        samples.add("registry-floor", round, floor.seconds() / kPairs);
    }
    sys->clearDocuments();
    StandIn::reset();
}

// --- registry growth ---------------------------------------------------------

const int kSizes[] = {10, 100, 1000, 10000, 100000};
// The sizes the growth ratios compare.
constexpr int kSmall = 100;
constexpr int kLarge = 100000;
// A batch changes a tenth of the listed documents, at most this many; a
// batch of look-ups covers this many of them, or all.
constexpr int kMaxBatch = 1000;
// Operations of one measurement at least: small sizes repeat their batch.
constexpr int kMinOperations = 10000;

// Names of one length for every role, so that hashing and comparing them
// cost the same everywhere.
std::string documentName(const char* role, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s-%06d", role, i);
    return name;
}

// The registry operations measured, in the order of a round, which ends by
// clearing the registry.
struct Operation {
    const char* key;    // figure and JSON name
    const char* label;  // the plot's legend
};
const Operation kOperations[] = {
    {"createDocument", "createDocument"}, {"document-hit", "document (hit)"},
    {"document-miss", "document (miss)"}, {"renameDocument", "renameDocument"},
    {"deleteDocument", "deleteDocument"}, {"clearDocuments", "clearDocuments (per document)"},
};
constexpr char kFloorKey[] = "floor";
constexpr char kFloorLabel[] = "floor: std::unordered_map look-up";

std::string growthFigure(const std::string& key, int n) {
    return "registry/" + key + "/" + std::to_string(n);
}

// A registry holding N listed documents, with the names each operation
// uses; every measurement leaves it holding the same N names, except the
// clearing, which ends the world's round.
class RegistryWorld {
public:
    explicit RegistryWorld(int n) : sys_(ds::System::instance()) {
        for (int i = 0; i < n; ++i)
            listed_.push_back(documentName("Listed", i));
        // The documents a batch works on: distinct, spread over the list.
        batch_ = std::min(std::max(n / 10, 1), kMaxBatch);
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::mt19937 random(20240613u + static_cast<unsigned>(n));
        std::shuffle(order.begin(), order.end(), random);
        for (int i = 0; i < batch_; ++i) {
            const int index = order[static_cast<std::size_t>(i)];
            targets_.push_back(listed_[static_cast<std::size_t>(index)]);
            renamed_.push_back(documentName("Rename", index));
            created_.push_back(documentName("Create", i));
        }
        // Look-ups cover every listed document, or a thousand spread over them.
        for (std::size_t i = 0; i < std::min<std::size_t>(order.size(), kMaxBatch); ++i) {
            const int index = order[i];
            looked_up_.push_back(listed_[static_cast<std::size_t>(index)]);
            absent_.push_back(documentName("Absent", index));
        }
        for (const std::string& name : listed_)
            floorTable_.emplace(name, nullptr);
    }

    // Lists the N documents afresh; untimed.
    void fill() {
        StandIn::reset();
        sys_->init();
        for (const std::string& name : listed_)
            sys_->createDocument(name.c_str());
    }

    // Each of these measures one operation and returns seconds per operation.
    double timeCreate() {
        return timeBatches([&] { createAll(created_); }, [&] { deleteAll(created_); });
    }
    double timeHit() { return timeLookups(looked_up_); }
    double timeMiss() { return timeLookups(absent_); }
    double timeRename() {
        return timeBatches([&] { renameAll(targets_, renamed_); },
                           [&] { renameAll(renamed_, targets_); });
    }
    double timeDelete() {
        return timeBatches([&] { deleteAll(targets_); }, [&] { createAll(targets_); });
    }
    // Clears the N documents, per document; small sizes list and clear
    // them again until enough documents were cleared.
    double timeClear() {
        Stopwatch watch;
        long cleared = 0;
        for (;;) {
            watch.start();
            benchmark::DoNotOptimize(sys_->clearDocuments());
            watch.stop();
            cleared += static_cast<long>(listed_.size());
            if (cleared >= kMinOperations)
                break;
            fill();
        }
        StandIn::reset();
        return watch.seconds() / static_cast<double>(cleared);
    }
    // A plain hash-map look-up of the same names in a table of N entries.
    double timeFloor() const {
        return timeLookupPasses(looked_up_, [&](const std::string& name) {
            benchmark::DoNotOptimize(floorTable_.find(name));
        });
    }

private:
    // Times `operate` (a batch) and runs `restore` after it, untimed, until
    // enough operations were timed.
    double timeBatches(const std::function<void()>& operate, const std::function<void()>& restore) {
        Stopwatch watch;
        long operations = 0;
        while (operations < kMinOperations) {
            watch.start();
            operate();
            watch.stop();
            restore();
            operations += batch_;
        }
        return watch.seconds() / static_cast<double>(operations);
    }
    double timeLookups(const std::vector<std::string>& names) const {
        return timeLookupPasses(names, [&](const std::string& name) {
            benchmark::DoNotOptimize(sys_->document(name.c_str()));
        });
    }
    // Times `lookUp` over the names, pass after pass in one timed stretch
    // (a look-up changes nothing to restore), until enough were made.
    template <class LookUp>
    static double timeLookupPasses(const std::vector<std::string>& names, LookUp lookUp) {
        long lookups = 0;
        Stopwatch watch;
        watch.start();
        while (lookups < kMinOperations) {
            for (const std::string& name : names)
                lookUp(name);
            lookups += static_cast<long>(names.size());
        }
        watch.stop();
        return watch.seconds() / static_cast<double>(lookups);
    }
    void createAll(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(sys_->createDocument(name.c_str()));
    }
    void deleteAll(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(sys_->deleteDocument(name.c_str()));
    }
    void renameAll(const std::vector<std::string>& from, const std::vector<std::string>& to) {
        for (std::size_t i = 0; i < from.size(); ++i)
            benchmark::DoNotOptimize(sys_->renameDocument(from[i].c_str(), to[i].c_str()));
    }

    ds::System* sys_;
    std::vector<std::string> listed_;
    int batch_;
    std::vector<std::string> targets_, renamed_, created_;
    std::vector<std::string> looked_up_, absent_;
    std::unordered_map<std::string, void*> floorTable_;
};

// Each round visits every size and measures every operation there once,
// the floor between them, so that all of them share the machine's load.
void measureRegistryGrowth(Samples& samples) {
    std::vector<std::unique_ptr<RegistryWorld>> worlds;
    for (int n : kSizes)
        worlds.push_back(std::make_unique<RegistryWorld>(n));
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t s = 0; s < worlds.size(); ++s) {
            RegistryWorld& w = *worlds[s];
            auto add = [&](const char* key, double seconds) {
                samples.add(growthFigure(key, kSizes[s]), round, seconds);
            };
            w.fill();
            // A batch of each kind first, so that the tables have grown to
            // the size the measured batches reach.
            w.timeCreate();
            w.timeDelete();
            add(kFloorKey, w.timeFloor());
            add("createDocument", w.timeCreate());
            add("document-hit", w.timeHit());
            add(kFloorKey, w.timeFloor());
            add("document-miss", w.timeMiss());
            add("renameDocument", w.timeRename());
            add(kFloorKey, w.timeFloor());
            add("deleteDocument", w.timeDelete());
            add("clearDocuments", w.timeClear());
        }
    }
}

// --- results -----------------------------------------------------------------

// A figure's time by name: its minimum over all rounds, or within one round.
using Figure = std::function<double(const std::string&)>;

struct Ratio {
    std::string name;
    std::function<double(const Figure&)> formula;
    double goal;  // 0: reference only
};

// A ratio's value from the minima over all rounds, and its spread: the
// same formula on each round's own minima.
struct Evaluated {
    double value;
    double least, median, most;
};

Evaluated evaluate(const Ratio& ratio, const Samples& s) {
    Evaluated result{};
    result.value = ratio.formula([&](const std::string& name) { return s.min(name); });
    std::vector<double> per_round;
    for (int round = 0; round < kRounds; ++round)
        per_round.push_back(
            ratio.formula([&](const std::string& name) { return s.roundMin(name, round); }));
    std::sort(per_round.begin(), per_round.end());
    result.least = per_round.front();
    result.median = per_round[per_round.size() / 2];
    result.most = per_round.back();
    return result;
}

// "registry.OPERATION" and the suffix; clearing is "registry.clear".
std::string growthName(const char* key, const char* suffix) {
    const bool clear = std::strcmp(key, "clearDocuments") == 0;
    return std::string("registry.") + (clear ? "clear" : key) + suffix;
}

// FIGURE over FLOOR.
Ratio over(const std::string& name, const std::string& figure, const std::string& floor,
           double goal) {
    return {name, [=](const Figure& f) { return f(figure) / f(floor); }, goal};
}

std::vector<Ratio> ratios() {
    // A figure's growth from the small size to the large one, over the
    // growth of its floor between the same sizes in the same run: the
    // floor's growth is what the machine's caches add, whatever the
    // library does.
    auto growth = [](const std::string& large, const std::string& small) {
        return [=](const Figure& f) { return f(large) / f(small); };
    };
    auto growthOverFloor = [](const std::string& large, const std::string& small,
                              const std::string& floor_large, const std::string& floor_small) {
        return [=](const Figure& f) {
            return (f(large) / f(small)) / (f(floor_large) / f(floor_small));
        };
    };
    std::vector<Ratio> all = {
        over("log.addTransactionOp", "log/add", "log/add-floor", 1.3),
        over("log.getAllTransactions", "log/collect", "log/collect-floor", 1.5),
        over("rebuild.10000", "rebuild/10000", "rebuild-floor/10000", 1.5),
        over("rebuild.100000", "rebuild/100000", "rebuild-floor/100000", 1.5),
        {"rebuild.growth",
         growthOverFloor("rebuild/100000", "rebuild/10000", "rebuild-floor/100000",
                         "rebuild-floor/10000"),
         1.5},
        over("registry.operation", "registry", "registry-floor", 1.5),
    };
    // The registry's operations from 100 to 100,000 documents, each over
    // plain hash-map look-ups at the same sizes.
    const std::string floor_large = growthFigure(kFloorKey, kLarge);
    const std::string floor_small = growthFigure(kFloorKey, kSmall);
    for (const Operation& op : kOperations)
        all.push_back({growthName(op.key, ".growth"),
                       growthOverFloor(growthFigure(op.key, kLarge), growthFigure(op.key, kSmall),
                                       floor_large, floor_small),
                       2.0});
    // For reading the growth figures: each growth in time and the floors'
    // own (no goals; cache misses dominate them).
    all.push_back({"rebuild.time-growth", growth("rebuild/100000", "rebuild/10000"), 0});
    all.push_back(
        {"rebuild.floor-growth", growth("rebuild-floor/100000", "rebuild-floor/10000"), 0});
    for (const Operation& op : kOperations)
        all.push_back({growthName(op.key, ".time-growth"),
                       growth(growthFigure(op.key, kLarge), growthFigure(op.key, kSmall)), 0});
    all.push_back({"registry.floor.time-growth", growth(floor_large, floor_small), 0});
    return all;
}

// Prints the ratios with their spread; returns how many missed their goal.
int report(const std::vector<Ratio>& all, const std::vector<Evaluated>& values) {
    int missed = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Ratio& r = all[i];
        const Evaluated& v = values[i];
        char goal[48];
        if (r.goal > 0)
            std::snprintf(goal, sizeof goal, "goal<=%.1f", r.goal);
        else
            std::snprintf(goal, sizeof goal, "(reference, no goal)");
        std::printf("%-34s ratio=%6.2f %-20s rounds: min %.2f median %.2f max %.2f\n",
                    r.name.c_str(), v.value, goal, v.least, v.median, v.most);
        if (r.goal > 0)
            missed += !(v.value <= r.goal);
    }
    return missed;
}

// Every figure's samples (round by round) and minimum in nanoseconds, and
// the ratios with their spread.
bool writeJson(const char* path, const Samples& s, const std::vector<Ratio>& all,
               const std::vector<Evaluated>& values) {
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out, "{\n  \"rounds\": %d,\n  \"unit\": \"ns\",\n  \"figures\": {", kRounds);
    const char* separator = "\n";
    for (const auto& entry : s.all()) {
        std::fprintf(out, "%s    \"%s\": {\"min\": %.3f, \"samples\": [", separator,
                     entry.first.c_str(), s.min(entry.first) * 1e9);
        for (std::size_t round = 0; round < entry.second.size(); ++round) {
            std::fprintf(out, "%s[", round ? ", " : "");
            for (std::size_t i = 0; i < entry.second[round].size(); ++i)
                std::fprintf(out, "%s%.3f", i ? ", " : "", entry.second[round][i] * 1e9);
            std::fprintf(out, "]");
        }
        std::fprintf(out, "]}");
        separator = ",\n";
    }
    std::fprintf(out, "\n  },\n  \"ratios\": [");
    separator = "\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Ratio& r = all[i];
        const Evaluated& v = values[i];
        std::fprintf(out,
                     "%s    {\"name\": \"%s\", \"ratio\": %.4f, \"rounds\": {\"min\": %.4f, "
                     "\"median\": %.4f, \"max\": %.4f}, \"goal\": ",
                     separator, r.name.c_str(), v.value, v.least, v.median, v.most);
        if (r.goal > 0)
            std::fprintf(out, "%.1f}", r.goal);
        else
            std::fprintf(out, "null}");
        separator = ",\n";
    }
    std::fprintf(out, "\n  ]\n}\n");
    return std::fclose(out) == 0;
}

// The registry's minima for the plot: a header line of labels, then one
// line per size, "N cost..." in nanoseconds per operation, the floor last.
bool writeGrowthTable(const char* path, const Samples& s) {
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out, "documents");
    for (const Operation& op : kOperations)
        std::fprintf(out, "\t\"%s\"", op.label);
    std::fprintf(out, "\t\"%s\"\n", kFloorLabel);
    for (int n : kSizes) {
        std::fprintf(out, "%d", n);
        for (const Operation& op : kOperations)
            std::fprintf(out, "\t%.3f", s.min(growthFigure(op.key, n)) * 1e9);
        std::fprintf(out, "\t%.3f\n", s.min(growthFigure(kFloorKey, n)) * 1e9);
    }
    return std::fclose(out) == 0;
}

// The value of "--NAME=VALUE" among the arguments, or null.
const char* option(int argc, char** argv, const char* name) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return argv[i] + length + 1;
    }
    return nullptr;
}

// Prints every figure's minimum over the rounds.
void printMinima(const Samples& s) {
    std::printf("Minima over %d rounds, per iteration or operation:\n", kRounds);
    for (const auto& entry : s.all())
        std::printf("   %-34s %12.1f ns\n", entry.first.c_str(), s.min(entry.first) * 1e9);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Usage: DsBench [--json=FILE] [--table=FILE]
    Samples samples;
    measureLog(samples);
    measureRebuild(samples);
    measureRegistryOperation(samples);
    measureRegistryGrowth(samples);
    printMinima(samples);

    const std::vector<Ratio> all = ratios();
    std::vector<Evaluated> values;
    for (const Ratio& ratio : all)
        values.push_back(evaluate(ratio, samples));
    const int missed = report(all, values);
    int failed = 0;
    if (const char* path = option(argc, argv, "--json")) {
        if (!writeJson(path, samples, all, values)) {
            std::fprintf(stderr, "DsBench: cannot write %s\n", path);
            failed = 1;
        }
    }
    if (const char* path = option(argc, argv, "--table")) {
        if (!writeGrowthTable(path, samples)) {
            std::fprintf(stderr, "DsBench: cannot write %s\n", path);
            failed = 1;
        }
    }
    return missed || failed ? 1 : 0;
}
