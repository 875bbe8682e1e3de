// Stand-in object manager: an in-memory table of mapped bins by name,
// stored bins that can be located, session bin names, backup bin names,
// and the document-record globals.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include <boost/unordered/unordered_flat_set.hpp>

#include "StandIn.h"
#include "StandInFaults.h"
#include "StandInNameTable.h"

extern "C" {
KsObjDoc* KgOm = nullptr;
KsObjDoc* KgOg = nullptr;
std::int32_t KgOmNameSync = 0;
}

namespace {

// A bin record with the stand-in's own bookkeeping behind it.
struct Bin : KsObjBin {
    char name[KELM_NAME_SIZE];
    char removed_as[KELM_NAME_SIZE];  // the name OmBinRemove last took it out under
    char made_as[KELM_NAME_SIZE];     // the name it was made under
    bool file_open;
    bool session;          // made as a session bin: the object manager's own mark
    std::uint64_t serial;  // identity of the record; never reused
};

// The serial of the last record made; never reset, so that no serial is
// given twice in a process.
std::uint64_t g_last_serial = 0;

struct RootResult {
    int result;
    int flag;
};

using Table = StandIn::Detail::NameTable<Bin*>;

struct OmState {
    Table table;                                // mapped bins by name
    boost::unordered_flat_set<Bin*> detached;   // removed from the table, still valid
    std::set<std::string, std::less<>> stored;  // bins OmBinLocate can find
    std::vector<std::string> unmapped;          // the most recent names, oldest first
    std::map<std::string, int, std::less<>> modified;
    std::map<std::string, RootResult, std::less<>> root_modified;
    int targ_idx = 1;
    int ignore_bad_bin = 0;
    int xnl_deletes = 0;
    bool new_bin_fails = false;
    bool roles_swapped = false;
    StandIn::Contract settings = StandIn::startContract();
    std::vector<std::unique_ptr<Bin>> free_records;  // freed, for reuse; last freed last
    std::uint32_t noise = 0x9e3779b9u;               // the opaque bytes' generator
    bool lean = false;                               // see StandIn::setLean
};

// How many freed records are kept for reuse; older ones are freed (all are
// kept in lean mode).
constexpr std::size_t kFreeRecordsKept = 64;

// How many names unmapped() keeps: a long-running process unmaps bins
// without end, so older names are dropped. The list may hold up to twice
// as many between reads, so that dropping costs constant time per unmap.
constexpr std::size_t kUnmappedKept = 1024;

// Session bins are named by their session file's path. A created
// document's name never holds a backslash, so it cannot equal one.
constexpr char kSessionPrefix[] = "S:\\sessions\\";
constexpr char kSessionSuffix[] = ".ses";

OmState& om() {
    static OmState state;
    return state;
}

void copyText(char* dest, const char* src, int size) {
    if (!dest || size <= 0)
        return;
    std::size_t n = src ? std::min(std::strlen(src), static_cast<std::size_t>(size - 1)) : 0;
    if (n)
        std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// A name handed out the broken way: a text that fills the room gets no NUL.
void copyTextUnterminated(char* dest, const char* src, int size) {
    if (!dest || size <= 0)
        return;
    const std::size_t length = std::strlen(src);
    const std::size_t room = static_cast<std::size_t>(size);
    std::memcpy(dest, src, std::min(length, room));
    if (length < room)
        dest[length] = '\0';
}

// The copy of a name that a fault may break.
void copyName(char* dest, const char* src, int size, StandInFaults::Fault unterminated) {
    if (StandInFaults::on(unterminated))
        copyTextUnterminated(dest, src, size);
    else
        copyText(dest, src, size);
}

constexpr std::size_t kPrefixLength = sizeof kSessionPrefix - 1;
constexpr std::size_t kSuffixLength = sizeof kSessionSuffix - 1;

bool plainSessionNames() {
    return om().settings.plain_session_names;
}

// Whether a bin of that name, mapped or located, is a session bin.
bool isSessionName(std::string_view name) {
    if (!plainSessionNames())
        return name.substr(0, kPrefixLength) == kSessionPrefix;
    return name.size() >= kSuffixLength &&
           name.substr(name.size() - kSuffixLength) == kSessionSuffix;
}

// Writes the session file path of a document, which is also its session
// bin's name: the prefix (none with plain session names), the document name
// with backslashes replaced by '_' and cut so that the whole fits
// KELM_NAME_SIZE, and the suffix, which is always kept. Allocates nothing.
void writeSessionPath(const char* documentName, char (&path)[KELM_NAME_SIZE]) noexcept {
    const std::size_t prefixLength = plainSessionNames() ? 0 : kPrefixLength;
    const std::size_t room = KELM_NAME_SIZE - 1 - prefixLength - kSuffixLength;
    const std::size_t n = documentName ? std::min(std::strlen(documentName), room) : 0;
    char* out = path;
    std::memcpy(out, kSessionPrefix, prefixLength);
    out += prefixLength;
    if (n)
        out = std::replace_copy(documentName, documentName + n, out, '\\', '_');
    std::memcpy(out, kSessionSuffix, sizeof kSessionSuffix);  // with its terminator
}

// Whether `name` is the session bin name, under the settings in force, of
// a document DS_STANDIN_STORED_SESSIONS puts in storage.
bool storedSessionByEnvironment(const char* name) {
    for (const std::string& document : StandInFaults::storedSessionsByEnvironment()) {
        char path[KELM_NAME_SIZE];
        writeSessionPath(document.c_str(), path);
        if (std::strcmp(path, name) == 0)
            return true;
    }
    return false;
}

// The next byte of the object manager's own data in opaque records.
std::uint8_t noiseByte() {
    std::uint32_t& x = om().noise;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<std::uint8_t>(x);
}

template <class Field>
void scramble(Field& field) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(&field);
    for (std::size_t i = 0; i < sizeof field; ++i)
        bytes[i] = noiseByte();
}

// With opaque records, writes new data of the object manager's own into
// every byte of the record that the contract does not name.
void touch(KsObjBin* bin) {
    if (!bin || !om().settings.opaque_records)
        return;
    scramble(bin->om_reserved0);
    scramble(bin->om_reserved1);
    scramble(bin->om_reserved2);
    scramble(bin->om_reserved3);
    scramble(bin->om_reserved4);
    scramble(bin->om_reserved5);
    scramble(bin->is_session);
    scramble(bin->om_reserved6);
}

void touch(KsObjDoc* doc) {
    if (!doc || !om().settings.opaque_records)
        return;
    scramble(doc->om_reserved0);
    scramble(doc->om_reserved1);
}

// Gives a bin its session mark: the stand-in's own, and the record's unless
// records are opaque.
void markSession(Bin* bin, bool session) {
    bin->session = session;
    bin->is_session = session ? 1 : 0;
    touch(bin);
}

// Drops all but the most recent kUnmappedKept unmapped names.
void keepRecentUnmapped() {
    std::vector<std::string>& names = om().unmapped;
    if (names.size() > kUnmappedKept)
        names.erase(names.begin(), names.end() - kUnmappedKept);
}

const char* nameOf(const KsObjBin* bin) {
    return bin ? static_cast<const Bin*>(bin)->name : "";
}

// The name of the backup bin of a bin of that name, before the 255-byte cut.
// One text serves every call, so that its room, once grown, is reused.
const std::string& backupOf(const char* binName) {
    static std::string backup;
    backup.assign(binName);
    backup += om().settings.backup_suffix;
    return backup;
}

// Copies `prefix` and then `name` into `dest`, cut to `size` with a NUL.
void copyJoined(char* dest, const char* prefix, const char* name, int size) {
    copyText(dest, prefix, size);
    const int used = static_cast<int>(std::strlen(dest));
    copyText(dest + used, name, size - used);
}

// Whether freed records are kept and handed out again.
bool reusesRecords() {
    return om().settings.reuse_addresses || om().lean ||
           StandInFaults::on(StandInFaults::Fault::ReuseKeepsCount);
}

// A record for a new bin: the last freed one when addresses are reused.
std::unique_ptr<Bin> freshRecord() {
    std::vector<std::unique_ptr<Bin>>& kept = om().free_records;
    if (!reusesRecords() || kept.empty())
        return std::make_unique<Bin>();
    std::unique_ptr<Bin> record = std::move(kept.back());
    kept.pop_back();
    const std::int32_t leftCount = record->map_count;
    *record = Bin();
    if (StandInFaults::on(StandInFaults::Fault::ReuseKeepsCount))
        record->map_count = leftCount;
    return record;
}

// A name as the table keys it: bin names are stored cut to 255 bytes.
std::string_view tableKeyOf(const char* name) {
    return std::string_view(name, std::min(std::strlen(name), std::size_t{KELM_NAME_SIZE - 1}));
}

// Makes a fresh record (map_count 0) and enters it in the table, or returns
// the bin in memory of that name; null when memory runs out.
Bin* newBin(const char* name) noexcept {
    Table& table = om().table;
    const std::string_view key = tableKeyOf(name);
    auto existing = table.find(key);
    if (existing != table.end())
        return existing->second;
    bool entered = false;
    try {
        Bin*& slot = table[key];
        entered = true;
        auto bin = freshRecord();
        const std::int32_t previousCount = bin->map_count;
        std::memset(static_cast<KsObjBin*>(bin.get()), 0, sizeof(KsObjBin));
        if (StandInFaults::on(StandInFaults::Fault::ReuseKeepsCount))
            bin->map_count = previousCount;
        if (StandInFaults::on(StandInFaults::Fault::CreatedCountOne))
            bin->map_count = 1;
        copyText(bin->name, name, KELM_NAME_SIZE);
        copyText(bin->made_as, name, KELM_NAME_SIZE);
        bin->file_open = true;
        markSession(bin.get(), isSessionName(bin->name));
        copyJoined(bin->source_path, "D:\\store\\", name, KELM_NAME_SIZE);
        copyJoined(bin->buffer_path, "D:\\work\\", name, KELM_NAME_SIZE);
        copyJoined(bin->reopen_path, "D:\\reopen\\", name, KELM_NAME_SIZE);
        bin->serial = ++g_last_serial;
        slot = bin.release();
        return slot;
    } catch (...) {
        if (entered)
            table.erase(table.find(key));  // no record came of it
        return nullptr;
    }
}

// The bin of that name in the table: by its exact bytes, cut to 255.
Table::iterator find(const char* name) {
    if (name && StandInFaults::on(StandInFaults::Fault::LookupUncut))
        return om().table.find(std::string_view(name));
    return name ? om().table.find(tableKeyOf(name)) : om().table.end();
}

Bin* lookup(const char* name) {
    auto it = find(name);
    return it == om().table.end() ? nullptr : it->second;
}

// The bin whose name, first in byte order, is `name` ignoring letter case:
// OmBinPtr broken.
Bin* lookupFolded(const char* name) {
    const std::string_view wanted = tableKeyOf(name);
    const std::string_view* first = nullptr;
    Bin* found = nullptr;
    for (const auto& entry : om().table) {
        const std::string_view& key = entry.first;
        if (key.size() == wanted.size() &&
            std::equal(key.begin(), key.end(), wanted.begin(),
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       }) &&
            (!first || key < *first)) {
            first = &key;
            found = entry.second;
        }
    }
    return found;
}

