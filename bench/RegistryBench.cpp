// The registry's benchmarks against flat and chained hash maps with the same hash.
#include "RegistryBench.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <tuple>
#include <utility>

#include "AllocCount.h"
#include "DocumentSystem.h"
#include "DsNameIndex.h"
#include "FoldedFloors.h"
#include "PlatformReplay.h"
#include "StandIn.h"

namespace bench {

namespace {

namespace ds = TALVOR::KELM::Ds;

const int kSizes[] = {100, 10000, 100000, 1000000};
// Growth is measured from this size: from 100 documents, where every
// table is in the first-level cache, the growth of a figure faster than its
// floor there says more about the small size than about growth. The growth
// from 100 is printed too, for reading.
constexpr int kGrowthBase = 10000;
constexpr int kSmall = 100;
constexpr int kLarge = 1000000;
// The sizes whose changes' own shares have goals (look-ups have goals at
// every size).
const int kChangeGoalSizes[] = {100000, 1000000};
// A look-up's goals over the floor: a hit no slower than the faster flat
// map, a miss within a tenth of it.
constexpr double kHitGoal = 1.0;
constexpr double kMissGoal = 1.1;
// Names drawn at random from the whole registry for one measurement.
constexpr int kLookups = 100000;
// A batch creates, renames or deletes a tenth of the listed documents, at
// most this many; small sizes repeat their batch to this many operations.
constexpr int kMaxBatch = 1000;
constexpr int kMinOperations = 10000;
// Batches take their names from this many sets in turn, where the registry
// has enough documents for them to be apart, so that a batch works on names
// no batch has touched for a while: a user creates, renames and deletes
// documents of many names, not the same thousand again and again, whose
// memory would stay in the cache.
constexpr int kNameSets = 8;
// A walk after deletions runs with every this-many-th document deleted.
constexpr int kWalkHoleEvery = 16;

// Names of 12 bytes, "Doc-00000042", so that hashing and comparing them
// cost the same at every size.
using NameText = std::array<char, 16>;

NameText nameOf(const char* role, int i) {
    NameText name{};
    std::snprintf(name.data(), name.size(), "%s-%08d", role, i);
    return name;
}

// A 12-byte name that sorts just after the listed "Doc-" names of the
// run of ten holding `i`, and is none of them.
NameText nameBeside(int i, char letter) {
    NameText name{};
    std::snprintf(name.data(), name.size(), "Doc-%07d%c", i / 10, letter);
    return name;
}

std::string figure(const std::string& key, int n) {
    return "registry/" + key + "/" + std::to_string(n);
}

// --- the floors ---------------------------------------------------------------

// What a performance engineer would write instead with the same hash: a
// flat hash map of the folded names looked up through a view of the query,
// Abseil's and Boost's (the floor of the goals is the faster of the two in
// each round), and the standard library's chained one (for reading, no goal).
class Floors {
public:
    template <class Text>
    void fill(const std::vector<Text>& names) {
        fillOne(absl_, names);
        fillOne(boost_, names);
        fillOne(chained_, names);
    }
    FoldedFloor<AbslFloorMap>& absl() { return absl_; }
    FoldedFloor<BoostFloorMap>& boost() { return boost_; }
    FoldedFloor<StdFloorMap>& chained() { return chained_; }

private:
    template <class Floor, class Text>
    static void fillOne(Floor& floor, const std::vector<Text>& names) {
        floor.clear();
        floor.reserve(names.size());
        for (const Text& name : names)
            floor.insert(name.data());
    }

