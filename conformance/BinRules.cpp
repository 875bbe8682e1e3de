// Rules of bins: the library's own count, the table of bins in memory,
// unmapping, locating, and the bad-bin setting.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "KelmOm.h"
#include "Rules.h"
#include "ScratchBin.h"
#include "Verdict.h"

namespace {

// A 256-byte text field, also when it holds no NUL.
std::string fieldText(const char (&field)[KELM_NAME_SIZE]) {
    const void* end = std::memchr(field, '\0', KELM_NAME_SIZE);
    return std::string(field, end ? static_cast<const char*>(end) : field + KELM_NAME_SIZE);
}

std::string countText(const KsObjBin* bin) {
    return std::to_string(bin->map_count);
}

// The fields of a bin record that the library reads, to compare a record
// before and after a call.
struct NamedFields {
    std::string source_path, buffer_path, reopen_path;
    std::int32_t modify_count, map_count;
    std::uint8_t read_only, root_sync, force_save_as;

    explicit NamedFields(const KsObjBin& bin)
        : source_path(fieldText(bin.source_path)),
          buffer_path(fieldText(bin.buffer_path)),
          reopen_path(fieldText(bin.reopen_path)),
          modify_count(bin.modify_count),
          map_count(bin.map_count),
          read_only(bin.read_only),
          root_sync(bin.root_sync),
          force_save_as(bin.force_save_as) {}

    bool operator==(const NamedFields& o) const {
        return source_path == o.source_path && buffer_path == o.buffer_path &&
               reopen_path == o.reopen_path && modify_count == o.modify_count &&
               map_count == o.map_count && read_only == o.read_only && root_sync == o.root_sync &&
               force_save_as == o.force_save_as;
    }
};

}  // namespace

void checkCreatedCountZero(Verdict& v, const Options&) {
    std::string sessionName;
    const ScratchBin buffer = newBufferBin(v, "DsCheckCountDoc", sessionName);
    if (buffer)
        v.check(buffer.get()->map_count == 0,
                "OmDocNewBuf made a bin with map_count " + countText(buffer.get()) + ", not 0");
    const ScratchBin target = newTargetBin(v, "DsCheckCountDoc");
    if (target)
        v.check(target.get()->map_count == 0,
                "OmDocNewBin made a bin with map_count " + countText(target.get()) + ", not 0");
}

void checkCreatedInTable(Verdict& v, const Options&) {
    std::string sessionName;
    const ScratchBin buffer = newBufferBin(v, "DsCheckTableDoc", sessionName);
    if (buffer)
        v.check(binInMemory(sessionName) == buffer.get(),
                "OmBinPtr(" + quoted(sessionName.c_str()) +
                    ") does not find the buffer bin OmDocNewBuf made for that session name");
    const ScratchBin target = newTargetBin(v, "DsCheckTableDoc");
    if (target) {
        v.check(binInMemory("DsCheckTableDoc") == target.get(),
                "OmBinPtr does not find the bin OmDocNewBin made under that name");
        v.check(std::strcmp(OmNameGet(target.get()), "DsCheckTableDoc") == 0,
                "OmNameGet of the bin OmDocNewBin(\"DsCheckTableDoc\") made is " +
                    quoted(OmNameGet(target.get())));
    }
}