// Unmaps the table entry `it` and frees its record, which the detached set
// may still hold as well.
void destroy(Table::iterator it) {
    OmState& s = om();
    std::unique_ptr<Bin> bin(it->second);
    s.table.erase(it);
    s.detached.erase(bin.get());
    if (StandInFaults::on(StandInFaults::Fault::MapKeepsOldName)) {
        // The fault may have entered the record under a second name.
        try {
            s.table.eraseIf([&](const Bin* other) { return other == bin.get(); });
        } catch (...) {
            // The second name stays behind, as a bad object manager's may.
        }
    }
    if (!reusesRecords())
        return;
    try {
        if (!s.lean && s.free_records.size() >= kFreeRecordsKept)
            s.free_records.erase(s.free_records.begin());
        s.free_records.push_back(std::move(bin));
    } catch (...) {
    }
}

void freeAll() {
    OmState& s = om();
    std::set<Bin*> all(s.detached.begin(), s.detached.end());
    for (auto& entry : s.table)
        all.insert(entry.second);
    for (Bin* bin : all)
        delete bin;
    s.table.clear();
    s.detached.clear();
    s.free_records.clear();
}

std::string text(const char* t) {
    return t ? t : "(null)";
}

}  // namespace

namespace StandIn {

void reset() {
    // What it frees is the platform's own memory, as a call's would be.
    const StandIn::PlatformCall call;
    freeAll();
    OmState& s = om();
    s.stored.clear();
    s.unmapped.clear();
    s.modified.clear();
    s.root_modified.clear();
    s.targ_idx = 1;
    s.ignore_bad_bin = 0;
    s.xnl_deletes = 0;
    s.new_bin_fails = false;
    s.roles_swapped = false;
    s.lean = false;
    s.settings = StandIn::startContract();
    KgOm = nullptr;
    KgOg = nullptr;
    KgOmNameSync = 0;
    resetCore();
    resetBase();
}

Contract adversarialContract() {
    Contract settings;
    settings.opaque_records = true;
    settings.plain_session_names = true;
    settings.backup_suffix = "~old";
    settings.reuse_addresses = true;
    return settings;
}

const Contract& startContract() {
    static const Contract settings = [] {
        StandInFaults::refuseUnknownVariables();
        const char* adversarial = std::getenv("DS_STANDIN_ADVERSARIAL");
        if (!adversarial || !*adversarial || std::strcmp(adversarial, "0") == 0)
            return Contract();
        if (std::strcmp(adversarial, "1") == 0)
            return adversarialContract();
        // A misspelt value must not run the default settings unnoticed.
        std::fprintf(stderr,
                     "DS_STANDIN_ADVERSARIAL=%s is neither 1 (the adversarial settings) nor 0 "
                     "or empty (the default ones)\n",
                     adversarial);
        std::fflush(stderr);
        std::exit(2);
    }();
    return settings;
}

const Contract& contract() {
    return om().settings;
}

void setContract(const Contract& settings) {
    om().settings = settings;
}

std::string sessionName(const std::string& documentName) {
    char path[KELM_NAME_SIZE];
    writeSessionPath(documentName.c_str(), path);
    return path;
}

std::string backupName(const std::string& binName) {
    char backup[KELM_NAME_SIZE];
    copyText(backup, backupOf(binName.c_str()).c_str(), KELM_NAME_SIZE);
    return backup;
}

bool isSession(const KsObjBin* bin) {
    return bin && static_cast<const Bin*>(bin)->session;
}

void addStoredBin(const std::string& name) {
    om().stored.insert(name);
}

KsObjBin* mapBin(const std::string& name) {
    return newBin(name.c_str());
}

KsObjBin* bin(const std::string& name) {
    return lookup(name.c_str());
}

std::uint64_t serial(const KsObjBin* bin) {
    return bin ? static_cast<const Bin*>(bin)->serial : 0;
}

void dropBin(const std::string& name) {
    auto it = find(name.c_str());
    if (it == om().table.end())
        return;
    destroy(it);
}

void renameBin(const std::string& from, const std::string& to) {
    auto it = om().table.find(from);
    if (it == om().table.end())
        return;
    Bin* b = it->second;
    om().table.erase(it);
    copyText(b->name, to.c_str(), KELM_NAME_SIZE);
    om().table[b->name] = b;
}

std::vector<std::string> mappedBins() {
    std::vector<std::string> names;
    for (std::string_view name : om().table.sortedNames())
        names.emplace_back(name);
    return names;
}

const std::vector<std::string>& unmapped() {
    keepRecentUnmapped();
    return om().unmapped;
}

void setModifyCount(const std::string& name, int count) {
    if (Bin* b = lookup(name.c_str()))
        b->modify_count = count;
}

void setTargIdx(int result) {
    om().targ_idx = result;
}
void setBinModified(const std::string& name, int result) {
    om().modified[name] = result;
}
void setRootModified(const std::string& name, int result, int flag) {
    om().root_modified[name] = RootResult{result, flag};
}
void setXnIgnoreBadBin(int setting) {
    om().ignore_bad_bin = setting;
}
int xnIgnoreBadBin() {
    return om().ignore_bad_bin;
}
int xnlListDeletes() {
    return om().xnl_deletes;
}
bool fileOpen(KsObjBin* b) {
    return b && static_cast<Bin*>(b)->file_open;
}
void setNewBinFails(bool on) {
    om().new_bin_fails = on;
}
void setCreatedRolesSwapped(bool on) {
    om().roles_swapped = on;
}
void setLean(bool on) {
    om().lean = on;
}

}  // namespace StandIn

