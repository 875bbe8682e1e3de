// Rules of the core library and the application base: service start and
// stop, bounded texts, paths, the search path, memory, the base object and
// the referenced-bins lister.
#include <algorithm>
#include <cstring>
#include <string>

#include "Canary.h"
#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"
#include "NamedCall.h"
#include "Rules.h"

namespace {

// The global and current records as the check found them, and the record
// it puts in their place while it runs, as the library's session document
// does.
struct Globals {
    // Static storage zeroes this record and keeps it alive for as long as KgOg and KgOm point at
    // it.
    KsObjDoc session{};
    // Null until checkServicesStart has read the globals, so running checkServicesStop first would
    // put nulls into them.
    KsObjDoc* foundGlobal = nullptr;
    KsObjDoc* foundCurrent = nullptr;
};

Globals& globals() {
    static Globals state;
    return state;
}

std::string sizeText(int size) {
    return "size " + std::to_string(size);
}

}  // namespace

// Starts the services from the bottom up: tracing and errors, then memory, paths and the rest,
// with the object manager last. checkServicesStop takes them down in exactly the reverse order, so
// a service added here needs its counterpart at the mirrored place there.
void checkServicesStart(Verdict& v, const Options&) {
    Ap::Base::instance()->logVariable(Ap::Variable::CadVersion, &TlCadVer);
    Ap::Base::instance()->logVariable(Ap::Variable::CadRevision, &TlCadRev);
    Ts::TraceService::init();
    TlEs::ErrorService::init();
    callByName(v, NAMED(KrMemInit));
    callByName(v, NAMED(KrPathInit));
    callByName(v, NAMED(KrAcmLoad));
    callByName(v, NAMED(KrToolsInit), 0, 0);
    callByName(v, NAMED(KrMathInit), 0, 0);
    callByName(v, NAMED(KrDmgrInit), 0, 0);
    callByName(v, NAMED(KrOmInit), 0, 0);
    // Read only after KrOmInit, so the pointers saved are those in force once the object manager
    // has started.
    Globals& g = globals();
    g.foundGlobal = KgOg;
    g.foundCurrent = KgOm;
    KgOg = KgOm = &g.session;
}

void checkServicesStop(Verdict& v, const Options&) {
    Globals& g = globals();
    // The found pointers go back before KrOmExit, so the object manager shuts down with the
    // globals it had after its start and not with the check's own record.
    KgOg = g.foundGlobal;
    KgOm = g.foundCurrent;
    callByName(v, NAMED(KrOmExit));
    callByName(v, NAMED(KrDmgrExit));
    callByName(v, NAMED(KrMathExit));
    callByName(v, NAMED(KrToolsExit));
    callByName(v, NAMED(KrAcmFree));
    callByName(v, NAMED(KrPathFree));
    callByName(v, NAMED(KrMemExit));
    TlEs::ErrorService::exit();
    Ts::TraceService::exit();
}

// Expects dest to hold the first min(length, size - 1) bytes and a NUL: 7 bytes into 8 fit whole,
// 8 bytes into 8 keep 7, and 1 byte into 1 keeps none.
void checkStrCpyBounded(Verdict& v, const Options&) {
    struct Case {
        std::size_t sourceLength;
        int size;
    };
    // Shorter than, as long as and longer than the room; the library passes 256.
    const Case cases[] = {{0, 8}, {3, 8},     {7, 8},     {8, 8},    {20, 8},
                          {1, 1}, {255, 256}, {256, 256}, {400, 256}};
    for (const Case& c : cases) {
        const std::string source(c.sourceLength, 's');
        Canary dest(static_cast<std::size_t>(c.size));
        KrStrCpy(dest.data(), source.c_str(), c.size);
        const std::string what =
            "KrStrCpy of " + std::to_string(c.sourceLength) + " bytes, " + sizeText(c.size);
        // The comparison below runs strlen on dest, so a case that fails checkBounded goes no
        // further.
        if (!checkBounded(v, dest, what))
            continue;
        const std::size_t kept = std::min(c.sourceLength, static_cast<std::size_t>(c.size - 1));
        v.check(source.compare(0, kept, dest.text()) == 0 && std::strlen(dest.text()) == kept,
                what + ": copied " + std::to_string(std::strlen(dest.text())) +
                    " bytes, expected " + std::to_string(kept));
    }
}

void checkStrrchrLast(Verdict& v, const Options&) {
    const char text[] = "C:\\one\\two\\P";
    const char* last = KrStrrchr(text, '\\');
    // The backslashes stand at offsets 2, 6 and 10; only the last one is right, and the result
    // must point into text itself.
    v.check(last == text + 10, "KrStrrchr(\"C:\\one\\two\\P\", '\\\\') is not the last backslash");
    v.check(KrStrrchr("Plain", '\\') == nullptr,
            "KrStrrchr of a text without backslash is not null");
    v.check(KrStrrchr("", '\\') == nullptr, "KrStrrchr of the empty text is not null");
}

