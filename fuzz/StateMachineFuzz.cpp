// State-machine fuzzer: decodes its input, with FuzzedDataProvider, into a
// sequence of operations on the document system and the stand-in platform
// over a small alphabet of names that collide across roles (documents named
// like another's backup or session bin, cut names, referenced targets, bins
// that leave memory and newcomers of their names), besides the rest of the
// system (listeners that throw, re-enter, rename and update, the current
// and global record, variables, flags, transactions, queries, directories,
// lister modes, update with any pass bits, Databases the host keeps, names
// at the name index's length boundaries), and checks the model's
// invariants after every operation and that nothing stays held after
// clearDocuments.
//
// Every operation reads a fixed run of choices whatever the state, so that
// the seed writer can encode scenarios blind. Built without assertions:
// invalid enumerators and indices are then answered as documented for
// release builds.
//
// Environment: DS_FUZZ_TRACE=1 lists the operations and the state after
// each; DS_FUZZ_TOTALS=file appends "operations violations" at exit;
// DS_FUZZ_WRITE_SEEDS=dir writes the seed corpus, replays it and exits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzAlphabet.h"
#include "SeedWriter.h"
#include "Sequences.h"
#include "SystemModel.h"

namespace {

using Fuzz::Op;
using Fuzz::Role;
using Proof::SystemModel;
namespace ds = TALVOR::KELM::Ds;

// Operations run without a violation, violations, and the host actions that
// listeners and listers ran in the middle of an operation, over the process.
unsigned long long g_operations = 0;
unsigned long long g_violations = 0;
unsigned long long g_listener_actions = 0;
unsigned long long g_lister_actions = 0;

// Prints this process' totals and appends them to DS_FUZZ_TOTALS, so that
// a run of several workers can sum them.
void reportTotals() {
    std::fprintf(stderr, "fuzz: %llu operations, %llu violations, %llu listener and %llu lister actions\n",
                 g_operations, g_violations, g_listener_actions, g_lister_actions);
    const char* path = std::getenv("DS_FUZZ_TOTALS");
    if (!path || !*path)
        return;
    if (std::FILE* totals = std::fopen(path, "a")) {
        std::fprintf(totals, "%llu %llu %llu %llu\n", g_operations, g_violations, g_listener_actions,
                     g_lister_actions);
        std::fclose(totals);
    }
}

[[noreturn]] void violation(const std::string& what) {
    std::fprintf(stderr, "VIOLATION after %llu operations:\n%s\n", g_operations, what.c_str());
    ++g_violations;
    reportTotals();
    std::abort();
}

/// A name argument: its text, or a null pointer.
struct Name {
    bool null = true;
    std::string text;

    const char* c_str() const { return null ? nullptr : text.c_str(); }
};

Name named(const std::string& text) {
    return Name{false, text};
}

/// A name as traces show it: long ones by their length and their end.
std::string shown(const std::string& text) {
    if (text.size() <= 40)
        return text;
    return text.substr(0, 4) + "..{" + std::to_string(text.size()) + "}" +
           text.substr(text.size() - 5);
}
std::string shown(const Name& name) {
    return name.null ? "(null)" : shown(name.text);
}
std::string shown(const char* text) {
    return text ? shown(std::string(text)) : "(null)";
}

class Driver {
public:
    Driver(SystemModel& model, FuzzedDataProvider& input, bool trace)
        : m_(model), in_(input), trace_(trace) {}

    /// The operations decoded, in order, when a caller wants them.
    std::vector<Op>* executed = nullptr;

    void run() {
        m_.reset();
        global_ = SystemModel::Doc();
        while (in_.remaining_bytes() > 0) {
            step();
            std::string problems = m_.violations();
            if (trace_ || !problems.empty())
                dump();
            if (!problems.empty())
                violation(problems);
            ++g_operations;
        }
        finish();
    }

private:
    ds::System* sys() { return ds::System::instance(); }

    // --- choices ---------------------------------------------------------------

    std::size_t pick(std::size_t count) {
        return in_.ConsumeIntegralInRange<std::size_t>(0, count - 1);
    }
    int range(int lowest, int highest) { return in_.ConsumeIntegralInRange<int>(lowest, highest); }
    bool choice() { return in_.ConsumeBool(); }