extern "C" {

int KELM_CDECL KrOmInit(int, int) {
    const StandIn::PlatformCall call;
    StandIn::record("KrOmInit");
    return 0;
}

int KELM_CDECL KrOmExit(void) {
    const StandIn::PlatformCall call;
    StandIn::record("KrOmExit");
    return 0;
}

int KELM_CDECL OmBinPtr(const char* name, KsObjBin** out) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinPtr", [&] { return text(name); });
    Bin* b = name && StandInFaults::on(StandInFaults::Fault::LookupFoldsCase) ? lookupFolded(name)
                                                                              : lookup(name);
    if (!b)
        return 0;
    touch(b);
    if (out)
        *out = b;
    return 1;
}

int KELM_CDECL OmBinLocate(const char* name, int, KsObjBin** out) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinLocate", [&] { return text(name); });
    if (!name ||
        !(om().stored.count(std::string_view(name)) || StandInFaults::storedByEnvironment(name) ||
          storedSessionByEnvironment(name) || StandInFaults::on(StandInFaults::Fault::LocateAny)))
        return 1;
    Bin* b = newBin(name);
    if (!b)
        return 1;
    if (StandInFaults::on(StandInFaults::Fault::LocatedNamedByPath))
        copyText(b->name, b->source_path, KELM_NAME_SIZE);
    touch(b);
    if (out)
        *out = b;
    return 0;
}