    FoldedFloor<AbslFloorMap> absl_;
    FoldedFloor<BoostFloorMap> boost_;
    FoldedFloor<StdFloorMap> chained_;
};

// The flat floors' figures, measured as "absl-KEY" and "boost-KEY", and the
// floor of the goals, "floor-KEY", the faster of the two in each round.
const char* const kFlatFloorKeys[] = {"hit",    "miss",       "insert",     "erase",
                                      "rename", "varied-hit", "varied-miss"};

// Seconds per look-up of each of `names`.
template <class Text, class LookUp>
double timeLookups(const std::vector<Text>& names, LookUp lookUp) {
    Stopwatch watch;
    watch.start();
    for (const Text& name : names)
        lookUp(name);
    watch.stop();
    return watch.seconds() / static_cast<double>(names.size());
}

// Seconds per find of each of `names` in `floor`.
template <class Floor, class Text>
double timeFloorFinds(Floor& floor, const std::vector<Text>& names) {
    return timeLookups(
        names, [&](const Text& name) { benchmark::DoNotOptimize(floor.find(name.data())); });
}

// Runs `group`'s timings of `world` in order, or in the reverse order when
// `reversed`, and passes each figure with its key to `add`.
template <class World, class Add>
void timeInOrder(World& world,
                 std::initializer_list<std::pair<std::string, double (World::*)()>> group,
                 bool reversed, Add add) {
    std::vector<std::pair<std::string, double (World::*)()>> order(group);
    if (reversed)
        std::reverse(order.begin(), order.end());
    for (const auto& [key, time] : order)
        add(key.c_str(), (world.*time)());
}

// A world's hits, then its misses, each beside the floors' look-ups of the
// same names: "absl-", "boost-" and `names` before the kind name the flat
// maps' figures and the library's, `names` + "chained-" the chained map's.
template <class World, class Add>
void timeLookupsInOrder(World& world, const std::string& names, bool reversed, Add add) {
    timeInOrder(world,
                {{"absl-" + names + "hit", &World::timeAbslHit},
                 {names + "hit", &World::timeHit},
                 {"boost-" + names + "hit", &World::timeBoostHit},
                 {names + "chained-hit", &World::timeChainedHit}},
                reversed, add);
    timeInOrder(world,
                {{"absl-" + names + "miss", &World::timeAbslMiss},
                 {names + "miss", &World::timeMiss},
                 {"boost-" + names + "miss", &World::timeBoostMiss},
                 {names + "chained-miss", &World::timeChainedMiss}},
                reversed, add);
}

// --- a registry of N documents ---------------------------------------------------

class RegistryWorld {
public:
    explicit RegistryWorld(int n) : system_(ds::System::instance()), n_(n) {
        std::mt19937 random(20261230u + static_cast<unsigned>(n));
        for (int i = 0; i < n; ++i)
            listed_.push_back(nameOf("Doc", i));
        std::uniform_int_distribution<int> any(0, n - 1);
        for (int i = 0; i < kLookups; ++i) {
            hits_.push_back(listed_[static_cast<std::size_t>(any(random))]);
            misses_.push_back(nameOf("Abs", any(random)));
        }
        batch_ = std::min(std::max(n / 10, 1), kMaxBatch);
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), random);
        // The names a batch creates or renames to sit beside its targets
        // among the listed ones, so that the stand-in's tables, ordered by
        // name, are reached as far apart for them as for the targets: the
        // platform's calls cost alike in the library's run and in the
        // replay, which works on such names. One target a run of ten.
        const int sets = std::max(1, std::min(kNameSets, (n / 10) / batch_));
        target_sets_.resize(static_cast<std::size_t>(sets));
        created_sets_.resize(static_cast<std::size_t>(sets));
        renamed_sets_.resize(static_cast<std::size_t>(sets));
        standing_sets_.resize(static_cast<std::size_t>(sets));
        standing_bins_.resize(static_cast<std::size_t>(sets));
        std::vector<bool> taken(static_cast<std::size_t>(n / 10 + 1), false);
        std::size_t chosen = 0;
        for (std::size_t i = 0;
             i < order.size() && chosen < static_cast<std::size_t>(sets * batch_); ++i) {
            const int index = order[i];
            if (taken[static_cast<std::size_t>(index / 10)])
                continue;
            taken[static_cast<std::size_t>(index / 10)] = true;
            const std::size_t set = chosen++ / static_cast<std::size_t>(batch_);
            target_sets_[set].push_back(listed_[static_cast<std::size_t>(index)]);
            created_sets_[set].push_back(nameBeside(index, 'x'));
            renamed_sets_[set].push_back(nameBeside(index, 'y'));
            standing_sets_[set].push_back(nameBeside(index, 'z'));
        }
        floor_.fill(listed_);
    }

    int size() const { return n_; }
    int batch() const { return batch_; }

    // Lists the N documents afresh; untimed. The stand-in plays a lean
    // object manager, so that a change's time is mostly the library's.
    void fill() {
        StandIn::reset();
        StandIn::setLean(true);
        forgetStanding();
        system_->init();
        for (const NameText& name : listed_)
            system_->createDocument(name.data());
    }
    void clear() {
        system_->clearDocuments();
        StandIn::reset();
        forgetStanding();
    }