void checkCountUntouched(Verdict& v, const Options&) {
    std::string sessionName;
    const ScratchBin buffer = newBufferBin(v, "DsCheckUntouchedDoc", sessionName);
    const ScratchBin target = newTargetBin(v, "DsCheckUntouchedDoc");
    if (!buffer || !target)
        return;
    KsObjBin* const b = buffer.get();
    KsObjBin* const t = target.get();
    constexpr std::int32_t kHolders = 7;
    b->map_count = kHolders;
    t->map_count = kHolders;
    auto expectCounts = [&](const char* call) {
        v.check(b->map_count == kHolders && t->map_count == kHolders,
                std::string(call) + " changed map_count (buffer bin " + countText(b) +
                    ", target bin " + countText(t) + ", set to 7)");
    };
    // The calls of a rename, as the library makes them, for both bins.
    for (KsObjBin* bin : {b, t}) {
        const std::string name = OmNameGet(bin);
        const std::string renamed = name + "-renamed";
        OmBinFileClose(bin, 1);
        expectCounts("OmBinFileClose");
        OmBinRemove(name.c_str(), 0);
        expectCounts("OmBinRemove");
        OmNameSet(bin, renamed.c_str());
        expectCounts("OmNameSet");
        OmBinMap(bin);
        expectCounts("OmBinMap");
        OmBinFileOpen(bin, 1);
        expectCounts("OmBinFileOpen");
        char bak_name[KELM_NAME_SIZE] = {};
        OmBinBakBinName(bin, bak_name, KELM_NAME_SIZE);
        expectCounts("OmBinBakBinName");
        KsObjBin* found = nullptr;
        OmBinPtr(renamed.c_str(), &found);
        expectCounts("OmBinPtr");
        OmRootSync(renamed.c_str(), bin);
        expectCounts("OmRootSync");
        OmBinModified(renamed.c_str());
        int rootFlag = 0;
        OmBinRootModified(bin, &rootFlag);
        expectCounts("OmBinModified or OmBinRootModified");
    }
    // Other bins coming and going.
    {
        const ScratchBin other = newTargetBin(v, "DsCheckUntouchedOther");
        expectCounts("OmDocNewBin of another bin");
    }
    expectCounts("OmBinUnMap of another bin");
    OmDocBufInit(b);
    expectCounts("OmDocBufInit");
    OmDocBinInit(t);
    expectCounts("OmDocBinInit");
    KsObjDoc record{};
    OmDocXnlListDelete(&record);
    OmTargIdx();
    expectCounts("OmDocXnlListDelete or OmTargIdx");
}

void checkRemoveDetaches(Verdict& v, const Options&) {
    const std::string name = "DsCheckRemove";
    const ScratchBin target = newTargetBin(v, name);
    if (!target)
        return;
    KsObjBin* const t = target.get();
    t->map_count = 3;
    const NamedFields before(*t);
    OmBinRemove(name.c_str(), 0);
    v.check(binInMemory(name) == nullptr, "OmBinPtr still finds the bin after OmBinRemove");
    v.check(NamedFields(*t) == before, "OmBinRemove changed a field of the record");
    const char* borne = OmNameGet(t);
    v.check(borne && name == borne, "OmNameGet of a removed bin is " + quoted(borne));
    OmBinMap(t);
    v.check(binInMemory(name) == t, "OmBinMap does not enter a removed bin again");
}

void checkMapUnderName(Verdict& v, const Options&) {
    const std::string before = "DsCheckMapOld";
    const std::string after = "DsCheckMapNew";
    const ScratchBin target = newTargetBin(v, before);
    if (!target)
        return;
    KsObjBin* const t = target.get();
    OmBinRemove(before.c_str(), 0);
    OmNameSet(t, after.c_str());
    const char* borne = OmNameGet(t);
    v.check(borne && after == borne,
            "OmNameGet after OmNameSet(" + quoted(after.c_str()) + ") is " + quoted(borne));
    OmBinMap(t);
    v.check(binInMemory(after) == t, "OmBinMap does not enter the bin under the name it bears");
    v.check(binInMemory(before) == nullptr, "OmBinMap enters the bin under its old name");
}