const char* KELM_CDECL OmNameGet(KsObjBin* b) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmNameGet", [&] { return nameOf(b); });
    touch(b);
    if (StandInFaults::on(StandInFaults::Fault::NameGetShared)) {
        static char shared[KELM_NAME_SIZE];
        copyText(shared, nameOf(b), KELM_NAME_SIZE);
        return shared;
    }
    return nameOf(b);
}

int KELM_CDECL OmNameSet(KsObjBin* b, const char* name) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmNameSet", [&] { return std::string(nameOf(b)) + ", " + text(name); });
    if (!b)
        return 1;
    touch(b);
    copyText(static_cast<Bin*>(b)->name, name, KELM_NAME_SIZE);
    if (StandInFaults::on(StandInFaults::Fault::RenameCounts))
        ++b->map_count;
    return 0;
}

int KELM_CDECL OmBinMap(KsObjBin* b) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinMap", [&] { return nameOf(b); });
    if (!b)
        return 1;
    touch(b);
    Bin* bin = static_cast<Bin*>(b);
    try {
        Bin*& slot = om().table[bin->name];
        if (slot && slot != bin)
            om().detached.insert(slot);  // displaced record stays valid
        slot = bin;
        om().detached.erase(bin);
        if (StandInFaults::on(StandInFaults::Fault::MapKeepsOldName) && bin->removed_as[0] &&
            std::strcmp(bin->removed_as, bin->name) != 0)
            om().table.emplace(bin->removed_as, bin);
    } catch (...) {
        return 1;
    }
    return 0;
}