    double timeHit() {
        return timeLookups(hits_, [&](const NameText& name) {
            benchmark::DoNotOptimize(system_->document(name.data()));
        });
    }
    double timeMiss() {
        return timeLookups(misses_, [&](const NameText& name) {
            benchmark::DoNotOptimize(system_->document(name.data()));
        });
    }
    double timeAbslHit() { return timeFloorFinds(floor_.absl(), hits_); }
    double timeAbslMiss() { return timeFloorFinds(floor_.absl(), misses_); }
    double timeBoostHit() { return timeFloorFinds(floor_.boost(), hits_); }
    double timeBoostMiss() { return timeFloorFinds(floor_.boost(), misses_); }
    double timeChainedHit() { return timeFloorFinds(floor_.chained(), hits_); }
    double timeChainedMiss() { return timeFloorFinds(floor_.chained(), misses_); }

    // A batch of each change: `operate` is timed, `before`, `restore` and
    // `after` around it are not, and leave the registry as it was.
    struct Batch {
        std::function<void()> operate, restore;
        std::function<void()> before = [] {}, after = [] {};
    };
    Batch create() {
        return {[&] { createAll(created()); }, [&] { deleteAll(created()); }};
    }
    Batch erase() {
        return {[&] { deleteAll(targets()); }, [&] { createAll(targets()); }};
    }
    Batch rename() {
        return {[&] { renameAll(targets(), renamed()); }, [&] { renameAll(renamed(), targets()); }};
    }
    // The same platform calls, replayed alone with the N documents listed.
    // A delete or a rename is replayed on bins that stand between their
    // set's turns, as the documents the library deletes and renames do, so
    // that both meet memory of the same age.
    Batch createPlatform() {
        return {[&] { replayCreateAll(created()); }, [&] { replayDeleteAll(); }};
    }
    Batch erasePlatform() {
        return {[&] { knockDownStanding(); }, [&] { standUpStanding(); },
                [&] { standUpStanding(); }};
    }
    Batch renamePlatform() {
        return {[&] { replayRenameAll(standing_bins_[set_], renamed()); },
                [&] { replayRenameAll(standing_bins_[set_], standing_sets_[set_]); },
                [&] { standUpStanding(); }};
    }
    template <class Floor>
    Batch floorInsert(Floor& floor) {
        return {[&] { insertAll(floor, created()); }, [&] { eraseAll(floor, created()); }};
    }
    template <class Floor>
    Batch floorErase(Floor& floor) {
        return {[&] { eraseAll(floor, targets()); }, [&] { insertAll(floor, targets()); }};
    }
    template <class Floor>
    Batch floorRename(Floor& floor) {
        return {[&] {
                    eraseAll(floor, targets());
                    insertAll(floor, renamed());
                },
                [&] {
                    eraseAll(floor, renamed());
                    insertAll(floor, targets());
                }};
    }
    Floors& floors() { return floor_; }

    // Runs a batch untimed.
    void warm(const Batch& batch) const {
        batch.before();
        batch.operate();
        batch.restore();
        batch.after();
    }
    // Times batches compared with each other in turns, one of each a turn,
    // in the given order one turn and in the reverse the next, until each
    // has timed enough operations: whatever the machine does meanwhile (a
    // fill of a million documents leaves it settling for a while, and other
    // work comes and goes) falls on all of them alike. Each timed batch
    // follows an untimed one of its own kind on the next set of names, so
    // that all of them start from the same state: without it, one that
    // comes after itself at the turns' seams (the first and the last of the
    // order) would run with its code and tables fresh from the run before,
    // and the one in the middle never would. Returns each batch's seconds
    // per operation, one value a turn, and of them the seconds spent inside
    // platform calls (the stand-in times them while a batch runs).
    struct TurnTimes {
        std::vector<std::vector<double>> seconds, in_platform;
    };
    TurnTimes timeInTurns(const std::vector<Batch>& batches) {
        TurnTimes times;
        times.seconds.resize(batches.size());
        times.in_platform.resize(batches.size());
        std::size_t next_set = 0;
        for (long operations = 0, turn = 0; operations < kMinOperations;
             operations += batch_, ++turn) {
            for (std::size_t i = 0; i < batches.size(); ++i) {
                const std::size_t which = turn % 2 == 0 ? i : batches.size() - 1 - i;
                const Batch& batch = batches[which];
                set_ = next_set++ % target_sets_.size();
                warm(batch);
                set_ = next_set++ % target_sets_.size();
                Stopwatch watch;
                batch.before();
                StandIn::timePlatform(true);
                watch.start();
                batch.operate();
                watch.stop();
                StandIn::timePlatform(false);
                batch.restore();
                batch.after();
                const double operations_done = static_cast<double>(batch_);
                times.seconds[which].push_back(watch.seconds() / operations_done);
                times.in_platform[which].push_back(StandIn::platformSeconds() / operations_done);
            }
        }
        return times;
    }

