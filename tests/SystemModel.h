// An independent model of the document system for the out-of-memory sweep
// and the state-machine fuzzer: it follows the registry through the four
// signals, predicts the referenced bins of every document from the lists
// the application delivered, and checks the invariants after every
// operation:
//  - every mapped bin's map_count equals the library's holders of it,
//    counted here: each live document's buffer and target Database, and
//    each referenced bin that is in memory and not the document's target;
//  - the registry lists exactly the live documents, in creation order;
//  - KgOm and KgOg are null or point at live records;
//  - names, referenced-modified answers, the lister's array and error
//    reporting are what they should be.
// Include it in one source file of a program; it needs the stand-in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DocumentSystem.h"
#include "StandIn.h"

namespace Proof {

namespace ds = TALVOR::KELM::Ds;

/// What a host listener throws on purpose.
struct ListenerError : std::runtime_error {
    ListenerError() : std::runtime_error("listener refused") {}
};

/// What the referenced-bins lister throws on purpose.
struct ListerError : std::runtime_error {
    ListerError() : std::runtime_error("lister failed") {}
};

/// Names compared as the registry compares them: ASCII letters folded.
inline bool sameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

/// The document name that an argument of createDocument gives.
inline std::string filePart(const std::string& arg) {
    std::size_t sep = arg.rfind('\\');
    return sep == std::string::npos ? arg : arg.substr(sep + 1);
}

/// A bin name as the stand-in's table keys it (at most 255 bytes).
inline std::string tableKey(const std::string& name) {
    return name.substr(0, KELM_NAME_SIZE - 1);
}

class SystemModel {
public:
    enum class Lister { Normal, None, Throws };

    /// The model's view of one live document.
    struct Doc {
        std::string name;
        std::map<std::string, std::int32_t> refs;  // referenced bin -> recorded count
        // Host state, for programs that model it: slot values (-1: empty),
        // named values (-1: an empty entry), flags, the transaction log.
        int slots[ds::Variable::NameSize] = {-1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1};
        std::map<std::string, int> named;
        bool flags[ds::Variable::FlagSize] = {false, false};
        std::vector<std::string> log;
    };

    /// Host actions run inside the notifications (outermost only); null: none.
    std::function<void(ds::Document*)> on_created, on_added, on_removing, on_deleting;

    /// The bins the application lists for the current document.
    std::vector<std::string> listed;

    /// What a KgOm of null does to the current-target test: the library
    /// treats it as a failed test.
    bool null_current_passes = false;

    /// A record no document owns, for KgOm and KgOg.
    KsObjDoc foreign{};

    /// Non-zero while the model's own bookkeeping runs (also inside a
    /// notification); out-of-memory tests fail no allocation then.
    static inline int busy = 0;
    /// Library calls in progress that the model or a test made through
    /// call(); out-of-memory tests fail only allocations made inside one.
    static inline int in_library = 0;

    /// Whether out-of-memory tests leave the allocation under way alone.
    static bool exempt() { return busy > 0 || in_library == 0 || StandIn::platformDepth() > 0; }

    /// Runs f, a call into the library, outside the model's bookkeeping.
    template <class F>
    static auto call(F&& f) -> decltype(f()) {
        struct Inside {
            int saved = busy;
            Inside() { ++in_library, busy = 0; }
            ~Inside() { --in_library, busy = saved; }
        } inside;
        return f();
    }

    SystemModel() {
        ds::System* sys = ds::System::instance();
        conns_.push_back(sys->documentCreated.connect([this](ds::Document* d) { created(d); }));
        conns_.push_back(sys->documentAdded.connect([this](ds::Document* d) { added(d); }));
        conns_.push_back(sys->documentRemoving.connect([this](ds::Document* d) { removing(d); }));
        conns_.push_back(sys->documentDeleting.connect([this](ds::Document* d) { deleting(d); }));
    }
    ~SystemModel() {
        for (auto& c : conns_)
            c.disconnect();
    }
    SystemModel(const SystemModel&) = delete;
    SystemModel& operator=(const SystemModel&) = delete;

    // --- the world ----------------------------------------------------------