int KELM_CDECL OmBinRemove(const char* name, int) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinRemove", [&] { return text(name); });
    if (StandInFaults::on(StandInFaults::Fault::RemoveKeepsEntry))
        return 0;
    auto it = find(name);
    if (it == om().table.end())
        return 1;
    touch(it->second);
    try {
        om().detached.insert(it->second);
    } catch (...) {
        return 1;
    }
    copyText(it->second->removed_as, it->first.data(), KELM_NAME_SIZE);
    om().table.erase(it);
    return 0;
}

int KELM_CDECL OmBinUnMap(const char* name, int) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinUnMap", [&] { return text(name); });
    auto it = find(name);
    if (it == om().table.end())
        return 1;
    if (StandInFaults::on(StandInFaults::Fault::UnmapKeepsBin))
        return 0;
    if (StandInFaults::on(StandInFaults::Fault::UnmapNameFreed) && name == it->second->name) {
        // Frees the record first, then reads the name it was given, which
        // the freed record's bytes no longer hold.
        it->second->name[0] = '\0';
        it = find(name);
        if (it == om().table.end())
            return 1;
    }
    const bool takesBackup = StandInFaults::on(StandInFaults::Fault::UnmapTakesBackup);
    const std::string backup = takesBackup ? backupOf(it->first.data()) : std::string();
    try {
        if (!om().lean) {
            om().unmapped.emplace_back(it->first);
            if (om().unmapped.size() >= 2 * kUnmappedKept)
                keepRecentUnmapped();
        }
    } catch (...) {
    }
    destroy(it);
    if (takesBackup) {
        auto bak = find(backup.c_str());
        if (bak != om().table.end())
            destroy(bak);
    }
    return 0;
}