    // documentAt over the whole list, per document.
    double timeWalk() const {
        const int count = system_->count();
        Stopwatch watch;
        long visited = 0;
        while (visited < kMinOperations) {
            watch.start();
            for (int i = 0; i < count; ++i)
                benchmark::DoNotOptimize(system_->documentAt(i));
            watch.stop();
            visited += count;
        }
        return watch.seconds() / static_cast<double>(visited);
    }
    // Deletes every kWalkHoleEvery-th document (untimed), so that a walk
    // meets their unlisted slots.
    void punchHoles() {
        for (int i = 0; i < n_; i += kWalkHoleEvery)
            system_->deleteDocument(listed_[static_cast<std::size_t>(i)].data());
    }

private:
    void createAll(const std::vector<NameText>& names) {
        for (const NameText& name : names)
            benchmark::DoNotOptimize(system_->createDocument(name.data()));
    }
    void deleteAll(const std::vector<NameText>& names) {
        for (const NameText& name : names)
            benchmark::DoNotOptimize(system_->deleteDocument(name.data()));
    }
    void renameAll(const std::vector<NameText>& from, const std::vector<NameText>& to) {
        for (std::size_t i = 0; i < from.size(); ++i)
            benchmark::DoNotOptimize(system_->renameDocument(from[i].data(), to[i].data()));
    }
    void replayCreateAll(const std::vector<NameText>& names) {
        replayed_.clear();
        for (const NameText& name : names)
            replayed_.push_back(replayCreate(name.data()));
    }
    void replayDeleteAll() {
        for (const ReplayedBins& bins : replayed_)
            replayDelete(bins);
        replayed_.clear();
    }
    void replayRenameAll(const std::vector<ReplayedBins>& bins, const std::vector<NameText>& to) {
        for (std::size_t i = 0; i < bins.size(); ++i)
            replayRename(bins[i], to[i].data());
    }
    // The current set's standing bins, made when they are not there.
    void standUpStanding() {
        std::vector<ReplayedBins>& bins = standing_bins_[set_];
        if (!bins.empty())
            return;
        for (const NameText& name : standing_sets_[set_])
            bins.push_back(replayCreate(name.data()));
    }
    void knockDownStanding() {
        for (const ReplayedBins& bins : standing_bins_[set_])
            replayDelete(bins);
        standing_bins_[set_].clear();
    }
    // After the stand-in was reset: no set's bins stand any more.
    void forgetStanding() {
        for (std::vector<ReplayedBins>& bins : standing_bins_)
            bins.clear();
    }
    template <class Floor>
    static void insertAll(Floor& floor, const std::vector<NameText>& names) {
        for (const NameText& name : names)
            floor.insert(name.data());
    }
    template <class Floor>
    static void eraseAll(Floor& floor, const std::vector<NameText>& names) {
        for (const NameText& name : names)
            floor.erase(name.data());
    }

    ds::System* system_;
    int n_;
    int batch_;
    std::vector<NameText> listed_, hits_, misses_;
    // The set of names the next batch works on.
    const std::vector<NameText>& targets() const { return target_sets_[set_]; }
    const std::vector<NameText>& created() const { return created_sets_[set_]; }
    const std::vector<NameText>& renamed() const { return renamed_sets_[set_]; }

    std::vector<std::vector<NameText>> target_sets_, renamed_sets_, created_sets_;
    // Names of the bins the replay keeps standing, and those bins by set.
    std::vector<std::vector<NameText>> standing_sets_;
    std::vector<std::vector<ReplayedBins>> standing_bins_;
    std::size_t set_ = 0;
    std::vector<ReplayedBins> replayed_;
    Floors floor_;
};

// --- look-ups of names of 6 to 24 bytes ------------------------------------------

// Names of 6 to 24 bytes, evenly, in mixed case (42 % of them longer than
// 16 bytes), a registry of N of them, and look-ups of names drawn at random
// from the whole registry and of names it does not hold.
using LongNameText = std::array<char, 32>;