void checkUnmapReleases(Verdict& v, const Options&) {
    const std::string name = "DsCheckUnmap";
    ScratchBin target = newTargetBin(v, name);
    const ScratchBin bystander = newTargetBin(v, "DsCheckUnmapBystander");
    if (!target || !bystander)
        return;
    target.get()->map_count = 5;
    OmBinUnMap(name.c_str(), 0);
    target.forget();
    v.check(binInMemory(name) == nullptr, "OmBinPtr still finds the bin after OmBinUnMap");
    v.check(binInMemory("DsCheckUnmapBystander") == bystander.get(),
            "OmBinUnMap of one name took another bin out of memory");
    OmBinUnMap("DsCheckUnmapNotInMemory", 0);
    v.check(binInMemory("DsCheckUnmapBystander") == bystander.get(),
            "OmBinUnMap of a name not in memory took another bin out of memory");
    // A bin made anew under the name is a fresh one, not the old record.
    const ScratchBin again = newTargetBin(v, name);
    if (again)
        v.check(
            again.get()->map_count == 0,
            "a bin made again after OmBinUnMap starts with map_count " + countText(again.get()));
}

namespace {

// Locates the bin `name`, in storage and not in memory (`label` says which
// one), and checks what the library relies on of a located bin: 0 and the
// bin, bearing the name, in memory, at map_count 0, and `adopt` (the
// library's adoption call, `adoptCall`) leaving the count alone.
template <class Adopt>
void checkLocated(Verdict& v, const std::string& name, const std::string& label,
                  const char* adoptCall, Adopt adopt) {
    const std::string what = "OmBinLocate(" + quoted(name.c_str()) + ")";
    if (!v.check(binInMemory(name) == nullptr, label + " is in memory already"))
        return;
    KsObjBin* bin = nullptr;
    const int result = OmBinLocate(name.c_str(), 0, &bin);
    const ScratchBin located(result == 0 ? bin : nullptr);
    if (!v.check(result == 0 && bin,
                 what + " returned " + std::to_string(result) + (bin ? "" : " and no bin")))
        return;
    v.check(bin->map_count == 0, what + " gave a bin with map_count " + countText(bin) + ", not 0");
    const char* borne = OmNameGet(bin);
    v.check(borne && name.compare(0, KELM_NAME_SIZE - 1, borne) == 0,
            what + " gave a bin named " + quoted(borne));
    v.check(binInMemory(name) == bin, "OmBinPtr does not find the bin " + what + " gave");
    const std::int32_t count = bin->map_count;
    adopt(bin);
    v.check(bin->map_count == count, std::string(adoptCall) + " of " + label +
                                         ", located, changed map_count from " +
                                         std::to_string(count) + " to " + countText(bin) +
                                         ": the bin stays mapped after its document goes");
}

}  // namespace

void checkLocateResult(Verdict& v, const Options& options) {
    KsObjBin* none = nullptr;
    const int missing = OmBinLocate("DsCheckNeverStored", 0, &none);
    v.check(missing != 0, "OmBinLocate of a name not in storage returned 0");
    const ScratchBin wronglyLocated(missing == 0 ? none : nullptr);
    if (options.stored.empty())
        return v.unchecked("no --stored name: a located bin was not checked");
    for (const std::string& name : options.stored)
        checkLocated(v, name, "the --stored bin " + quoted(name.c_str()), "OmDocBinInit",
                     [](KsObjBin* bin) { OmDocBinInit(bin); });
}

void checkLocatedSession(Verdict& v, const Options& options) {
    if (options.storedSessions.empty())
        return v.unchecked("no --stored-session name: a located session bin was not checked");
    for (const std::string& document : options.storedSessions)
        checkLocated(v, sessionNameOf(document),
                     "the session bin of the --stored-session document " +
                         quoted(document.c_str()),
                     "OmDocBufInit", [](KsObjBin* bin) { OmDocBufInit(bin); });
}

void checkBadBinSetting(Verdict& v, const Options&) {
    // Different settings in turn, so that a call returning the setting it
    // was given, or always the same one, cannot pass for one returning the
    // setting it replaced; the last puts back the one found.
    const int found = OmDocXnIgnoreBadBin(1);
    int previous = 1;
    for (int setting : {0, 1, found}) {
        const int replaced = OmDocXnIgnoreBadBin(setting);
        v.check(replaced == previous, "OmDocXnIgnoreBadBin(" + std::to_string(setting) +
                                          ") after (" + std::to_string(previous) +
                                          ") returned " + std::to_string(replaced) +
                                          ", not the setting it replaced");
        previous = setting;
    }
}

