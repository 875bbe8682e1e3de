// Reads the stand-in's test-only fault and stored-bin settings from the
// environment, once, and refuses a DS_STANDIN_ variable it does not know.
#include "StandInFaults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define DS_STANDIN_ENVIRONMENT _environ
#else
extern char** environ;
#define DS_STANDIN_ENVIRONMENT environ
#endif

namespace StandInFaults {

namespace {

struct Named {
    const char* name;
    Fault fault;
};

constexpr Named kFaults[] = {
    {"created-count-one", Fault::CreatedCountOne},
    {"remove-keeps-entry", Fault::RemoveKeepsEntry},
    {"lookup-uncut", Fault::LookupUncut},
    {"lookup-folds-case", Fault::LookupFoldsCase},
    {"made-not-in-table", Fault::MadeNotInTable},
    {"rename-counts", Fault::RenameCounts},
    {"map-keeps-old-name", Fault::MapKeepsOldName},
    {"unmap-keeps-bin", Fault::UnmapKeepsBin},
    {"unmap-takes-backup", Fault::UnmapTakesBackup},
    {"unmap-name-freed", Fault::UnmapNameFreed},
    {"locate-any", Fault::LocateAny},
    {"located-named-by-path", Fault::LocatedNamedByPath},
    {"bad-bin-no-previous", Fault::BadBinNoPrevious},
    {"backup-name-unterminated", Fault::BackupNameUnterminated},
    {"session-name-unterminated", Fault::SessionNameUnterminated},
    {"buf-init-counts", Fault::BufInitCounts},
    {"name-get-shared", Fault::NameGetShared},
    {"backup-name-varies", Fault::BackupNameVaries},
    {"backup-name-stale", Fault::BackupNameStale},
    {"session-name-varies", Fault::SessionNameVaries},
    {"globals-moved", Fault::GlobalsMoved},
    {"kgog-moved", Fault::KgOgMoved},
    {"file-close-detaches", Fault::FileCloseDetaches},
    {"reuse-keeps-count", Fault::ReuseKeepsCount},
    {"strcpy-unterminated", Fault::StrCpyUnterminated},
    {"strrchr-first", Fault::StrrchrFirst},
    {"path-dir-whole", Fault::PathDirWhole},
    {"path-name-whole", Fault::PathNameWhole},
    {"path-add-nonzero", Fault::PathAddNonZero},
    {"mem-alloc-null", Fault::MemAllocNull},
    {"base-instance-varies", Fault::BaseInstanceVaries},
    {"lister-negative", Fault::ListerNegative},
};

// The variables the stand-in reads; any other DS_STANDIN_ name is refused.
constexpr const char* kVariables[] = {"DS_STANDIN_ADVERSARIAL", "DS_STANDIN_FAULT",
                                      "DS_STANDIN_STORED", "DS_STANDIN_STORED_SESSIONS"};
constexpr char kPrefix[] = "DS_STANDIN_";

[[noreturn]] void stop() {
    std::fflush(stderr);
    std::exit(2);
}

// The fault DS_STANDIN_FAULT names; null when it names none.
const Named* namedFault() {
    const char* setting = std::getenv("DS_STANDIN_FAULT");
    if (!setting || !*setting)
        return nullptr;
    for (const Named& entry : kFaults)
        if (std::strcmp(entry.name, setting) == 0)
            return &entry;
    std::fprintf(stderr, "DS_STANDIN_FAULT=%s names no fault; the faults are:", setting);
    for (const Named& entry : kFaults)
        std::fprintf(stderr, " %s", entry.name);
    std::fprintf(stderr, "\n");
    stop();
}

std::set<std::string> namesOf(const char* variable) {
    std::set<std::string> names;
    const char* setting = std::getenv(variable);
    if (!setting)
        return names;
    const std::string list(setting);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            names.insert(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool knownVariable(const char* entry, std::size_t nameLength) {
    for (const char* variable : kVariables)
        if (std::strlen(variable) == nameLength && std::strncmp(entry, variable, nameLength) == 0)
            return true;
    return false;
}

}  // namespace

bool on(Fault fault) {
    static const Named* const named = namedFault();
    return named && named->fault == fault;
}

bool storedByEnvironment(const char* name) {
    static const std::set<std::string> names = namesOf("DS_STANDIN_STORED");
    return name && !names.empty() && names.count(name) != 0;
}

const std::set<std::string>& storedSessionsByEnvironment() {
    static const std::set<std::string> names = namesOf("DS_STANDIN_STORED_SESSIONS");
    return names;
}

void refuseUnknownVariables() {
    char** entries = DS_STANDIN_ENVIRONMENT;
    if (!entries)
        return;
    const std::size_t prefixLength = sizeof kPrefix - 1;
    for (char** entry = entries; *entry; ++entry) {
        if (std::strncmp(*entry, kPrefix, prefixLength) != 0)
            continue;
        const char* equals = std::strchr(*entry, '=');
        const std::size_t nameLength = equals ? static_cast<std::size_t>(equals - *entry)
                                              : std::strlen(*entry);
        if (knownVariable(*entry, nameLength))
            continue;
        std::fprintf(stderr, "%.*s is no setting of the stand-in; its settings are:",
                     static_cast<int>(nameLength), *entry);
        for (const char* variable : kVariables)
            std::fprintf(stderr, " %s", variable);
        std::fprintf(stderr, "\n");
        stop();
    }
}

}  // namespace StandInFaults