class VariedNamesWorld {
public:
    explicit VariedNamesWorld(int n) : system_(ds::System::instance()), n_(n) {
        std::mt19937 random(20270102u + static_cast<unsigned>(n));
        std::uniform_int_distribution<int> length(6, 24);
        static const char kAlphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
        std::uniform_int_distribution<std::size_t> letter(0, sizeof kAlphabet - 2);
        FoldedFloor<AbslFloorMap> seen;  // folded names already drawn
        auto draw = [&] {
            for (;;) {
                LongNameText name{};
                const int bytes = length(random);
                for (int i = 0; i < bytes; ++i)
                    name[static_cast<std::size_t>(i)] = kAlphabet[letter(random)];
                if (seen.find(name.data()))
                    continue;
                seen.insert(name.data());
                return name;
            }
        };
        for (int i = 0; i < n; ++i)
            listed_.push_back(draw());
        std::uniform_int_distribution<int> any(0, n - 1);
        for (int i = 0; i < kLookups; ++i)
            hits_.push_back(listed_[static_cast<std::size_t>(any(random))]);
        std::vector<LongNameText> absent;
        for (int i = 0; i < std::min(n, kLookups); ++i)
            absent.push_back(draw());
        std::uniform_int_distribution<std::size_t> anyAbsent(0, absent.size() - 1);
        for (int i = 0; i < kLookups; ++i)
            misses_.push_back(absent[anyAbsent(random)]);
        floor_.fill(listed_);
    }
    int size() const { return n_; }
    void fill() {
        StandIn::reset();
        StandIn::setLean(true);
        system_->init();
        for (const LongNameText& name : listed_)
            system_->createDocument(name.data());
    }
    void clear() {
        system_->clearDocuments();
        StandIn::reset();
    }
    double timeHit() { return timeLibrary(hits_); }
    double timeMiss() { return timeLibrary(misses_); }
    double timeAbslHit() { return timeFloorFinds(floor_.absl(), hits_); }
    double timeAbslMiss() { return timeFloorFinds(floor_.absl(), misses_); }
    double timeBoostHit() { return timeFloorFinds(floor_.boost(), hits_); }
    double timeBoostMiss() { return timeFloorFinds(floor_.boost(), misses_); }
    double timeChainedHit() { return timeFloorFinds(floor_.chained(), hits_); }
    double timeChainedMiss() { return timeFloorFinds(floor_.chained(), misses_); }

private:
    double timeLibrary(const std::vector<LongNameText>& names) {
        return timeLookups(names, [&](const LongNameText& name) {
            benchmark::DoNotOptimize(system_->document(name.data()));
        });
    }

    ds::System* system_;
    int n_;
    std::vector<LongNameText> listed_, hits_, misses_;
    Floors floor_;
};

// The operations of the plot and of the growth ratios, with their floors.
// A change's figure is its own share: the whole change less the same
// platform calls replayed alone (both made with the stand-in's timing on,
// whose cost cancels out).
struct Operation {
    const char* key;       // figure and ratio name
    const char* label;     // the plot's legend
    const char* floor;     // the floor's figure key
    const char* platform;  // the replayed platform calls' figure key, or null
    double at(const Figure& f, int n) const {
        return f(figure(key, n)) - (platform ? f(figure(platform, n)) : 0.0);
    }
};
const Operation kOperations[] = {
    {"hit", "document (hit)", "floor-hit", nullptr},
    {"miss", "document (miss)", "floor-miss", nullptr},
    {"create", "createDocument, own share", "floor-insert", "create-platform"},
    {"rename", "renameDocument, own share", "floor-rename", "rename-platform"},
    {"delete", "deleteDocument, own share", "floor-erase", "delete-platform"},
};
const Operation kFloors[] = {
    {"floor-hit", "flat map: find (hit)", nullptr, nullptr},
    {"floor-miss", "flat map: find (miss)", nullptr, nullptr},
    {"floor-insert", "flat map: insert", nullptr, nullptr},
    {"floor-erase", "flat map: erase", nullptr, nullptr},
};

// The host script: N creates, then clear.
std::string writeScript(int documents) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/ds-bench-%d-%d.ds", static_cast<int>(getpid()),
                  documents);
    std::ofstream script(path);
    for (int i = 0; i < documents; ++i)
        script << "create " << nameOf("Doc", i).data() << '\n';
    script << "clear\n";
    return path;
}