    /// Deletes every document, resets the stand-in and starts the system.
    void reset() {
        clearActions();
        ds::System* sys = ds::System::instance();
        sys->clearDocuments();
        StandIn::reset();
        order_.clear();
        docs_.clear();
        listed.clear();
        targ_idx_ = 1;
        lister_ = Lister::None;
        foreign = KsObjDoc{};
        problems_.clear();
        ds::Document& global = ds::Document::Global;
        global.getAllTransactions();
        for (int i = 0; i < ds::Variable::NameSize; ++i)
            global.clearVariable(static_cast<ds::Variable::Name>(i));
        for (int f = 0; f < ds::Variable::FlagSize; ++f)
            global.setFlag(static_cast<ds::Variable::Flag>(f), false);
        sys->init();
    }

    void clearActions() { on_created = on_added = on_removing = on_deleting = nullptr; }

    void setLister(Lister mode) {
        lister_ = mode;
        if (mode == Lister::None) {
            StandIn::removeLister();
            return;
        }
        StandIn::setLister([this](int* count, KsBinName** names) {
            if (lister_ == Lister::Throws)
                throw ListerError();
            *names = StandIn::allocNames(listed);
            *count = *names ? static_cast<int>(listed.size()) : 0;
            delivered_ = *names != nullptr;
        });
    }

    void setTargIdx(int value) {
        targ_idx_ = value;
        StandIn::setTargIdx(value);
    }

    const std::vector<ds::Document*>& listedDocs() const { return order_; }
    bool live(const ds::Document* d) const { return docs_.count(const_cast<ds::Document*>(d)) != 0; }
    const Doc& doc(ds::Document* d) const { return docs_.at(d); }
    Doc& state(ds::Document* d) { return docs_.at(d); }

    /// The holders the model counts for a bin.
    int holdersOf(const KsObjBin* bin) const {
        int n = 0;
        for (ds::Document* d : order_) {
            const KsObjBin* target = binOf(d->targetDatabase());
            n += binOf(d->bufferDatabase()) == bin;
            n += target == bin;
            for (const auto& ref : docs_.at(d).refs)
                n += StandIn::bin(ref.first) == bin && bin != target;
        }
        return n;
    }

    // --- operations, with their predicted results ---------------------------

    /// createDocument; checks the result against the model.
    ds::Document* create(const char* arg) {
        ds::System* sys = ds::System::instance();
        Busy busy_now;
        const bool refused = !arg || findListed(arg) != nullptr;
        const std::size_t before = order_.size();
        ds::Document* d = call([&] { return sys->createDocument(arg); });
        if (depth_ > 0)  // the registry may refuse calls from listeners
            return live(d) ? d : nullptr;
        if (refused) {
            expect(!d, "createDocument returned a document for a taken or null name");
            expect(order_.size() == before, "a refused createDocument announced a document");
            return nullptr;
        }
        expect(d != nullptr, "createDocument refused a free name");
        if (d) {
            expect(live(d), "createDocument returned a document that is not live");
            if (live(d))
                expect(docs_.at(d).name == filePart(arg), "a new document has the wrong name");
        }
        return live(d) ? d : nullptr;
    }

    bool remove(const char* name) {
        Busy busy_now;
        const bool found = name && findListed(name);
        bool r = call([&] { return ds::System::instance()->deleteDocument(name); });
        expect(r == found || depth_ > 0, "deleteDocument's result is wrong");
        return r;
    }

    /// renameDocument; checks the result and the name.
    bool renameListed(const char* oldName, const char* newName) {
        Busy busy_now;
        ds::Document* d = oldName ? findListed(oldName) : nullptr;
        const bool taken = newName && findListed(newName);
        std::string before = d ? docs_.at(d).name : std::string();
        bool r = call([&] { return ds::System::instance()->renameDocument(oldName, newName); });
        if (!oldName || !newName || depth_ > 0)
            return r;
        if (!d) {
            // Nothing was renamed: reported as a failure.
            expect(!r, "renameDocument of an unlisted name did not return false");
        } else if (taken) {
            expect(!r, "renameDocument to a taken name did not return false");
        } else {
            expect(r == (before != newName), "renameDocument's result is wrong");
            if (r)
                docs_.at(d).name = newName;
        }
        return r;
    }