    /// A name: a pool name in a role; the stand-in derives backup, session
    /// and target names. A derived name falls back to the pool name when
    /// nothing of that name is there to derive it from.
    Name name() {
        const Role role = in_.PickValueInArray(Fuzz::kRoles);
        const Fuzz::PoolName& base = Fuzz::namePool()[pick(Fuzz::namePool().size())];
        if (base.null)
            return Name();
        if (role == Role::Literal)
            return named(base.text);
        ds::Document* d = m_.findListed(base.text.c_str());
        if (role == Role::Session)
            return named(StandIn::sessionName(d ? d->name() : base.text));
        KsObjBin* bin = d && d->targetDatabase() ? d->targetDatabase()->object()
                                                 : StandIn::bin(Proof::tableKey(base.text));
        if (!bin)
            return named(base.text);
        if (role == Role::Target)
            return named(OmNameGet(bin));
        char backup[KELM_NAME_SIZE] = {};
        OmBinBakBinName(bin, backup, KELM_NAME_SIZE);
        backup[KELM_NAME_SIZE - 1] = '\0';
        return named(backup);
    }

    /// A document: the listed one of a pool name, the first or last listed,
    /// or the session document (when allowed); null when there is none.
    ds::Document* document(bool global_too) {
        const auto& pool = Fuzz::namePool();
        const std::size_t index = pick(pool.size() + 3);
        const auto& docs = m_.listedDocs();
        if (index < pool.size())
            return pool[index].null ? nullptr : m_.findListed(pool[index].text.c_str());
        switch (static_cast<Fuzz::DocPick>(index - pool.size())) {
        case Fuzz::DocPick::First:
            return docs.empty() ? nullptr : docs.front();
        case Fuzz::DocPick::Last:
            return docs.empty() ? nullptr : docs.back();
        default:
            return global_too ? &ds::Document::Global : nullptr;
        }
    }

    /// A record for KgOm or KgOg: null, the session document's, one no
    /// document owns, or a listed document's; with its label for traces.
    std::pair<KsObjDoc*, std::string> record() {
        const int kind = range(0, 3);
        ds::Document* d = document(false);
        switch (kind) {
        case 0:
            return {nullptr, "null"};
        case 1:
            return {ds::Document::Global.object(), "the session document's record"};
        case 2:
            return {&m_.foreign, "a foreign record"};
        default:
            return {d ? d->object() : nullptr,
                    d ? shown(d->name()) + "'s record" : "null (no document)"};
        }
    }

    /// Names for the application's list of referenced bins, cut to a bin
    /// name's length as its array holds them: the model predicts the
    /// look-ups from the list it is given.
    std::vector<std::string> names(int count) {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i) {
            Name n = name();
            if (!n.null)
                list.push_back(Proof::tableKey(n.text));
        }
        return list;
    }

    // --- trace -----------------------------------------------------------------

    template <class... Args>
    void note(const char* format, Args... args) {
        if (!trace_)
            return;
        std::fputs("op ", stderr);
        if constexpr (sizeof...(Args) == 0)
            std::fputs(format, stderr);
        else
            std::fprintf(stderr, format, args...);
        std::fputs("\n", stderr);
    }

    std::string label(ds::Document* d) const {
        if (!d)
            return "(none)";
        return d == &ds::Document::Global ? "(session document)" : shown(d->name());
    }

