// Benchmarks of the library against floors measured in the same run, on
// the same stand-in: absolute times on a shared machine mean little, the
// ratios do. Prints one line per ratio, "NAME ratio=X goal<=Y" and the
// ratio's spread over the rounds, writes every measurement as JSON (and the
// registry's costs as a table for the plot), and exits non-zero when a
// ratio misses its goal. How the figures are timed: BenchSupport.h.
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocCount.h"
#include "BenchSupport.h"
#include "DocumentSystem.h"
#include "PlatformReplay.h"
#include "RegistryBench.h"
#include "StandIn.h"

namespace {

namespace ds = TALVOR::KELM::Ds;

using namespace bench;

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

// --- results -----------------------------------------------------------------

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

std::vector<Ratio> ratios(bool with_host) {
    auto growth = [](const std::string& large, const std::string& small) {
        return [=](const Figure& f) { return f(large) / f(small); };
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
    };
    for (Ratio& ratio : registryRatios(with_host))
        all.push_back(std::move(ratio));
    // For reading the growth figure: the growth in time and the floor's
    // own (no goals; cache misses dominate them).
    all.push_back({"rebuild.time-growth", growth("rebuild/100000", "rebuild/10000"), 0});
    all.push_back(
        {"rebuild.floor-growth", growth("rebuild-floor/100000", "rebuild-floor/10000"), 0});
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
        if (entry.first.compare(0, 7, "memory/") == 0)
            std::printf("   %-34s %12.1f\n", entry.first.c_str(), s.min(entry.first));
        else
            std::printf("   %-34s %12.1f ns\n", entry.first.c_str(), s.min(entry.first) * 1e9);
    std::fflush(stdout);
}

// Pins the process (and the programs it starts) to the core it runs on,
// so that the figures and their floors share one core's caches; says so
// when the machine does not allow it.
void pinToOneCore() {
    cpu_set_t one;
    CPU_ZERO(&one);
    const int core = sched_getcpu();
    if (core >= 0) {
        CPU_SET(core, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) {
            std::printf("Pinned to core %d.\n", core);
            return;
        }
    }
    std::printf("Not pinned to one core: the machine does not allow it.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Usage: DsBench [--json=FILE] [--table=FILE] [--dshost=PROGRAM]
    pinToOneCore();
    installAllocationCounter();
    if (!replayMatchesLibrary())
        return 1;
    Samples samples;
    measureRegistryMemory(samples);
    measureLog(samples);
    measureRebuild(samples);
    measureRegistry(samples);
    const char* dshost = option(argc, argv, "--dshost");
    if (dshost && !measureHostScript(samples, dshost))
        return 1;
    printMinima(samples);

    const std::vector<Ratio> all = ratios(dshost != nullptr);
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
        if (!writeRegistryTable(path, samples)) {
            std::fprintf(stderr, "DsBench: cannot write %s\n", path);
            failed = 1;
        }
    }
    return missed || failed ? 1 : 0;
}