    /// Document::rename; checks the result.
    bool rename(ds::Document* d, const char* newName) {
        Busy busy_now;
        const bool differs = newName && docs_.at(d).name != newName;
        bool r = call([&] { return d->rename(newName); });
        expect(r == differs, "Document::rename's result is wrong");
        if (r)
            docs_.at(d).name = newName;
        return r;
    }

    /// Whether renaming d to newName would make the object manager map a
    /// record under a name another mapped record bears: the stand-in then
    /// displaces that record, which no holder of it survives. Callers keep
    /// such renames out.
    static bool renameDisplaces(ds::Document* d, const std::string& newName) {
        KsObjBin* b = binOf(d->bufferDatabase());
        KsObjBin* t = binOf(d->targetDatabase());
        std::vector<std::pair<KsObjBin*, std::string>> moves;
        if (b && b->map_count == 1) {
            char ses[KELM_NAME_SIZE] = {}, path[KELM_NAME_SIZE] = {};
            OmDocBufPath(newName.c_str(), ses, KELM_NAME_SIZE, path, KELM_NAME_SIZE);
            moves.emplace_back(b, ses);
        }
        if (t && t->map_count == 1) {
            KsObjBin* k = StandIn::bin(tableKey(std::string(OmNameGet(t)) + ".bak"));
            moves.emplace_back(t, tableKey(newName));
            if (k)
                moves.emplace_back(k, tableKey(tableKey(newName) + ".bak"));
        }
        std::set<std::string> taken;
        for (const auto& m : moves) {
            KsObjBin* there = StandIn::bin(m.second);
            if ((there && there != m.first) || !taken.insert(m.second).second)
                return true;
        }
        return false;
    }

    /// Document::update with the predicted effect on the referenced bins.
    /// Exceptions pass on after the model took what survives.
    bool update(ds::Document* d, int flags) {
        Busy busy_now;
        Doc* m = d == &ds::Document::Global ? nullptr : &docs_.at(d);
        const bool target_ok = currentTargetTest(d);
        std::map<std::string, std::int32_t> rebuilt;
        if (m && (flags & ds::Document::UpdateRebuild) && target_ok && lister_ == Lister::Normal) {
            for (const std::string& name : listed) {
                KsObjBin* bin = StandIn::bin(name);
                if (bin)
                    rebuilt[OmNameGet(bin)] = bin->modify_count;
            }
        }
        if (m && (flags & ds::Document::UpdateRelease) && target_ok)
            m->refs.clear();
        delivered_ = false;
        bool r = call([&] { return d->update(flags); });  // an exception: the rebuild is undone
        expect(r, "update returned false");
        if (m && (flags & ds::Document::UpdateRebuild) && target_ok) {
            m->refs.clear();
            if (delivered_)
                m->refs = rebuilt;
        }
        if (m && (flags & ds::Document::UpdateSnapshot)) {
            for (auto& ref : m->refs)
                if (KsObjBin* bin = StandIn::bin(ref.first))
                    ref.second = bin->modify_count;
        }
        return r;
    }

    /// The current-target test, as the model sees it.
    bool currentTargetTest(ds::Document* d) const {
        ds::Database* t = d->targetDatabase();
        if (!t || targ_idx_ < 1)
            return false;
        if (!KgOm)
            return null_current_passes;
        return KgOm->target_bin == t->object();
    }

    // --- invariants ----------------------------------------------------------