int KELM_CDECL OmBinBakBinName(KsObjBin* b, char* buffer, int size) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinBakBinName", [&] { return nameOf(b); });
    touch(b);
    const bool stale = b && StandInFaults::on(StandInFaults::Fault::BackupNameStale);
    const std::string& backup = backupOf(stale ? static_cast<Bin*>(b)->made_as : nameOf(b));
    if (b && StandInFaults::on(StandInFaults::Fault::BackupNameVaries)) {
        const std::string varied = backup + "." + std::to_string(static_cast<Bin*>(b)->serial);
        copyName(buffer, varied.c_str(), size, StandInFaults::Fault::BackupNameUnterminated);
        return 0;
    }
    copyName(buffer, backup.c_str(), size, StandInFaults::Fault::BackupNameUnterminated);
    return 0;
}

int KELM_CDECL OmBinFileClose(KsObjBin* b, int) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinFileClose", [&] { return nameOf(b); });
    touch(b);
    if (!b)
        return 0;
    static_cast<Bin*>(b)->file_open = false;
    if (StandInFaults::on(StandInFaults::Fault::FileCloseDetaches)) {
        auto it = find(nameOf(b));
        if (it != om().table.end() && it->second == b) {
            om().detached.insert(it->second);
            om().table.erase(it);
        }
    }
    return 0;
}

int KELM_CDECL OmBinFileOpen(KsObjBin* b, int) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinFileOpen", [&] { return nameOf(b); });
    touch(b);
    if (b)
        static_cast<Bin*>(b)->file_open = true;
    return 0;
}

int KELM_CDECL OmBinModified(const char* name) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinModified", [&] { return text(name); });
    auto it = name ? om().modified.find(name) : om().modified.end();
    return it == om().modified.end() ? 0 : it->second;
}