    static std::string joined(const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& entry : list)
            text += (text.empty() ? "" : ", ") + shown(entry);
        return "[" + text + "]";
    }

    // The documents, their bins and references, and every mapped bin.
    void dump() {
        for (ds::Document* d : m_.listedDocs()) {
            std::string refs;
            for (const auto& ref : m_.doc(d).refs)
                refs += " " + shown(ref.first) +
                        ("#" + std::to_string(ref.second.serial));
            std::fprintf(stderr, "  doc %s buffer %s target %s refs%s\n", shown(d->name()).c_str(),
                         d->bufferDatabase() ? shown(d->bufferDatabase()->name()).c_str() : "-",
                         d->targetDatabase() ? shown(d->targetDatabase()->name()).c_str() : "-",
                         refs.c_str());
        }
        for (const std::string& bin : StandIn::mappedBins())
            std::fprintf(stderr, "  bin %s #%llu count %d\n", shown(bin).c_str(),
                         static_cast<unsigned long long>(StandIn::serial(StandIn::bin(bin))),
                         StandIn::bin(bin)->map_count);
    }

    // --- operations ------------------------------------------------------------

    void step() {
        try {
            op();
        } catch (const Proof::ListenerError&) {
        } catch (const Proof::ListerError&) {
        } catch (const std::exception& e) {
            violation(std::string("unexpected exception: ") + e.what());
        }
    }

    template <class F>
    void capped(F&& f) {
        if (m_.listedDocs().size() < Fuzz::kMaxListed)
            f();
    }

    // A host action for one notification.
    std::function<void(ds::Document*)> action(const Name& n, int kind) {
        auto act = hostAction(n, kind);
        if (!act)
            return act;
        return [act](ds::Document* d) {
            ++g_listener_actions;
            act(d);
        };
    }

    std::function<void(ds::Document*)> hostAction(const Name& n, int kind) {
        switch (kind) {
        case 0:
            return nullptr;
        case 1:
            return [](ds::Document*) { throw Proof::ListenerError(); };
        case 2:
            return [this, n](ds::Document*) { capped([&] { m_.create(n.c_str()); }); };
        case 3:
            return [this, n](ds::Document*) { m_.remove(n.c_str()); };
        case 4:
            return [this](ds::Document* d) { m_.remove(d->name()); };
        case 5:
            return [](ds::Document*) {
                SystemModel::call([] { ds::System::instance()->clearDocuments(); });
            };
        case 6:
            return [this, n](ds::Document* d) { m_.rename(d, n.c_str()); };
        default:
            // Releases or rebuilds the announced document's references while
            // it is current, as a listener that refreshes it does.
            return [this, n](ds::Document* d) {
                KsObjDoc* saved = KgOm;
                KgOm = d->object();
                try {
                    m_.update(d, n.null ? ds::Document::UpdateRelease : ds::Document::UpdateRebuild);
                } catch (...) {
                    KgOm = saved;
                    throw;
                }
                KgOm = saved;
            };
        }
    }

    // The stand-in's session names: under S:\sessions\, or ending in ".ses"
    // with plain session names.
    static bool isSessionName(const std::string& bin) {
        const std::string suffix = ".ses";
        if (StandIn::contract().plain_session_names)
            return bin.size() >= suffix.size() &&
                   bin.compare(bin.size() - suffix.size(), suffix.size(), suffix) == 0;
        return bin.rfind("S:\\sessions\\", 0) == 0;
    }

    static constexpr int kListerActions = 7;

    // What the lister does before it answers, given the document whose
    // rebuild asked: nothing, delete that document (refused), clear the
    // registry, delete or rename another document, rename the asking
    // document, or rebuild another document's references.
    std::function<void(ds::Document*)> listerAction(int kind) {
        auto act = listerHostAction(kind);
        if (!act)
            return act;
        return [act](ds::Document* asking) {
            ++g_lister_actions;
            act(asking);
        };
    }

    std::function<void(ds::Document*)> listerHostAction(int kind) {
        auto other = [this](ds::Document* asking) -> ds::Document* {
            const auto& listed = m_.listedDocs();
            for (auto it = listed.rbegin(); it != listed.rend(); ++it)
                if (*it != asking)
                    return *it;
            return nullptr;
        };
        switch (kind) {
        case 0:
            return nullptr;
        case 1:
            return [this](ds::Document* asking) { m_.remove(asking->name()); };
        case 2:
            return [](ds::Document*) {
                SystemModel::call([] { ds::System::instance()->clearDocuments(); });
            };
        case 3:
            return [this, other](ds::Document* asking) {
                if (ds::Document* d = other(asking))
                    m_.remove(std::string(d->name()).c_str());
            };
        case 4:
            return [this, other](ds::Document* asking) {
                if (ds::Document* d = other(asking))
                    m_.renameListed(std::string(d->name()).c_str(), "C");
            };
        case 5:
            return [this](ds::Document* asking) { m_.rename(asking, "B"); };
        default:
            return [this, other](ds::Document* asking) {
                ds::Document* d = other(asking);
                if (!d)
                    return;
                KsObjDoc* saved = KgOm;
                KgOm = d->object();
                try {
                    m_.update(d, ds::Document::UpdateRebuild);
                } catch (...) {
                    KgOm = saved;
                    throw;
                }
                KgOm = saved;
            };
        }
    }

    // `d` rebuilds its references from `list` while it is current.
    void references(ds::Document* d, std::vector<std::string> list) {
        m_.listed = std::move(list);
        m_.setLister(SystemModel::Lister::Normal);
        KgOm = d->object();
        m_.update(d, ds::Document::UpdateRebuild);
    }

    void op() {
        const Op code = Fuzz::opTable()[pick(Fuzz::opTable().size())];
        if (executed)
            executed->push_back(code);
        switch (code) {
        case Op::Create: {
            Name n = name();
            note("create %s", shown(n).c_str());
            capped([&] { m_.create(n.c_str()); });
            break;
        }
        case Op::Delete: {
            Name n = name();
            note("delete %s", shown(n).c_str());
            m_.remove(n.c_str());
            break;
        }
        case Op::RenameListed: {
            Name from = name();
            Name to = name();
            note("rename %s -> %s (registry)", shown(from).c_str(), shown(to).c_str());
            m_.renameListed(from.c_str(), to.c_str());
            break;
        }
        case Op::RenameDirect: {
            ds::Document* d = document(false);
            Name to = name();
            note("rename %s -> %s (document)", label(d).c_str(), shown(to).c_str());
            if (d)
                m_.rename(d, to.c_str());
            break;
        }
        case Op::MapFree: {
            // As for stored bins: a session bin the library did not make
            // cannot be told from an ordinary one, so none is mapped free.
            Name n = name();
            const bool session = !n.null && isSessionName(Proof::tableKey(n.text));
            note("free bin %s%s", shown(n).c_str(), session ? " (a session name, not mapped)" : "");
            if (!n.null && !n.text.empty() && !session)
                StandIn::mapBin(n.text);
            break;
        }
        case Op::Drop: {
            // The object manager unmaps a bin that no Database wraps, also
            // one that documents reference and hold.
            Name n = name();
            const std::string key = Proof::tableKey(n.text);
            KsObjBin* bin = n.null ? nullptr : StandIn::bin(key);
            const bool legal = bin && !m_.wrapped(bin);
            note("drop bin %s%s", shown(n).c_str(),
                 !bin    ? " (not in memory)"
                 : legal ? ""
                         : " (wrapped, kept)");
            if (legal) {
                m_.droppingBehindTheBack(bin);
                StandIn::dropBin(key);
            }
            break;
        }
        case Op::References: {
            ds::Document* d = document(false);
            std::vector<std::string> list = names(range(0, 3));
            note("%s references %s", label(d).c_str(), joined(list).c_str());
            if (d)
                references(d, std::move(list));
            break;
        }
        case Op::Release: {
            ds::Document* d = document(false);
            note("%s releases its references", label(d).c_str());
            if (d) {
                KgOm = d->object();
                m_.update(d, ds::Document::UpdateRelease);
            }
            break;
        }
        case Op::Store: {
            // A stored bin under a session name is a session bin to the
            // object manager, and nothing in the contract lets the library
            // tell it from an ordinary one when it locates it: not stored.
            Name n = name();
            const std::string key = n.null ? std::string() : Proof::tableKey(n.text);
            const bool session = !n.null && isSessionName(key);
            note("store bin %s%s", shown(n).c_str(), session ? " (a session name, not stored)" : "");
            if (!n.null && !session)
                StandIn::addStoredBin(key);
            break;
        }
        case Op::Clear:
            note("clearDocuments");
            SystemModel::call([&] { sys()->clearDocuments(); });
            break;
        case Op::Init:
            note("init");
            SystemModel::call([&] { sys()->init(); });
            break;
        case Op::Exit:
            note("exit");
            SystemModel::call([&] { sys()->exit(); });
            break;
        case Op::SetCurrent: {
            const auto r = record();
            note("KgOm = %s", r.second.c_str());
            KgOm = r.first;
            break;
        }
        case Op::SetGlobal: {
            const auto r = record();
            note("KgOg = %s", r.second.c_str());
            KgOg = r.first;
            break;
        }
        case Op::List: {
            std::vector<std::string> list = names(range(0, 6));
            note("the application lists %s", joined(list).c_str());
            m_.listed = std::move(list);
            break;
        }
        case Op::ListerMode: {
            // One byte: the lister's answer (lists, none, throws) and what it
            // does first, as host code does.
            const int mode = range(0, 3 * kListerActions - 1);
            note("lister mode %d, action %d", mode % 3, mode / 3);
            m_.setLister(static_cast<SystemModel::Lister>(mode % 3));
            m_.on_list = listerAction(mode / 3);
            break;
        }
        case Op::Update: {
            ds::Document* d = document(true);
            const int flags = range(-128, 127);
            const bool current = choice();
            note("update %s flags %d%s", label(d).c_str(), flags, current ? " (current)" : "");
            if (!d)
                break;
            if (current)
                KgOm = d->object();  // the usual way: the document is current
            m_.update(d, flags);
            break;
        }
        case Op::ModifyCount: {
            Name n = name();
            const int count = range(-2, 5);
            note("modify count of %s = %d", shown(n).c_str(), count);
            if (!n.null)
                StandIn::setModifyCount(Proof::tableKey(n.text), count);
            break;
        }
        case Op::Modified: {
            Name n = name();
            const bool whole = choice();
            const int result = range(0, 1);
            const int flag = range(0, 1);
            note("modified answers of %s: %s %d %d", shown(n).c_str(), whole ? "bin" : "root",
                 result, flag);
            if (n.null)
                break;
            if (whole)
                StandIn::setBinModified(Proof::tableKey(n.text), result);
            else
                StandIn::setRootModified(Proof::tableKey(n.text), result, flag);
            break;
        }
        case Op::TargIdx: {
            const int value = range(-1, 2);
            note("current-target index %d", value);
            m_.setTargIdx(value);
            break;
        }
        case Op::Listener: {
            Name n = name();
            const int kind = range(0, 7);
            const int signal = range(0, 3);
            note("listener %d on signal %d (name %s)", kind, signal, shown(n).c_str());
            auto act = action(n, kind);
            switch (signal) {
            case 0:
                m_.on_created = act;
                break;
            case 1:
                m_.on_added = act;
                break;
            case 2:
                m_.on_removing = act;
                break;
            default:
                m_.on_deleting = act;
                break;
            }
            break;
        }
        case Op::Slots:
            slots();
            break;
        case Op::Named:
            namedVariables();
            break;
        case Op::Flags:
            flags();
            break;
        case Op::Transactions:
            transactions();
            break;
        case Op::Queries:
            queries();
            break;
        case Op::Directory: {
            Name dir = name();
            const bool append = choice();
            note("%s directory %s", append ? "append" : "remove", shown(dir).c_str());
            if (dir.null)
                break;
            if (append)
                SystemModel::call([&] { sys()->appendDirectory(dir.c_str()); });
            else
                m_.expect(SystemModel::call([&] { return sys()->removeDirectory(dir.c_str()); }),
                          "removeDirectory returned false");
            break;
        }
        case Op::Accessors:
            accessors();
            break;
        case Op::HostWrap: {
            Name n = name();
            note("the host wraps bin %s in a Database of its own", shown(n).c_str());
            if (!n.null)
                m_.hostWrap(Proof::tableKey(n.text));
            break;
        }
        case Op::HostUnwrap: {
            const int index = range(0, 3);
            note("the host deletes its Database %d of %zu", index, m_.hostDatabases());
            m_.hostUnwrap(static_cast<std::size_t>(index));
            break;
        }
        case Op::Boundary:
            boundaryNames();
            break;
        }
    }

    // Names at the edges of the name index: create, delete, rename through
    // either path, and look up by a case twin.
    void boundaryNames() {
        const auto& pool = Fuzz::boundaryPool();
        const std::string& first = pool[pick(pool.size())];
        const std::string& second = pool[pick(pool.size())];
        const int action = range(0, 3);
        note("boundary %s %s %s", action == 0 ? "create" : action == 1 ? "delete" : "rename",
             first.c_str(), second.c_str());
        switch (action) {
        case 0:
            capped([&] { m_.create(first.c_str()); });
            break;
        case 1:
            m_.remove(first.c_str());
            break;
        case 2:
            m_.renameListed(first.c_str(), second.c_str());
            break;
        default:
            if (ds::Document* d = m_.findListed(first.c_str()))
                m_.rename(d, second.c_str());
            break;
        }
        for (const std::string& probe : pool)
            m_.expect(sys()->document(probe.c_str()) == m_.findListed(probe.c_str()),
                      "document(name) is wrong at a boundary length");
    }

    SystemModel::Doc& stateOf(ds::Document* d) {
        return d == &ds::Document::Global ? global_ : m_.state(d);
    }

    void slots() {
        ds::Document* d = document(true);
        const int raw = range(-2, ds::Variable::NameSize + 1);
        const int value = range(0, 255);
        const int kind = range(0, 2);
        note("slot %d of %s: %s %d", raw, label(d).c_str(),
             kind == 0   ? "set"
             : kind == 1 ? "clear"
                         : "write",
             value);
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        auto slot = static_cast<ds::Variable::Name>(raw);
        const bool valid = raw >= 0 && raw < ds::Variable::NameSize;
        switch (kind) {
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
            const int got = v.isValid() ? boost::any_cast<int>(v.toAny()) : -1;
            m_.expect(got == s.slots[i], "a variable slot lost its value");
        }
        m_.expect(!cd->variable(static_cast<ds::Variable::Name>(raw < 0 ? -1 : 18)).isValid(),
                  "an invalid slot reads as a value");
    }

    void namedVariables() {
        ds::Document* d = document(false);  // the session document's names outlive inputs
        Name key = name();
        const int value = range(0, 255);
        const int kind = range(0, 2);
        note("variable %s of %s: %s %d", shown(key).c_str(), label(d).c_str(),
             kind == 0   ? "set"
             : kind == 1 ? "clear"
                         : "read",
             value);
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        switch (kind) {
        case 0:
            d->setVariable(key.c_str(), ds::Variable(value));
            if (!key.null)
                s.named[key.text] = value;
            break;
        case 1:
            d->clearVariable(key.c_str());
            if (!key.null && s.named.count(key.text))
                s.named[key.text] = -1;
            break;
        default:
            break;
        }
        m_.expect(d->hasVariable(key.c_str()) == (!key.null && s.named.count(key.text)),
                  "hasVariable is wrong");
        const ds::Variable fallback;
        const ds::Document* cd = d;
        for (const auto& entry : s.named) {
            const ds::Variable& v = cd->variable(entry.first.c_str(), fallback);
            const int got = &v == &fallback ? -2
                            : v.isValid()   ? boost::any_cast<int>(v.toAny())
                                            : -1;
            m_.expect(got == entry.second, "a named variable lost its value");
        }
        m_.expect(&cd->variable(nullptr, fallback) == &fallback, "a null name found a variable");
    }

    void flags() {
        ds::Document* d = document(true);
        const int raw = range(-2, 3);
        const bool on = choice();
        const bool set = choice();
        note("flag %d of %s: %s %d", raw, label(d).c_str(), set ? "set" : "read", on);
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        auto flag = static_cast<ds::Variable::Flag>(raw);
        const bool valid = raw >= 0 && raw < ds::Variable::FlagSize;
        bool threw = false;
        try {
            if (set) {
                d->setFlag(flag, on);
                if (valid)
                    s.flags[raw] = on;
            } else {
                const bool got = d->hasFlag(flag);
                m_.expect(!valid || got == s.flags[raw], "a flag lost its state");
            }
        } catch (const std::out_of_range&) {
            threw = true;
        }
        m_.expect(threw == !valid, "a flag outside 0..1 did not throw std::out_of_range");
    }

    void transactions() {
        ds::Document* d = document(true);
        const bool read = range(0, 2) == 0;
        Name op = name();
        Name arg = name();
        note("transactions of %s: %s", label(d).c_str(),
             read ? "read all" : ("add " + shown(op) + " " + shown(arg)).c_str());
        if (!d)
            return;
        SystemModel::Doc& s = stateOf(d);
        if (!read) {
            d->addTransactionOp(const_cast<char*>(op.c_str()), const_cast<char*>(arg.c_str()));
            if (!op.null)
                s.log.push_back(arg.null ? op.text : op.text + "------" + arg.text);
            return;
        }
        std::string expected;
        for (const std::string& entry : s.log)
            expected += entry + "\r\n";
        s.log.clear();
        const char* all = d->getAllTransactions();
        m_.expect(all && expected == all, "getAllTransactions lost or changed entries");
    }

    void queries() {
        Name n = name();
        const int count = sys()->count();
        const int index = range(-2, count + 1);  // one choice whatever the count
        note("queries %s, index %d", shown(n).c_str(), index);
        ds::Document* expected = n.null ? nullptr : m_.findListed(n.c_str());
        m_.expect(sys()->document(n.c_str()) == expected, "document(name) is wrong");
        m_.expect(sys()->existsDocument(n.c_str()) == (expected != nullptr),
                  "existsDocument is wrong");
        ds::Document* at = sys()->documentAt(index);
        const bool inside = index >= 0 && index < count;
        m_.expect(inside ? at == m_.listedDocs()[static_cast<std::size_t>(index)] : at == nullptr,
                  "documentAt is wrong");
        ds::Document* active = sys()->activeDocument();
        ds::Document* owner = ds::Document::from(KgOm);
        m_.expect(active == (owner ? owner : &ds::Document::Global), "activeDocument is wrong");
        m_.expect(sys()->globalDocument() == &ds::Document::Global, "globalDocument is wrong");
    }

    void accessors() {
        ds::Document* d = document(true);
        note("accessors of %s", label(d).c_str());
        if (!d)
            return;
        m_.expect(ds::Document::from(d->object()) == d, "from(object()) is not the document");
        m_.expect(d->activeDatabase() == d->bufferDatabase(),
                  "the active database is not the buffer");
        m_.expect(d->sourceDatabase() == nullptr, "a source database appeared");
        for (ds::Database* db : {d->bufferDatabase(), d->targetDatabase()}) {
            if (!db)
                continue;
            m_.expect(db->document() == d, "a database names another document");
            m_.expect(db->name() && db->sourcePath() && db->bufferPath(),
                      "a database text is null");
            m_.expect(db->isModified() == (db->object()->modify_count != 0), "isModified is wrong");
            (void)db->isReadOnly();
            (void)db->isForceSaveAs();
        }
        if (d->targetDatabase())
            m_.expect(d->isModified() == d->targetDatabase()->isModified(), "isModified is wrong");
    }

    // After the input: with no listener acting, clearDocuments deletes every
    // document, and once the host has let its own Databases go no bin is
    // held; then the world is reset.
    void finish() {
        m_.clearActions();
        note("clearDocuments (end of input)");
        SystemModel::call([&] { sys()->clearDocuments(); });
        std::string problems = m_.violations();
        while (m_.hostDatabases() != 0)
            m_.hostUnwrap(0);
        problems += Proof::heldAfterClear();
        if (sys()->count() != 0)
            problems += "documents are listed after clearDocuments\n";
        if (trace_)
            dump();
        if (!problems.empty())
            violation("after the final clearDocuments:\n" + problems);
        m_.reset();
        problems = m_.violations();
        if (!problems.empty())
            violation("after tear-down: " + problems);
    }

    SystemModel& m_;
    FuzzedDataProvider& in_;
    const bool trace_;         // list the operations
    SystemModel::Doc global_;  // the session document's host state
};