void checkUnmapSparesBackup(Verdict& v, const Options&) {
    const std::string name = "DsCheckSpare";
    ScratchBin target = newTargetBin(v, name);
    if (!target)
        return;
    char bak_name[KELM_NAME_SIZE] = {};
    OmBinBakBinName(target.get(), bak_name, KELM_NAME_SIZE);
    bak_name[KELM_NAME_SIZE - 1] = '\0';
    if (!v.check(bak_name[0] != '\0' && name != bak_name,
                 "the backup name of " + quoted(name.c_str()) + " is " + quoted(bak_name)))
        return;
    ScratchBin backup = newTargetBin(v, bak_name);
    if (!backup)
        return;
    OmBinUnMap(name.c_str(), 0);
    target.forget();
    if (!v.check(binInMemory(bak_name) == backup.get(),
                 "OmBinUnMap(" + quoted(name.c_str()) + ") took its backup bin " +
                     quoted(bak_name) +
                     " out of memory too: the document named like the backup loses its target"))
        backup.forget();  // no longer the object manager's to give back
}

void checkUnmapOwnName(Verdict& v, const Options&) {
    const std::string name = "DsCheckUnmapOwn";
    const std::string other = "DsCheckUnmapOwnBystander";
    ScratchBin target = newTargetBin(v, name);
    const ScratchBin bystander = newTargetBin(v, other);
    if (!target || !bystander)
        return;
    KsObjBin* const bin = target.get();
    OmBinUnMap(OmNameGet(bin), 0);
    if (binInMemory(name) == bin) {
        v.fail("OmBinUnMap(OmNameGet(bin)) left the bin in memory: it reads the name after "
               "freeing the record that holds it");
        OmNameSet(bin, name.c_str());  // so that the guard can unmap it
    } else {
        target.forget();
        v.check(binInMemory(name) == nullptr,
                "after OmBinUnMap(OmNameGet(bin)) another bin bears the name");
    }
    v.check(binInMemory(other) == bystander.get(),
            "OmBinUnMap(OmNameGet(bin)) took another bin out of memory");
}

void checkFreedAddressFresh(Verdict& v, const Options&) {
    // Records freed with a count the library may leave on them (a bin the
    // application unmapped behind its back), then as many bins made again.
    constexpr int kRecords = 32;
    constexpr std::int32_t kLeftCount = 9;
    std::set<std::uintptr_t> freed;
    for (int i = 0; i < kRecords; ++i) {
        const std::string name = "DsCheckFreed" + std::to_string(i);
        ScratchBin made = newTargetBin(v, name);
        if (!made)
            return;
        made.get()->map_count = kLeftCount;
        freed.insert(reinterpret_cast<std::uintptr_t>(made.get()));
        OmBinUnMap(name.c_str(), 0);
        made.forget();
    }
    std::vector<ScratchBin> again;
    int reused = 0;
    for (int i = 0; i < kRecords; ++i) {
        const std::string name = "DsCheckFreedAgain" + std::to_string(i);
        again.push_back(newTargetBin(v, name));
        KsObjBin* const bin = again.back().get();
        if (!bin || freed.count(reinterpret_cast<std::uintptr_t>(bin)) == 0)
            continue;
        ++reused;
        v.check(bin->map_count == 0,
                "a bin made at the address of a freed record starts with map_count " +
                    countText(bin) + ", the freed record's: it is never unmapped");
        const char* borne = OmNameGet(bin);
        v.check(borne && name == borne,
                "a bin made at the address of a freed record bears " + quoted(borne));
    }
    if (reused == 0)
        v.note("no bin of " + std::to_string(kRecords) +
               " made after as many were unmapped took a freed record's address: "
               "no record came back to check");
}
