// State-machine fuzzer: decodes its input into a sequence of operations on
// the document system and the stand-in platform (documents created,
// deleted, renamed, cleared; the current and global record moved;
// references listed and updated with any pass bits; bins touched, stored,
// mapped and unmapped by the object manager; listeners that throw or call
// back into the registry; null and overlong names, invalid enumerators and
// indices) and checks the model's invariants after every operation.
//
// Built without assertions: invalid enumerators and indices are then
// answered as documented for release builds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "SystemModel.h"

namespace {

using Proof::SystemModel;
namespace ds = TALVOR::KELM::Ds;

// Operations run without a violation, over the whole run.
unsigned long long g_operations = 0;

void printTotal() {
    std::fprintf(stderr, "fuzz: %llu operations, 0 violations\n", g_operations);
}

// Reads the input a byte at a time; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int small(int lo, int hi) { return lo + byte() % (hi - lo + 1); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

const std::vector<std::string>& namePool() {
    static const std::vector<std::string> pool = {
        "A", "a", "B", "Part1", "PART1", "dir\\A", "other\\A", "x/y", "", "Session",
        std::string(255, 'n'), std::string(256, 'n'), std::string(257, 'n'), std::string(4096, 'n'),
        "p\\" + std::string(257, 'm'), "C.ses", "Ref1", "ref1", "Ref1x", "A.bak"};
    return pool;
}

// A document name or path from the pool, or null.
const char* name(Input& in) {
    const auto& pool = namePool();
    std::size_t i = in.byte() % (pool.size() + 1);
    return i == pool.size() ? nullptr : pool[i].c_str();
}

// A bin name: a pool name as it is, as a session bin or as a backup bin.
std::string binName(Input& in) {
    const auto& pool = namePool();
    std::uint8_t b = in.byte();
    std::string base = Proof::filePart(pool[b % pool.size()]);
    static const char* const suffix[] = {"", ".ses", ".bak"};
    return Proof::tableKey(base + suffix[(b / pool.size()) % 3]);
}

[[noreturn]] void violation(const std::string& what) {
    std::fprintf(stderr, "VIOLATION after %llu operations:\n%s\n", g_operations, what.c_str());
    std::abort();
}

class Driver {
public:
    explicit Driver(SystemModel& model) : m_(model) {}

    void run(Input& in) {
        m_.reset();
        global_ = SystemModel::Doc();
        while (in.more()) {
            step(in);
            std::string v = m_.violations();
            if (trace_ || !v.empty())
                dump();
            if (!v.empty())
                violation(v);
            ++g_operations;
        }
        m_.reset();
        std::string v = m_.violations();
        if (!v.empty())
            violation("after tear-down: " + v);
    }

private:
    ds::System* sys() { return ds::System::instance(); }

    // The documents, their bins and references, and every mapped bin.
    void dump() {
        auto shortName = [](const char* n) { return std::string(n).substr(0, 12); };
        for (ds::Document* d : m_.listedDocs()) {
            std::fprintf(stderr, "  doc %s buffer %s target %s refs", shortName(d->name()).c_str(),
                         d->bufferDatabase() ? shortName(d->bufferDatabase()->name()).c_str() : "-",
                         d->targetDatabase() ? shortName(d->targetDatabase()->name()).c_str() : "-");
            for (const auto& r : m_.doc(d).refs)
                std::fprintf(stderr, " %s", shortName(r.first.c_str()).c_str());
            std::fprintf(stderr, "\n");
        }
        for (const std::string& b : StandIn::mappedBins())
            std::fprintf(stderr, "  bin %s count %d\n", shortName(b.c_str()).c_str(),
                         StandIn::bin(b)->map_count);
    }

    // A listed document, or null when none is listed; sometimes the
    // session document.
    ds::Document* pick(Input& in, bool global_too) {
        const auto& docs = m_.listedDocs();
        std::size_t n = docs.size() + (global_too ? 1 : 0);
        if (n == 0)
            return nullptr;
        std::size_t i = in.byte() % n;
        return i < docs.size() ? docs[i] : &ds::Document::Global;
    }