bool g_registry = true;  // the registry creates documents

SystemModel& model() {
    static SystemModel instance;
    return instance;
}

void runInput(const std::uint8_t* data, std::size_t size, bool trace, std::vector<Op>* executed) {
    FuzzedDataProvider input(data, size);
    Driver driver(model(), input, trace);
    driver.executed = executed;
    driver.run();
}

// Writes every seed into `dir` and replays it with a trace; a seed that
// does not decode to the operations it was written with ends the program.
[[noreturn]] void writeSeeds(const std::string& dir) {
    int mismatches = 0;
    for (const Fuzz::Seed& seed : Fuzz::seeds()) {
        const std::vector<std::uint8_t> bytes = seed.writer.bytes();
        const std::string path = dir + "/" + seed.file;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::fprintf(stderr, "== %s (%zu bytes)\n", path.c_str(), bytes.size());
        std::vector<Op> executed;
        runInput(bytes.data(), bytes.size(), true, &executed);
        if (executed != seed.writer.ops()) {
            std::fprintf(stderr, "fuzz: %s decodes to other operations than it was written with\n",
                         seed.file);
            ++mismatches;
        }
    }
    std::exit(mismatches == 0 ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ds::System* sys = ds::System::instance();
    sys->init();
    g_registry = sys->createDocument("Registry-Probe") != nullptr;
    sys->clearDocuments();
    if (!g_registry) {
        std::fprintf(stderr, "fuzz: the registry creates no documents yet; nothing to run\n");
        return 0;
    }
    if (const char* dir = std::getenv("DS_FUZZ_WRITE_SEEDS"))
        writeSeeds(dir);
    std::atexit(reportTotals);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!g_registry)
        return 0;
    static const bool trace = std::getenv("DS_FUZZ_TRACE") != nullptr;
    runInput(data, size, trace, nullptr);
    return 0;
}
