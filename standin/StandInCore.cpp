// Stand-in core library: services, memory, paths, texts, error reporting,
// the search path, and the journal shared by the whole stand-in.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "StandIn.h"
#include "StandInFaults.h"

namespace {

struct CoreState {
    bool journal_on = false;
    std::vector<StandIn::Call> journal;
    std::function<void(const StandIn::Call&)> sink;
    std::vector<std::string> search_path;
    int path_add_result = 0;
    int errors_disabled = 0;
    std::set<void*> blocks;
    int bad_frees = 0;
};

CoreState& core() {
    static CoreState state;
    return state;
}

// Built when KELM_Core is loaded, so it is destroyed after every static of
// the libraries that import it, including their function-local ones.
struct UnloadCheck {
    std::function<int()> check;
    ~UnloadCheck() {
        int result = check ? check() : 0;
        if (result == 0)
            return;
        std::fprintf(stderr, "unload check failed (%d)\n", result);
        std::fflush(stderr);
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#else
        _exit(result);
#endif
    }
} unload_check;

// Copies at most size bytes of src into dest, always NUL-terminated.
void boundedCopy(char* dest, const char* src, std::size_t len, int size) {
    if (!dest || size <= 0)
        return;
    std::size_t n = std::min(len, static_cast<std::size_t>(size - 1));
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

const char* lastBackslash(const char* path) {
    return path ? std::strrchr(path, '\\') : nullptr;
}

int service(const char* name) {
    const StandIn::PlatformCall call;
    StandIn::record(name);
    return 0;
}

}  // namespace

namespace StandIn {

void setJournal(bool on) {
    core().journal_on = on;
}
bool journalOn() {
    return core().journal_on;
}
bool recording() noexcept {
    const CoreState& s = core();
    return s.journal_on || s.sink;
}

void record(const char* function, const std::string& text) {
    CoreState& s = core();
    if (!s.journal_on && !s.sink)
        return;
    try {
        Call call{function, text};
        if (s.sink)
            s.sink(call);
        if (s.journal_on)
            s.journal.push_back(std::move(call));
    } catch (...) {
        // The journal never makes a platform call fail.
    }
}

const std::vector<Call>& journal() {
    return core().journal;
}

namespace {
int platform_depth = 0;

// Platform time, in the processor's time-stamp ticks where there is one
// (a read costs a few nanoseconds, against some twenty for the clock),
// else in the steady clock's.
struct PlatformTime {
    bool on = false;
    std::uint64_t entered = 0;
    std::uint64_t ticks = 0;
    double ticks_per_second = 0;  // measured when timing first starts
};
PlatformTime platform_time;

std::uint64_t ticksNow() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

double measureTicksPerSecond() noexcept {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    const std::uint64_t first = ticksNow();
    while (Clock::now() - begin < std::chrono::milliseconds(50)) {
    }
    const std::uint64_t last = ticksNow();
    return static_cast<double>(last - first) /
           std::chrono::duration<double>(Clock::now() - begin).count();
}
}  // namespace

void enterPlatform() noexcept {
    if (platform_depth++ == 0 && platform_time.on)
        platform_time.entered = ticksNow();
}
void leavePlatform() noexcept {
    if (--platform_depth == 0 && platform_time.on)
        platform_time.ticks += ticksNow() - platform_time.entered;
}
void timePlatform(bool on) noexcept {
    if (on && platform_time.ticks_per_second == 0)
        platform_time.ticks_per_second = measureTicksPerSecond();
    platform_time.on = on;
    if (on)
        platform_time.ticks = 0;
}
double platformSeconds() noexcept {
    return platform_time.ticks_per_second == 0
               ? 0
               : static_cast<double>(platform_time.ticks) / platform_time.ticks_per_second;
}
int platformDepth() noexcept {
    return platform_depth;
}

std::vector<std::string> journalFunctions() {
    std::vector<std::string> names;
    for (const Call& call : core().journal)
        names.push_back(call.function);
    return names;
}

std::vector<std::string> journalTexts(const char* function) {
    std::vector<std::string> texts;
    for (const Call& call : core().journal)
        if (call.function == function)
            texts.push_back(call.text);
    return texts;
}

void clearJournal() {
    core().journal.clear();
}

void setJournalSink(std::function<void(const Call&)> sink) {
    core().sink = std::move(sink);
}

void atUnload(std::function<int()> check) {
    unload_check.check = std::move(check);
}

void resetCore() {
    CoreState& s = core();
    s.journal_on = false;
    s.journal.clear();
    s.sink = nullptr;
    s.search_path.clear();
    s.path_add_result = 0;
    s.errors_disabled = 0;
    for (void* block : s.blocks)
        std::free(block);
    s.blocks.clear();
    s.bad_frees = 0;
}

void setPathAddResult(int result) {
    core().path_add_result = result;
}
const std::vector<std::string>& searchPath() {
    return core().search_path;
}
int errorsDisabled() {
    return core().errors_disabled;
}
int liveBlocks() {
    return static_cast<int>(core().blocks.size());
}
int badFrees() {
    return core().bad_frees;
}

}  // namespace StandIn

extern "C" {

int KELM_CDECL KrMemInit(void) {
    return service("KrMemInit");
}
int KELM_CDECL KrMemExit(void) {
    return service("KrMemExit");
}
int KELM_CDECL KrPathInit(void) {
    return service("KrPathInit");
}
int KELM_CDECL KrPathFree(void) {
    return service("KrPathFree");
}
int KELM_CDECL KrAcmLoad(void) {
    return service("KrAcmLoad");
}
int KELM_CDECL KrAcmFree(void) {
    return service("KrAcmFree");
}
int KELM_CDECL KrToolsInit(int, int) {
    return service("KrToolsInit");
}
int KELM_CDECL KrToolsExit(void) {
    return service("KrToolsExit");
}
int KELM_CDECL KrMathInit(int, int) {
    return service("KrMathInit");
}
int KELM_CDECL KrMathExit(void) {
    return service("KrMathExit");
}
int KELM_CDECL KrDmgrInit(int, int) {
    return service("KrDmgrInit");
}
int KELM_CDECL KrDmgrExit(void) {
    return service("KrDmgrExit");
}

void* KELM_CDECL KrMemAlloc(unsigned int size) {
    const StandIn::PlatformCall call;
    if (size > 256 && StandInFaults::on(StandInFaults::Fault::MemAllocNull))
        return nullptr;
    void* block = std::calloc(1, size ? size : 1);
    if (!block)
        return nullptr;
    try {
        core().blocks.insert(block);
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void KELM_CDECL KrMemFree(void* blockAddress) {
    const StandIn::PlatformCall call;
    StandIn::record("KrMemFree");
    if (!blockAddress)
        return;
    void** slot = static_cast<void**>(blockAddress);
    if (*slot) {
        auto it = core().blocks.find(*slot);
        if (it == core().blocks.end()) {
            ++core().bad_frees;
        } else {
            core().blocks.erase(it);
            std::free(*slot);
        }
    }
    *slot = nullptr;
}

int KELM_CDECL KrErrDisable(void) {
    const StandIn::PlatformCall call;
    StandIn::record("KrErrDisable");
    ++core().errors_disabled;
    return 0;
}

int KELM_CDECL KrErrEnable(void) {
    const StandIn::PlatformCall call;
    StandIn::record("KrErrEnable");
    --core().errors_disabled;
    return 0;
}

char* KELM_CDECL KrStrCpy(char* dest, const char* src, int size) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("KrStrCpy", [&] { return src ? src : ""; });
    if (!src)
        src = "";
    const std::size_t length = std::strlen(src);
    if (StandInFaults::on(StandInFaults::Fault::StrCpyUnterminated) && dest && size > 0 &&
        length >= static_cast<std::size_t>(size)) {
        std::memcpy(dest, src, static_cast<std::size_t>(size));  // fills the room, no NUL
        return dest;
    }
    boundedCopy(dest, src, length, size);
    return dest;
}

const char* KELM_CDECL KrStrrchr(const char* text, int ch) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("KrStrrchr", [&] { return text ? text : ""; });
    if (text && StandInFaults::on(StandInFaults::Fault::StrrchrFirst))
        return std::strchr(text, ch);
    return text ? std::strrchr(text, ch) : nullptr;
}

int KELM_CDECL KrPathDir(const char* path, char* dir, int size) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("KrPathDir", [&] { return path ? path : ""; });
    const char* sep = lastBackslash(path);
    if (!sep) {
        boundedCopy(dir, "", 0, size);
        return 1;
    }
    if (StandInFaults::on(StandInFaults::Fault::PathDirWhole))
        sep = path + std::strlen(path);
    boundedCopy(dir, path, static_cast<std::size_t>(sep - path), size);
    return 0;
}

int KELM_CDECL KrPathName(const char* path, int size, char* name) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("KrPathName", [&] { return path ? path : ""; });
    if (!path)
        path = "";
    const char* sep = lastBackslash(path);
    const char* file =
        sep && !StandInFaults::on(StandInFaults::Fault::PathNameWhole) ? sep + 1 : path;
    boundedCopy(name, file, std::strlen(file), size);
    return 0;
}

int KELM_CDECL DmPathAdd(const char* dir) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("DmPathAdd", [&] { return dir ? dir : ""; });
    CoreState& s = core();
    if (s.path_add_result != 0 || !dir)
        return s.path_add_result != 0 ? s.path_add_result : 1;
    try {
        if (std::find(s.search_path.begin(), s.search_path.end(), dir) == s.search_path.end())
            s.search_path.emplace_back(dir);
    } catch (...) {
        return 1;
    }
    return StandInFaults::on(StandInFaults::Fault::PathAddNonZero) ? 1 : 0;
}

int KELM_CDECL DmPathDel(const char* dir) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("DmPathDel", [&] { return dir ? dir : ""; });
    CoreState& s = core();
    if (!dir)
        return 1;
    auto it = std::find(s.search_path.begin(), s.search_path.end(), dir);
    if (it == s.search_path.end())
        return 1;
    s.search_path.erase(it);
    return 0;
}

}  // extern "C"