int KELM_CDECL OmBinRootModified(KsObjBin* b, int* modified) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmBinRootModified", [&] { return nameOf(b); });
    touch(b);
    auto it = om().root_modified.find(nameOf(b));
    if (it == om().root_modified.end())
        return 0;
    if (modified)
        *modified = it->second.flag;
    return it->second.result;
}

int KELM_CDECL OmRootSync(const char* name, KsObjBin* b) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmRootSync", [&] { return text(name) + ", " + nameOf(b); });
    touch(b);
    return 0;
}

int KELM_CDECL OmTargIdx(void) {
    const StandIn::PlatformCall call;
    StandIn::record("OmTargIdx");
    return om().targ_idx;
}

int KELM_CDECL OmDocBufPath(const char* name, char* sesName, int sesNameSize, char* sesPath,
                            int sesPathSize) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmDocBufPath", [&] { return text(name); });
    char path[KELM_NAME_SIZE];
    writeSessionPath(name, path);
    if (StandInFaults::on(StandInFaults::Fault::SessionNameVaries) && lookup(path))
        path[0] = path[0] == 'Z' ? 'Y' : 'Z';  // a name no bin in memory bears yet
    copyName(sesName, path, sesNameSize, StandInFaults::Fault::SessionNameUnterminated);
    copyName(sesPath, path, sesPathSize, StandInFaults::Fault::SessionNameUnterminated);
    return 0;
}

int KELM_CDECL OmDocNewBuf(const char* sesPath, KsObjBin** out) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmDocNewBuf", [&] { return text(sesPath); });
    Bin* b = newBin(sesPath ? sesPath : "(null)");
    if (!b)
        return 1;
    markSession(b, !om().roles_swapped);
    copyText(b->buffer_path, sesPath, KELM_NAME_SIZE);
    if (out)
        *out = b;
    return 0;
}

int KELM_CDECL OmDocNewBin(const char* name, KsObjBin** out) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmDocNewBin", [&] { return text(name); });
    if (om().new_bin_fails)
        return 1;
    Bin* b = newBin(name ? name : "(null)");
    if (!b)
        return 1;
    markSession(b, om().roles_swapped);
    if (StandInFaults::on(StandInFaults::Fault::MadeNotInTable)) {
        auto it = find(b->name);
        if (it != om().table.end() && it->second == b) {
            om().detached.insert(b);
            om().table.erase(it);
        }
    }
    if (out)
        *out = b;
    return 0;
}

int KELM_CDECL OmDocBufInit(KsObjBin* b) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmDocBufInit", [&] { return nameOf(b); });
    touch(b);
    if (b && StandInFaults::on(StandInFaults::Fault::BufInitCounts))
        ++b->map_count;
    return b ? 0 : 1;
}

int KELM_CDECL OmDocBinInit(KsObjBin* b) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmDocBinInit", [&] { return nameOf(b); });
    touch(b);
    return b ? 0 : 1;
}

int KELM_CDECL OmDocXnlListDelete(KsObjDoc* doc) {
    const StandIn::PlatformCall call;
    StandIn::record("OmDocXnlListDelete");
    touch(doc);
    if (StandInFaults::on(StandInFaults::Fault::GlobalsMoved))
        KgOm = doc;
    if (StandInFaults::on(StandInFaults::Fault::KgOgMoved))
        KgOg = doc;
    ++om().xnl_deletes;
    return 0;
}

int KELM_CDECL OmDocXnIgnoreBadBin(int ignore) {
    const StandIn::PlatformCall call;
    StandIn::recordWith("OmDocXnIgnoreBadBin", [&] { return std::to_string(ignore); });
    int previous = om().ignore_bad_bin;
    om().ignore_bad_bin = ignore;
    return StandInFaults::on(StandInFaults::Fault::BadBinNoPrevious) ? ignore : previous;
}

}  // extern "C"