double timeHost(const std::string& dshost, const std::string& script) {
    const std::string command = "'" + dshost + "' --quiet '" + script + "' >/dev/null 2>&1";
    Stopwatch watch;
    watch.start();
    const int status = std::system(command.c_str());
    watch.stop();
    if (status != 0) {
        std::fprintf(stderr, "DsBench: %s exited with status %d\n", command.c_str(), status);
        return -1;
    }
    return watch.seconds();
}

}  // namespace

void measureRegistryMemory(Samples& samples) {
    // The library's blocks while a million 12-byte names are listed, and
    // what it keeps once they are cleared.
    RegistryWorld world(kLarge);
    StandIn::reset();
    ds::System::instance()->init();
    countAllocations(true);
    const HeapUse before = heapUse();
    world.fill();
    const HeapUse filled = heapUse();
    int wrapped = 0, held = 0;
    ds::System::instance()->trackedBins(&wrapped, &held);
    world.clear();
    const HeapUse cleared = heapUse();
    countAllocations(false);
    const double documents = kLarge;
    samples.add("memory/bytes-per-document", 0,
                static_cast<double>(filled.bytes - before.bytes) / documents);
    samples.add("memory/blocks-per-document", 0,
                static_cast<double>(filled.blocks - before.blocks) / documents);
    samples.add("memory/kept-after-clear", 0, static_cast<double>(cleared.bytes - before.bytes));
    samples.add("memory/ledger-tallies", 0, held);
    samples.add("memory/wrapped-bins", 0, wrapped);
}

// What the stand-in's timing charges a batch's own share for each platform
// call: a call that does nothing, timed as in a batch, less the time its
// timing saw inside the call.
double timePlatformCallOutside() {
    constexpr int kCalls = 100000;
    StandIn::timePlatform(true);
    Stopwatch watch;
    watch.start();
    int sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += OmTargIdx();
    watch.stop();
    StandIn::timePlatform(false);
    benchmark::DoNotOptimize(sum);
    return (watch.seconds() - StandIn::platformSeconds()) / kCalls;
}

void measureRegistry(Samples& samples) {
    std::vector<std::unique_ptr<RegistryWorld>> worlds;
    std::vector<std::unique_ptr<VariedNamesWorld>> varied;
    for (int n : kSizes) {
        worlds.push_back(std::make_unique<RegistryWorld>(n));
        varied.push_back(std::make_unique<VariedNamesWorld>(n));
    }
    for (int round = 0; round < kRounds; ++round) {
        samples.add("platform-call/outside-when-timed", round, timePlatformCallOutside());
        for (std::size_t s = 0; s < worlds.size(); ++s) {
            RegistryWorld& w = *worlds[s];
            auto add = [&](const char* key, double seconds) {
                samples.add(figure(key, w.size()), round, seconds);
            };
            // Look-ups compared with each other run side by side: one round
            // in this order, the next in the reverse. A fill of a million
            // documents leaves the machine settling for a while (the figure
            // measured first after it is slower, whichever it is).
            const bool reversed = round % 2 == 1;
            // Changes run batch by batch in turns, so that an own share, a
            // difference of two figures, is not charged what the machine
            // did while only one of them ran. A library batch's own share
            // is also taken batch by batch: its time less the time it spent
            // inside platform calls ("KEY-own").
            using Batch = RegistryWorld::Batch;
            auto batchesInTurn = [&](std::initializer_list<std::pair<const char*, Batch>> group,
                                     const char* library_key) {
                std::vector<Batch> batches;
                for (const auto& entry : group)
                    batches.push_back(entry.second);
                const RegistryWorld::TurnTimes times = w.timeInTurns(batches);
                std::size_t which = 0;
                for (const auto& entry : group) {
                    for (std::size_t turn = 0; turn < times.seconds[which].size(); ++turn) {
                        const double seconds = times.seconds[which][turn];
                        add(entry.first, seconds);
                        if (std::string(entry.first) == library_key)
                            add((std::string(library_key) + "-own").c_str(),
                                seconds - times.in_platform[which][turn]);
                    }
                    ++which;
                }
            };
            w.fill();
            add("walk", w.timeWalk());
            // A batch of each kind first, so that the tables have grown to
            // the size the measured batches reach.
            w.warm(w.create());
            w.warm(w.erase());
            Floors& floors = w.floors();
            w.warm(w.floorInsert(floors.absl()));
            w.warm(w.floorInsert(floors.boost()));
            timeLookupsInOrder(w, "", reversed, add);
            batchesInTurn({{"absl-insert", w.floorInsert(floors.absl())},
                           {"create", w.create()},
                           {"boost-insert", w.floorInsert(floors.boost())},
                           {"create-platform", w.createPlatform()}},
                          "create");
            batchesInTurn({{"absl-rename", w.floorRename(floors.absl())},
                           {"rename", w.rename()},
                           {"boost-rename", w.floorRename(floors.boost())},
                           {"rename-platform", w.renamePlatform()}},
                          "rename");
            batchesInTurn({{"absl-erase", w.floorErase(floors.absl())},
                           {"delete", w.erase()},
                           {"boost-erase", w.floorErase(floors.boost())},
                           {"delete-platform", w.erasePlatform()}},
                          "delete");
            w.punchHoles();
            add("walk-after-deletions", w.timeWalk());
            w.clear();

            // The same look-ups over names of 6 to 24 bytes.
            VariedNamesWorld& v = *varied[s];
            v.fill();
            timeLookupsInOrder(v, "varied-", reversed, add);
            v.clear();
        }
    }
    // The floor of the goals: the faster flat map of each round.
    for (int n : kSizes) {
        for (const char* key : kFlatFloorKeys) {
            const std::string absl = figure(std::string("absl-") + key, n);
            const std::string boost = figure(std::string("boost-") + key, n);
            const std::string floor = figure(std::string("floor-") + key, n);
            for (int round = 0; round < kRounds; ++round)
                samples.add(
                    floor, round,
                    std::min(samples.roundMin(absl, round), samples.roundMin(boost, round)));
        }
    }
}