    SystemModel::Doc& stateOf(ds::Document* d) {
        return d == &ds::Document::Global ? global_ : m_.state(d);
    }

    KsObjDoc* record(Input& in) {
        switch (in.byte() % 4) {
        case 0: return nullptr;
        case 1: return ds::Document::Global.object();
        case 2: return &m_.foreign;
        default: {
            ds::Document* d = pick(in, false);
            return d ? d->object() : nullptr;
        }
        }
    }

    // A host action for one notification.
    std::function<void(ds::Document*)> action(Input& in) {
        const char* n = name(in);
        switch (in.byte() % 6) {
        case 0: return nullptr;
        case 1: return [](ds::Document*) { throw Proof::ListenerError(); };
        case 2: return [this, n](ds::Document*) { capped([&] { m_.create(n); }); };
        case 3: return [this, n](ds::Document*) { m_.remove(n); };
        case 4: return [this](ds::Document* d) { m_.remove(d->name()); };
        default: return [this](ds::Document*) { SystemModel::call([&] { sys()->clearDocuments(); }); };
        }
    }

    template <class F>
    void capped(F&& f) {
        if (m_.listedDocs().size() < 12)
            f();
    }

    void renameChecked(ds::Document* d, const char* newName, bool direct) {
        if (!d || !newName || d->name() == std::string(newName))
            return;
        if (direct)
            m_.rename(d, newName);
        else
            m_.renameListed(m_.doc(d).name.c_str(), newName);
    }


    void step(Input& in) {
        try {
            op(in);
        } catch (const Proof::ListenerError&) {
        } catch (const Proof::ListerError&) {
        } catch (const std::exception& e) {
            violation(std::string("unexpected exception: ") + e.what());
        }
    }

    void op(Input& in) {
        const int code = in.byte() % 26;
        if (trace_)
            std::fprintf(stderr, "op %d\n", code);
        switch (code) {
        case 0: capped([&] { m_.create(name(in)); }); break;
        case 1: m_.remove(name(in)); break;
        case 2: {
            const char* from = name(in);
            const char* to = name(in);
            ds::Document* d = from ? m_.findListed(from) : nullptr;
            if (!d || !to || m_.findListed(to))
                m_.renameListed(from, to);  // refused or a no-op: no bin moves
            else
                renameChecked(d, to, false);
            break;
        }
        case 3: {
            ds::Document* d = pick(in, false);
            const char* to = name(in);
            if (d && !to)
                m_.rename(d, nullptr);
            else
                renameChecked(d, to, true);
            break;
        }
        case 4: SystemModel::call([&] { sys()->clearDocuments(); }); break;
        case 5: SystemModel::call([&] { sys()->init(); }); break;
        case 6: SystemModel::call([&] { sys()->exit(); }); break;
        case 7: KgOm = record(in); break;
        case 8: KgOg = record(in); break;
        case 9: {
            m_.listed.clear();
            for (int i = in.small(0, 6); i > 0; --i)
                m_.listed.push_back(binName(in));
            break;
        }
        case 10: m_.setLister(static_cast<SystemModel::Lister>(in.small(0, 2))); break;
        case 11: {
            ds::Document* d = pick(in, true);
            if (!d)
                break;
            int flags = static_cast<std::int8_t>(in.byte());
            if (in.byte() % 2)
                KgOm = d->object();  // the usual way: the document is current
            m_.update(d, flags);
            break;
        }
        case 12: StandIn::setModifyCount(binName(in), in.small(-2, 5)); break;
        case 13: {
            std::string b = binName(in);
            if (in.byte() % 2)
                StandIn::setBinModified(b, in.small(0, 1));
            else
                StandIn::setRootModified(b, in.small(0, 1), in.small(0, 1));
            break;
        }
        case 14: StandIn::addStoredBin(binName(in)); break;
        case 15: StandIn::mapBin(binName(in)); break;
        case 16: {
            // The object manager unmaps a bin that no Database wraps, also
            // one that documents reference.
            std::string b = binName(in);
            KsObjBin* bin = StandIn::bin(b);
            if (bin && !m_.wrapped(bin))
                StandIn::dropBin(b);
            break;
        }
        case 17: m_.setTargIdx(in.small(-1, 2)); break;
        case 18: {
            auto a = action(in);
            switch (in.byte() % 4) {
            case 0: m_.on_created = a; break;
            case 1: m_.on_added = a; break;
            case 2: m_.on_removing = a; break;
            default: m_.on_deleting = a; break;
            }
            break;
        }
        case 19: slots(in); break;
        case 20: named(in); break;
        case 21: flags(in); break;
        case 22: transactions(in); break;
        case 23: queries(in); break;
        case 24: {
            const char* dir = name(in);
            if (!dir)
                break;
            if (in.byte() % 2)
                SystemModel::call([&] { sys()->appendDirectory(dir); });
            else
                m_.expect(SystemModel::call([&] { return sys()->removeDirectory(dir); }),
                          "removeDirectory returned false");
            break;
        }
        default: accessors(in); break;
        }
    }