namespace {

// Whether `dir` is the directory part of `path`, whose last backslash is
// at `last`: the path before it, with or without the backslash.
bool isDirectoryPart(const std::string& path, std::size_t last, const char* dir) {
    return path.substr(0, last) == dir || path.substr(0, last + 1) == dir;
}

}  // namespace

void checkPathDir(Verdict& v, const Options&) {
    const std::string path = "C:\\one\\two\\P";
    Canary dir(KELM_PATH_SIZE);
    KrPathDir(path.c_str(), dir.data(), dir.size());
    if (checkBounded(v, dir, "KrPathDir of " + quoted(path.c_str())))
        v.check(isDirectoryPart(path, 10, dir.text()),
                "KrPathDir of " + quoted(path.c_str()) + " gave " + quoted(dir.text()));
    // The library passes any text with a backslash, however long.
    const std::string longPath = "C:\\" + std::string(400, 'd') + "\\P";
    // Only the bounds are checked for the long path; what the call keeps of it is left open.
    for (int size : {KELM_PATH_SIZE, 8}) {
        Canary small(static_cast<std::size_t>(size));
        KrPathDir(longPath.c_str(), small.data(), small.size());
        checkBounded(v, small, "KrPathDir of a 406-byte path, " + sizeText(size));
    }
}

void checkPathName(Verdict& v, const Options&) {
    const std::string path = "C:\\one\\two\\Part";
    Canary name(KELM_PATH_SIZE);
    KrPathName(path.c_str(), name.size(), name.data());
    if (checkBounded(v, name, "KrPathName of " + quoted(path.c_str())))
        v.check(std::strcmp(name.text(), "Part") == 0,
                "KrPathName of " + quoted(path.c_str()) + " gave " + quoted(name.text()));
    const std::string longPath = "C:\\dir\\" + std::string(400, 'n');
    for (int size : {KELM_PATH_SIZE, 8}) {
        Canary small(static_cast<std::size_t>(size));
        KrPathName(longPath.c_str(), small.size(), small.data());
        checkBounded(v, small, "KrPathName of a 400-byte file name, " + sizeText(size));
    }
}

void checkSearchPathAdd(Verdict& v, const Options&) {
    const char dir[] = "C:\\ds-platform-check\\search";
    const int added = DmPathAdd(dir);
    v.check(added == 0, "DmPathAdd(" + quoted(dir) + ") returned " + std::to_string(added) +
                            ", not 0 for success");
    // Runs whatever DmPathAdd returned, so an unexpected result does not skip the removal of the
    // check's directory.
    DmPathDel(dir);
}

void checkMemoryBlocks(Verdict& v, const Options&) {
    // The sizes are 1, 256 and 16384 bytes; for size 1 the first and last byte tested are the
    // same.
    for (unsigned size : {1u, 256u, 64u * 256u}) {
        void* block = KrMemAlloc(size);
        if (!v.check(block != nullptr, "KrMemAlloc(" + std::to_string(size) + ") returned null"))
            continue;
        std::memset(block, 0x5a, size);
        const auto* bytes = static_cast<const unsigned char*>(block);
        v.check(bytes[0] == 0x5a && bytes[size - 1] == 0x5a,
                "a block of KrMemAlloc(" + std::to_string(size) + ") does not keep its bytes");
        KrMemFree(&block);
    }
}

void checkBaseInstance(Verdict& v, const Options&) {
    Ap::Base* base = Ap::Base::instance();
    v.check(base != nullptr, "Ap::Base::instance() returned null");
    v.check(Ap::Base::instance() == base, "Ap::Base::instance() returned another object");
}

void checkReferencedBinsLister(Verdict& v, const Options&) {
    Ap::Base* base = Ap::Base::instance();
    if (!base)
        return v.fail("no base object to ask for function code 12");
    // The function table gives a generic procedure type, which is cast to KsRefBinLister before
    // the call. A null one is only noted, so the rule still passes.
    const Ap::Function::Proc proc = base->function(Ap::Function::ReferencedBins);
    if (!proc)
        return v.note("function code 12 is null: the application has no lister");
    int count = 0;
    KsBinName* names = nullptr;
    reinterpret_cast<KsRefBinLister>(proc)(&count, &names);
    v.check(count >= 0, "the lister wrote a negative count, " + std::to_string(count));
    // A negative count has failed above and skips the names here; a positive count with a null
    // array fails here and skips them too, since check returns false.
    if (count > 0 && v.check(names != nullptr, "the lister wrote a count and no array")) {
        // memchr stays within one entry of KELM_NAME_SIZE bytes, so a name without a NUL is
        // reported without reading on into the next.
        for (int i = 0; i < count; ++i)
            v.check(std::memchr(names[i], '\0', KELM_NAME_SIZE) != nullptr,
                    "name " + std::to_string(i) + " of the lister has no NUL within 256 bytes");
    }
    // The caller gives the array back once the lister has returned, even when the count is 0 or
    // negative.
    if (names)
        KrMemFree(&names);
}