bool measureHostScript(Samples& samples, const std::string& dshost) {
    const std::string small = writeScript(10000);
    const std::string large = writeScript(40000);
    bool ran = true;
    for (int round = 0; round < kRounds && ran; ++round) {
        const double small_seconds = timeHost(dshost, small);
        const double large_seconds = timeHost(dshost, large);
        ran = small_seconds > 0 && large_seconds > 0;
        samples.add("host/10000", round, small_seconds);
        samples.add("host/40000", round, large_seconds);
    }
    std::remove(small.c_str());
    std::remove(large.c_str());
    return ran;
}

std::vector<Ratio> registryRatios(bool with_host) {
    std::vector<Ratio> all;
    for (int n : kSizes) {
        const std::string size = std::to_string(n);
        all.push_back(
            over("registry.hit." + size, figure("hit", n), figure("floor-hit", n), kHitGoal));
        all.push_back(
            over("registry.miss." + size, figure("miss", n), figure("floor-miss", n), kMissGoal));
        all.push_back(over("registry.hit-varied." + size, figure("varied-hit", n),
                           figure("floor-varied-hit", n), kHitGoal));
        all.push_back(over("registry.miss-varied." + size, figure("varied-miss", n),
                           figure("floor-varied-miss", n), kMissGoal));
    }
    const Operation* const kChanges = kOperations + 2;
    for (const Operation* change = kChanges; change != std::end(kOperations); ++change) {
        const std::string op = change->key;
        // The own share: the change less its platform calls replayed alone.
        // For reading, each batch's time less its time inside platform
        // calls, which charges the library a time-stamp read a call.
        for (int n : kChangeGoalSizes) {
            all.push_back(
                {"registry." + op + ".own." + std::to_string(n),
                 [=](const Figure& f) { return change->at(f, n) / f(figure(change->floor, n)); },
                 3.0});
            all.push_back(over("registry." + op + ".own-in-batch." + std::to_string(n),
                               figure(op + "-own", n), figure(change->floor, n), 0));
        }
    }
    all.push_back(over("registry.walk-after-deletions." + std::to_string(kLarge),
                       figure("walk-after-deletions", kLarge), figure("walk", kLarge), 1.5));
    // Growth from 10,000 to 1,000,000 documents over the floor's (the goals),
    // and from 100 (for reading).
    for (const auto& [base, goal, suffix] :
         {std::tuple<int, double, const char*>{kGrowthBase, 1.5, ".growth"},
          std::tuple<int, double, const char*>{kSmall, 0, ".growth-from-100"}}) {
        for (const Operation& op : kOperations) {
            // A look-up grows no more than its floor does; a change within
            // half as much again.
            const bool lookUp = std::string(op.key) == "hit" || std::string(op.key) == "miss";
            all.push_back({std::string("registry.") + op.key + suffix,
                           [=, &op](const Figure& f) {
                               return (op.at(f, kLarge) / op.at(f, base)) /
                                      (f(figure(op.floor, kLarge)) / f(figure(op.floor, base)));
                           },
                           goal == 0 ? 0
                           : lookUp  ? 1.0
                                     : goal});
        }
        all.push_back({std::string("registry.walk-after-deletions") + suffix,
                       growthOverFloor(figure("walk-after-deletions", kLarge),
                                       figure("walk-after-deletions", base), figure("walk", kLarge),
                                       figure("walk", base)),
                       goal});
    }
    // Memory: bytes a document at 1,000,000, and what clearing keeps.
    all.push_back({"memory.bytes-per-document.1000000",
                   [](const Figure& f) { return f("memory/bytes-per-document"); }, 512});
    all.push_back({"memory.kept-after-clear-KB",
                   [](const Figure& f) { return f("memory/kept-after-clear") / 1024; }, 64});
    if (with_host)
        all.push_back(over("host.clear-40000-over-10000", "host/40000", "host/10000", 4.4));

    // For reading the figures: whole operations, their platform share,
    // memory in blocks, and the ledger (no goals).
    for (int n : kSizes) {
        const std::string size = std::to_string(n);
        for (const char* kind : {"hit", "miss"}) {
            const std::string k = kind;
            all.push_back(over("registry." + k + "-varied-over-chained." + size,
                               figure("varied-" + k, n), figure("varied-chained-" + k, n), 0));
            // Each flat map alone, for reading which one the floor was.
            for (const char* map : {"absl", "boost"}) {
                const std::string m = map;
                all.push_back(over("registry." + k + "-over-" + m + "." + size, figure(k, n),
                                   figure(m + "-" + k, n), 0));
                all.push_back(over("registry." + k + "-varied-over-" + m + "." + size,
                                   figure("varied-" + k, n), figure(m + "-varied-" + k, n), 0));
            }
        }
        all.push_back(over("registry.hit-over-chained." + size, figure("hit", n),
                           figure("chained-hit", n), 0));
        all.push_back(over("registry.miss-over-chained." + size, figure("miss", n),
                           figure("chained-miss", n), 0));
    }
    for (const Operation* change = kChanges; change != std::end(kOperations); ++change) {
        const std::string op = change->key;
        all.push_back(over("registry." + op + ".whole." + std::to_string(kLarge),
                           figure(op, kLarge), figure(change->floor, kLarge), 0));
        all.push_back({"registry." + op + ".own-ns." + std::to_string(kLarge),
                       [=](const Figure& f) { return change->at(f, kLarge) * 1e9; }, 0});
        all.push_back({"registry." + op + ".own-in-batch-ns." + std::to_string(kLarge),
                       [=](const Figure& f) { return f(figure(op + "-own", kLarge)) * 1e9; }, 0});
    }
    all.push_back({"registry.platform-call-outside-when-timed-ns",
                   [](const Figure& f) { return f("platform-call/outside-when-timed") * 1e9; }, 0});
    all.push_back({"memory.blocks-per-document.1000000",
                   [](const Figure& f) { return f("memory/blocks-per-document"); }, 0});
    all.push_back({"memory.ledger-tallies-at-1000000",
                   [](const Figure& f) { return f("memory/ledger-tallies"); }, 0});
    return all;
}

bool writeRegistryTable(const char* path, const Samples& samples) {
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    const Figure f = [&](const std::string& name) { return samples.min(name); };
    std::fprintf(out, "documents");
    for (const Operation& op : kOperations)
        std::fprintf(out, "\t\"%s\"", op.label);
    for (const Operation& op : kFloors)
        std::fprintf(out, "\t\"%s\"", op.label);
    std::fprintf(out, "\n");
    for (int n : kSizes) {
        std::fprintf(out, "%d", n);
        for (const Operation& op : kOperations)
            std::fprintf(out, "\t%.3f", op.at(f, n) * 1e9);
        for (const Operation& op : kFloors)
            std::fprintf(out, "\t%.3f", f(figure(op.key, n)) * 1e9);
        std::fprintf(out, "\n");
    }
    return std::fclose(out) == 0;
}

}  // namespace bench