    void slots(Input& in) {
        ds::Document* d = pick(in, true);
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        int raw = in.small(-2, ds::Variable::NameSize + 1);
        auto slot = static_cast<ds::Variable::Name>(raw);
        bool valid = raw >= 0 && raw < ds::Variable::NameSize;
        int value = in.byte();
        switch (in.byte() % 3) {
        case 0:
            d->setVariable(slot, ds::Variable(value));
            if (valid)
                s.slots[raw] = value;
            break;
        case 1:
            d->clearVariable(slot);
            if (valid)
                s.slots[raw] = -1;
            break;
        default: {
            // The non-const overload hands out a scratch Variable for an
            // invalid name; writing to it must reach no slot.
            ds::Variable& v = d->variable(slot);
            v = ds::Variable(value);
            if (valid)
                s.slots[raw] = value;
            break;
        }
        }
        const ds::Document* cd = d;
        for (int i = 0; i < ds::Variable::NameSize; ++i) {
            const ds::Variable& v = cd->variable(static_cast<ds::Variable::Name>(i));
            int got = v.isValid() ? boost::any_cast<int>(v.toAny()) : -1;
            m_.expect(got == s.slots[i], "a variable slot lost its value");
        }
        m_.expect(!cd->variable(static_cast<ds::Variable::Name>(raw < 0 ? -1 : 18)).isValid(),
                  "an invalid slot reads as a value");
    }

    void named(Input& in) {
        ds::Document* d = pick(in, false);  // the session document's names outlive inputs
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        const char* key = name(in);
        int value = in.byte();
        switch (in.byte() % 3) {
        case 0:
            d->setVariable(key, ds::Variable(value));
            if (key)
                s.named[key] = value;
            break;
        case 1:
            d->clearVariable(key);
            if (key && s.named.count(key))
                s.named[key] = -1;
            break;
        default: break;
        }
        m_.expect(d->hasVariable(key) == (key && s.named.count(key)), "hasVariable is wrong");
        const ds::Variable fallback;
        const ds::Document* cd = d;
        for (const auto& entry : s.named) {
            const ds::Variable& v = cd->variable(entry.first.c_str(), fallback);
            int got = &v == &fallback ? -2 : v.isValid() ? boost::any_cast<int>(v.toAny()) : -1;
            m_.expect(got == entry.second, "a named variable lost its value");
        }
        m_.expect(&cd->variable(nullptr, fallback) == &fallback, "a null name found a variable");
    }

