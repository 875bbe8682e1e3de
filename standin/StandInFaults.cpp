// Reads the stand-in's test-only fault and stored-bin settings from the
// environment, once, and answers the object manager's hooks.
#include "StandInFaults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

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
};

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
    std::fflush(stderr);
    std::exit(2);
}

std::set<std::string> storedNames() {
    std::set<std::string> names;
    const char* setting = std::getenv("DS_STANDIN_STORED");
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

}  // namespace

bool on(Fault fault) {
    static const Named* const named = namedFault();
    return named && named->fault == fault;
}

bool storedByEnvironment(const char* name) {
    static const std::set<std::string> names = storedNames();
    return name && names.count(name) != 0;
}

}  // namespace StandInFaults