    /// Every invariant; the empty text when all hold, else what failed.
    std::string violations() {
        std::ostringstream out;
        for (const std::string& p : problems_)
            out << p << "\n";
        problems_.clear();
        ds::System* sys = ds::System::instance();

        // The registry lists exactly the live documents, in order.
        if (sys->count() != static_cast<int>(order_.size()))
            out << "count() is " << sys->count() << ", the model lists " << order_.size() << "\n";
        for (int i = 0; i < sys->count() && i < static_cast<int>(order_.size()); ++i)
            if (sys->documentAt(i) != order_[static_cast<std::size_t>(i)])
                out << "documentAt(" << i << ") is not the model's document\n";

        // Names and the referenced-modified answer.
        for (ds::Document* d : order_) {
            const Doc& m = docs_.at(d);
            if (m.name != d->name())
                out << "document " << m.name << " is named " << d->name() << "\n";
            bool modified = false;
            for (const auto& ref : m.refs) {
                KsObjBin* bin = StandIn::bin(ref.first);
                modified = modified || !bin || ref.second < bin->modify_count;
            }
            if (d->isReferencedModified() != modified)
                out << "isReferencedModified of " << m.name << " is " << !modified << "\n";
            for (ds::Database* db : {d->bufferDatabase(), d->targetDatabase()}) {
                KsObjBin* bin = binOf(db);
                if (bin && StandIn::bin(OmNameGet(bin)) != bin)
                    out << "a database of " << m.name << " wraps a bin that is not mapped\n";
            }
        }

        // The current and the global record.
        auto liveRecord = [&](const KsObjDoc* r) {
            if (!r || r == ds::Document::Global.object() || r == &foreign)
                return true;
            return std::any_of(order_.begin(), order_.end(),
                               [r](ds::Document* d) { return d->object() == r; });
        };
        if (!liveRecord(KgOm))
            out << "KgOm points at a record that is not live\n";
        if (!liveRecord(KgOg))
            out << "KgOg points at a record that is not live\n";

        // Every mapped bin's holders.
        for (const std::string& name : StandIn::mappedBins()) {
            KsObjBin* bin = StandIn::bin(name);
            int expected = holdersOf(bin);
            if (bin->map_count != expected)
                out << "bin " << name.substr(0, 40) << " has map_count " << bin->map_count
                    << ", holders " << expected << "\n";
        }

        if (StandIn::liveBlocks() != 0)
            out << StandIn::liveBlocks() << " platform blocks are not freed\n";
        if (StandIn::badFrees() != 0)
            out << "a block the platform did not allocate was freed\n";
        if (StandIn::errorsDisabled() != 0)
            out << "error reporting is left switched off\n";
        return out.str();
    }

    /// Records a failed expectation, reported by the next violations().
    void expect(bool ok, const char* what) {
        if (!ok)
            problems_.emplace_back(what);
    }

    /// The first listed document with the name, ignoring case.
    ds::Document* findListed(const char* name) const {
        for (ds::Document* d : order_)
            if (sameName(name, docs_.at(d).name.c_str()))
                return d;
        return nullptr;
    }

    static KsObjBin* binOf(ds::Database* db) { return db ? db->object() : nullptr; }

private:
    struct Busy {
        Busy() { ++busy; }
        ~Busy() { --busy; }
    };

    // Host actions run only in the outermost notification, so that a
    // listener's own operations are told without acting again.
    template <class F>
    void act(const std::function<void(ds::Document*)>& action, ds::Document* d, F&& track_first) {
        ++busy;
        track_first();
        --busy;
        if (action && depth_ == 0) {
            ++depth_;
            try {
                action(d);
            } catch (...) {
                --depth_;
                throw;
            }
            --depth_;
        }
    }

    void created(ds::Document* d) {
        act(on_created, d, [&] {
            expect(!live(d), "documentCreated announced a live document again");
            expect(ds::System::instance()->activeDocument() == d,
                   "the new document is not current during documentCreated");
            Doc m;
            m.name = d->name();
            docs_[d] = m;
            order_.push_back(d);
        });
    }
    void added(ds::Document* d) {
        act(on_added, d, [&] {
            expect(live(d), "documentAdded announced a document that is not live");
        });
    }
    void removing(ds::Document* d) {
        act(on_removing, d, [&] {
            expect(live(d), "documentRemoving announced a document that is not live");
            expect(ds::System::instance()->activeDocument() == d,
                   "the document is not current during documentRemoving");
        });
    }
    void deleting(ds::Document* d) {
        // The action first: the document is deleted only when no slot threw.
        act(on_deleting, d, [&] {
            expect(live(d), "documentDeleting announced a document that is not live");
        });
        // Forget it now: the registry deletes it when this, the last slot,
        // returns. A nested deletion may have forgotten it already.
        const Busy busy_now;
        auto it = std::find(order_.begin(), order_.end(), d);
        if (it != order_.end())
            order_.erase(it);
        docs_.erase(d);
    }

    std::vector<boost::signals2::connection> conns_;
    std::vector<ds::Document*> order_;
    std::map<ds::Document*, Doc> docs_;
    std::vector<std::string> problems_;
    Lister lister_ = Lister::None;
    int targ_idx_ = 1;
    bool delivered_ = false;
    int depth_ = 0;
};

}  // namespace Proof
