// Benchmarks of the library against floors measured in the same run, on
// the same stand-in: absolute times on a shared machine mean little, the
// ratios do. Prints one line per ratio, "NAME ratio=X goal<=Y", and exits
// non-zero when a ratio misses its goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocumentSystem.h"
#include "StandIn.h"

// The floor compares with the registry's own _stricmp (the runtime's on
// Windows, the library's equivalent elsewhere).
#include "DsRegistry.h"
using TALVOR::KELM::Ds::sameFoldedName;

namespace {

namespace ds = TALVOR::KELM::Ds;

// --- transaction log ---------------------------------------------------------

constexpr int kEntries = 100000;
// Entries of about 40 bytes: a 20-byte operation, "------" and a 14-byte argument.
const char kOp[] = "Move-component-part";
const char kArg[] = "Assembly-00001";

std::string composed() { return std::string(kOp) + "------" + kArg; }

void LogAdd(benchmark::State& state) {
    ds::Document doc(nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i)
            doc.addTransactionOp(const_cast<char*>(kOp), const_cast<char*>(kArg));
        state.PauseTiming();
        doc.getAllTransactions();
        state.ResumeTiming();
    }
}

void LogAddFloor(benchmark::State& state) {
    const std::string text = composed();
    std::deque<std::string> log;
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i)
            log.push_back(text);
        state.PauseTiming();
        log.clear();
        state.ResumeTiming();
    }
}

void LogCollect(benchmark::State& state) {
    ds::Document doc(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kEntries; ++i)
            doc.addTransactionOp(const_cast<char*>(kOp), const_cast<char*>(kArg));
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc.getAllTransactions());
    }
}

void LogCollectFloor(benchmark::State& state) {
    const std::string text = composed();
    std::deque<std::string> log;
    std::string all;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kEntries; ++i)
            log.push_back(text);
        std::string().swap(all);
        state.ResumeTiming();
        all.reserve(log.size() * (text.size() + 2));
        for (const std::string& e : log) {
            all += e;
            all += "\r\n";
        }
        log.clear();
        benchmark::DoNotOptimize(all.data());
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

void Rebuild(benchmark::State& state) {
    RebuildWorld w(static_cast<int>(state.range(0)));
    w.prepare();
    w.doc->update(ds::Document::UpdateRebuild);
    for (auto _ : state) {
        state.PauseTiming();
        w.prepare();
        state.ResumeTiming();
        w.doc->update(ds::Document::UpdateRebuild);
    }
}

// The look-ups the rebuild must make (one per old entry, one per listed
// name, one per dropped entry) and a std::map of the new keys.
void RebuildFloor(benchmark::State& state) {
    RebuildWorld w(static_cast<int>(state.range(0)));
    std::map<std::string, std::int32_t> old;
    for (const std::string& n : w.lists[0])
        old.emplace(n, 0);
    int next = 1;
    for (auto _ : state) {
        const std::vector<std::string>& list = w.lists[next];
        std::map<std::string, std::int32_t> fresh;
        for (const auto& entry : old) {
            KsObjBin* bin = nullptr;
            benchmark::DoNotOptimize(OmBinPtr(entry.first.c_str(), &bin));
        }
        for (const std::string& n : list) {
            KsObjBin* bin = nullptr;
            if (OmBinPtr(n.c_str(), &bin))
                fresh.emplace(OmNameGet(bin), bin->modify_count);
        }
        for (const auto& entry : old) {
            if (!fresh.count(entry.first)) {
                KsObjBin* bin = nullptr;
                benchmark::DoNotOptimize(OmBinPtr(entry.first.c_str(), &bin));
            }
        }
        state.PauseTiming();
        old.swap(fresh);
        next ^= 1;
        { std::map<std::string, std::int32_t> discard; discard.swap(fresh); }
        state.ResumeTiming();
    }
}

// --- registry ----------------------------------------------------------------

constexpr int kListed = 1000;

std::string listedName(int i) {
    char name[40];
    std::snprintf(name, sizeof name, "Assembly-Document-%04d", i);
    return name;
}

const char kNew[] = "Assembly-Document-New";

// createDocument and deleteDocument with 1,000 documents listed; the time
// is per operation.
void Registry(benchmark::State& state) {
    StandIn::reset();
    ds::System* sys = ds::System::instance();
    sys->init();
    for (int i = 0; i < kListed; ++i)
        sys->createDocument(listedName(i).c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(sys->createDocument(kNew));
        benchmark::DoNotOptimize(sys->deleteDocument(kNew));
    }
    state.SetItemsProcessed(2 * state.iterations());
    sys->clearDocuments();
    StandIn::reset();
}

void RegistryFloor(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < kListed; ++i)
        names.push_back(listedName(i));
    for (auto _ : state) {
        int equal = 0;
        for (const std::string& n : names)
            equal += sameFoldedName(kNew, n.c_str());
        benchmark::DoNotOptimize(equal);
    }
}

// --- ratios ------------------------------------------------------------------

// Collects the real time per iteration of every run, by name.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("log/add", LogAdd)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("log/add-floor", LogAddFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("log/collect", LogCollect)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("log/collect-floor", LogCollectFloor)->Unit(benchmark::kMillisecond);
    for (int n : {10000, 100000}) {
        benchmark::RegisterBenchmark("rebuild", Rebuild)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("rebuild-floor", RebuildFloor)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("registry", Registry)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("registry-floor", RegistryFloor)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto& t = collector.times;
    struct Ratio {
        const char* name;
        double value;
        double goal;
    };
    const Ratio ratios[] = {
        {"log.addTransactionOp", t["log/add"] / t["log/add-floor"], 1.3},
        {"log.getAllTransactions", t["log/collect"] / t["log/collect-floor"], 1.5},
        {"rebuild.10000", t["rebuild/10000"] / t["rebuild-floor/10000"], 1.5},
        {"rebuild.100000", t["rebuild/100000"] / t["rebuild-floor/100000"], 1.5},
        {"rebuild.growth", t["rebuild/100000"] / t["rebuild/10000"], 12.0},
        // Two registry operations per iteration.
        {"registry.operation", t["registry"] / 2 / t["registry-floor"], 1.5},
    };
    int missed = 0;
    for (const Ratio& r : ratios) {
        std::printf("%s ratio=%.2f goal<=%.1f\n", r.name, r.value, r.goal);
        missed += !(r.value <= r.goal);
    }
    // For reading the growth figure: the floor's own growth from 10,000 to
    // 100,000 entries on this machine (no goal; cache misses dominate it).
    std::printf("rebuild.floor-growth ratio=%.2f (reference, no goal)\n",
                t["rebuild-floor/100000"] / t["rebuild-floor/10000"]);
    return missed ? 1 : 0;
}