    void flags(Input& in) {
        ds::Document* d = pick(in, true);
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        int raw = in.small(-2, 3);
        auto flag = static_cast<ds::Variable::Flag>(raw);
        bool valid = raw >= 0 && raw < ds::Variable::FlagSize;
        bool on = in.byte() % 2;
        bool threw = false;
        try {
            if (in.byte() % 2) {
                d->setFlag(flag, on);
                if (valid)
                    s.flags[raw] = on;
            } else {
                bool got = d->hasFlag(flag);
                m_.expect(!valid || got == s.flags[raw], "a flag lost its state");
            }
        } catch (const std::out_of_range&) {
            threw = true;
        }
        m_.expect(threw == !valid, "a flag outside 0..1 did not throw std::out_of_range");
    }

    void transactions(Input& in) {
        ds::Document* d = pick(in, true);
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        if (in.byte() % 3) {
            const char* op = name(in);
            const char* arg = name(in);
            d->addTransactionOp(const_cast<char*>(op), const_cast<char*>(arg));
            if (op)
                s.log.push_back(arg ? std::string(op) + "------" + arg : std::string(op));
            return;
        }
        std::string expected;
        for (const std::string& e : s.log)
            expected += e + "\r\n";
        s.log.clear();
        const char* all = d->getAllTransactions();
        m_.expect(all && expected == all, "getAllTransactions lost or changed entries");
    }

    void queries(Input& in) {
        const char* n = name(in);
        ds::Document* expected = n ? m_.findListed(n) : nullptr;
        m_.expect(sys()->document(n) == expected, "document(name) is wrong");
        m_.expect(sys()->existsDocument(n) == (expected != nullptr), "existsDocument is wrong");
        int count = sys()->count();
        int i = in.small(-2, count + 1);
        ds::Document* at = sys()->documentAt(i);
        bool inside = i >= 0 && i < count;
        m_.expect(inside ? at == m_.listedDocs()[static_cast<std::size_t>(i)] : at == nullptr,
                  "documentAt is wrong");
        ds::Document* active = sys()->activeDocument();
        ds::Document* owner = ds::Document::from(KgOm);
        m_.expect(active == (owner ? owner : &ds::Document::Global), "activeDocument is wrong");
        m_.expect(sys()->globalDocument() == &ds::Document::Global, "globalDocument is wrong");
    }

    void accessors(Input& in) {
        ds::Document* d = pick(in, true);
        if (!d)
            return;
        m_.expect(ds::Document::from(d->object()) == d, "from(object()) is not the document");
        m_.expect(d->activeDatabase() == d->bufferDatabase(), "the active database is not the buffer");
        m_.expect(d->sourceDatabase() == nullptr, "a source database appeared");
        for (ds::Database* db : {d->bufferDatabase(), d->targetDatabase()}) {
            if (!db)
                continue;
            m_.expect(db->document() == d, "a database names another document");
            m_.expect(db->name() && db->sourcePath() && db->bufferPath(), "a database text is null");
            m_.expect(db->isModified() == (db->object()->modify_count != 0), "isModified is wrong");
            (void)db->isReadOnly();
            (void)db->isForceSaveAs();
        }
        if (d->targetDatabase())
            m_.expect(d->isModified() == d->targetDatabase()->isModified(), "isModified is wrong");
    }

    SystemModel& m_;
    const bool trace_ = std::getenv("DS_FUZZ_TRACE") != nullptr;  // list the operations
    SystemModel::Doc global_;  // the session document's host state
};

}  // namespace

namespace {
bool g_registry = true;  // the registry creates documents
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(printTotal);
    ds::System* sys = ds::System::instance();
    sys->init();
    g_registry = sys->createDocument("Registry-Probe") != nullptr;
    sys->clearDocuments();
    if (!g_registry)
        std::fprintf(stderr, "fuzz: the registry creates no documents yet; nothing to run\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!g_registry)
        return 0;
    static SystemModel model;
    Driver driver(model);
    Input in(data, size);
    driver.run(in);
    return 0;
}
