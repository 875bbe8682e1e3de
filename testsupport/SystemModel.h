// An independent model of the document system for the out-of-memory sweep,
// the state-machine fuzzer and the exhaustive sequence check. It follows the
// registry through the four signals, keeps the referenced bins of every
// document as the lists the application delivered make them (read when the
// lister answers, after whatever the host did in it), each entry with the
// identity of the bin record it was made on (the stand-in's serial number,
// never reused), and checks the rules after every operation, whatever the
// library decided:
//  - every Database's bin is in memory under its name, also the host's own;
//  - every mapped bin's map_count equals its holders: each live document's
//    buffer and target Database wrapping it, each Database the host made
//    itself, and each entry whose name the
//    very record it was made on still bears, unless that record is the
//    entry's document's own target at that moment;
//  - every buffer bin is a session bin and no target bin is one, as the
//    stand-in made them (never read from the record);
//  - a document that alone holds its target keeps that record through
//    every accepted rename;
//  - no bin the library obtained or held stays in memory with map_count 0,
//    but for a release pass that gave back its last hold and a rebuild that
//    dropped it while it or its root was modified;
//  - the registry lists exactly the live documents, in creation order (read
//    in order and out of order), and finds each by its name;
//  - KgOm and KgOg are null or point at live records;
//  - names, referenced-modified answers, the lister's array and error
//    reporting are what they should be.
// Where the platform decides (bin look-ups, names, session names, session
// marks), the model asks the stand-in instead of restating its rules.
// Include it in one source file of a program; it needs the stand-in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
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

/// A bin name as the object manager stores it (at most 255 bytes).
inline std::string tableKey(const std::string& name) {
    return name.substr(0, KELM_NAME_SIZE - 1);
}

/// A text cut for a message.
inline std::string shortText(const std::string& text) {
    return text.size() <= 40 ? text : text.substr(0, 37) + "...";
}

class SystemModel {
public:
    enum class Lister { Normal, None, Throws };

    /// One referenced bin: its recorded count, and the serial of the bin
    /// record the entry was made on (the own target's too).
    struct Ref {
        std::int32_t recorded = 0;
        std::uint64_t serial = 0;
    };

    /// The model's view of one live document.
    struct Doc {
        std::string name;
        std::map<std::string, Ref> refs;  // referenced bin name -> entry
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
    /// A host action the referenced-bins lister runs before it answers (or
    /// throws), given the document whose rebuild asked; outermost only.
    std::function<void(ds::Document*)> on_list;

    /// The bins the application lists for the current document.
    std::vector<std::string> listed;

    /// What a KgOm of null does to the current-target test: the library
    /// treats it as a failed test.
    bool null_current_passes = false;

    /// Whether each document's target bin must bear its name (cut as the
    /// object manager cuts it). Off for tests that make the object manager
    /// fail to create a bin, which leaves a renamed document on its old one.
    bool check_target_names = true;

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
        host_databases_.clear();
        ds::System* sys = ds::System::instance();
        sys->clearDocuments();
        // Frees the bins left in memory behind the library's back; it may
        // keep the roles of any it obtained until newcomers take their
        // addresses.
        lost_records_ += StandIn::mappedBins().size();
        StandIn::reset();
        order_.clear();
        docs_.clear();
        listed.clear();
        targ_idx_ = 1;
        lister_ = Lister::None;
        foreign = KsObjDoc{};
        problems_.clear();
        frames_.clear();
        rebuilding_.clear();
        touched_.clear();
        left_unheld_.clear();
        ds::Document& global = ds::Document::Global;
        global.getAllTransactions();
        for (int i = 0; i < ds::Variable::NameSize; ++i)
            global.clearVariable(static_cast<ds::Variable::Name>(i));
        for (int f = 0; f < ds::Variable::FlagSize; ++f)
            global.setFlag(static_cast<ds::Variable::Flag>(f), false);
        sys->init();
    }

    void clearActions() { on_created = on_added = on_removing = on_deleting = on_list = nullptr; }

    void setLister(Lister mode) {
        lister_ = mode;
        if (mode == Lister::None) {
            StandIn::removeLister();
            return;
        }
        StandIn::setLister([this](int* count, KsBinName** names) {
            // The innermost update asks; an action may run updates of its
            // own, so the frame is found again by its place afterwards.
            const std::size_t place = frames_.size();
            if (place != 0 && on_list && listing_ == 0) {
                ++listing_;
                ++depth_;
                struct Back {
                    int& a;
                    int& b;
                    ~Back() { --a, --b; }
                } back{listing_, depth_};
                on_list(frames_[place - 1].doc);
            }
            Frame* frame = place != 0 ? &frames_[place - 1] : nullptr;
            if (lister_ == Lister::Throws)
                throw ListerError();
            *names = StandIn::allocNames(listed);
            *count = *names ? static_cast<int>(listed.size()) : 0;
            if (frame && *names) {
                const Busy busy_now;
                frame->fresh = entriesFor(frame->doc);
            }
            if (frame)
                frame->delivered = *names != nullptr;
        });
    }

    void setTargIdx(int value) {
        targ_idx_ = value;
        StandIn::setTargIdx(value);
    }

    const std::vector<ds::Document*>& listedDocs() const { return order_; }
    bool live(const ds::Document* d) const {
        return docs_.count(const_cast<ds::Document*>(d)) != 0;
    }
    const Doc& doc(ds::Document* d) const { return docs_.at(d); }
    Doc& state(ds::Document* d) { return docs_.at(d); }

    /// The holders of a bin by the rules: the Databases wrapping it, and the
    /// entries made on this very record whose name it still bears, but for
    /// an entry of the document whose own target it is now.
    int holdersOf(const KsObjBin* bin) const {
        int n = static_cast<int>(std::count_if(
            host_databases_.begin(), host_databases_.end(),
            [bin](const std::unique_ptr<ds::Database>& db) { return db->object() == bin; }));
        for (ds::Document* d : order_) {
            n += binOf(d->bufferDatabase()) == bin;
            n += binOf(d->targetDatabase()) == bin;
            for (const auto& ref : docs_.at(d).refs)
                n += holds(d, ref) && StandIn::bin(ref.first) == bin;
        }
        return n;
    }

    /// Whether an entry of `d` holds its bin by the rules: the record it was
    /// made on still bears its name and is not `d`'s own target.
    bool holds(ds::Document* d, const std::pair<const std::string, Ref>& ref) const {
        KsObjBin* bin = StandIn::bin(ref.first);
        return bin && StandIn::serial(bin) == ref.second.serial &&
               bin != binOf(d->targetDatabase());
    }

    /// The entries a rebuild of `d` makes from `listed`, with the bins in
    /// memory now: each listed name that finds a bin, keyed by the bin's
    /// name, made on that record, with its modify_count.
    std::map<std::string, Ref> entriesFor(ds::Document* d) const {
        (void)d;
        std::map<std::string, Ref> entries;
        for (const std::string& name : listed) {
            KsObjBin* bin = StandIn::bin(tableKey(name));  // the lister's array cuts names
            if (!bin)
                continue;
            auto entry = entries.try_emplace(OmNameGet(bin));
            if (entry.second)
                entry.first->second.serial = StandIn::serial(bin);
            entry.first->second.recorded = bin->modify_count;
        }
        return entries;
    }

    /// A bin the object manager is about to unmap behind the library's back.
    void droppingBehindTheBack(const KsObjBin* bin) {
        if (bin && touched_.count(StandIn::serial(bin)))
            ++lost_records_;
    }

    /// A document's buffer or target database accessor: a role.
    using Role = ds::Database* (ds::Document::*)() const;

    /// Whether a live document's Database of that role wraps the bin (never
    /// null).
    bool wrappedAs(const KsObjBin* bin, Role role) const {
        return bin && std::any_of(order_.begin(), order_.end(), [bin, role](ds::Document* d) {
                   return binOf((d->*role)()) == bin;
               });
    }

    /// Whether a Database of a live document, or one of the host's own,
    /// wraps the bin.
    bool wrapped(const KsObjBin* bin) const {
        return wrappedAs(bin, &ds::Document::bufferDatabase) ||
               wrappedAs(bin, &ds::Document::targetDatabase) ||
               std::any_of(host_databases_.begin(), host_databases_.end(),
                           [bin](const std::unique_ptr<ds::Database>& db) { return db->object() == bin; });
    }

    /// The host wraps the bin in memory of that name in a Database of its
    /// own, which holds it until the host deletes it.
    void hostWrap(const std::string& name) {
        if (KsObjBin* bin = StandIn::bin(name)) {
            host_databases_.push_back(std::make_unique<ds::Database>(bin));
            touched_.insert(StandIn::serial(bin));
        }
    }
    /// The host deletes one of its Databases (by its index, wrapped round).
    void hostUnwrap(std::size_t index) {
        if (host_databases_.empty())
            return;
        host_databases_.erase(host_databases_.begin() +
                              static_cast<std::ptrdiff_t>(index % host_databases_.size()));
    }
    std::size_t hostDatabases() const { return host_databases_.size(); }

    // --- operations, with their predicted results ---------------------------

    /// createDocument; checks the result against the model.
    ds::Document* create(const char* arg) {
        ds::System* sys = ds::System::instance();
        Busy busy_now;
        const bool refused = !arg || findListed(arg) != nullptr;
        const std::size_t before = order_.size();
        // Binding takes a bin in memory of each name unless it plays the
        // other role (an ordinary bin under the session name, a session bin
        // under the document's name); that may be the new document's own
        // buffer, when its session name is its target's.
        const std::string name = arg ? filePart(arg) : std::string();
        const std::string session = StandIn::sessionName(name);
        KsObjBin* sessionBearer = StandIn::bin(session);
        KsObjBin* nameBearer = StandIn::bin(tableKey(name));
        const bool bufferRefused = sessionBearer && !StandIn::isSession(sessionBearer);
        const bool targetRefused = (nameBearer && StandIn::isSession(nameBearer)) ||
                                   (!bufferRefused && session == tableKey(name));
        const unsigned long renamesBefore = renames_;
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
                expect(docs_.at(d).name == filePart(arg) || renames_ != renamesBefore,
                       "a new document has the wrong name");  // unless a listener renamed it
            if (live(d) && (d->bufferDatabase() != nullptr) == bufferRefused)
                problems_.push_back(bufferRefused
                                        ? "a new document took an ordinary bin as its buffer"
                                        : "a new document has no buffer database");
            if (live(d) && check_target_names && (d->targetDatabase() != nullptr) == targetRefused)
                problems_.push_back(targetRefused
                                        ? "a new document took a session bin as its target"
                                        : "a new document has no target database");
        }
        return live(d) ? d : nullptr;
    }

    bool remove(const char* name) {
        Busy busy_now;
        ds::Document* found = name ? findListed(name) : nullptr;
        const bool asking = found && rebuilding_.count(found);
        bool r = call([&] { return ds::System::instance()->deleteDocument(name); });
        expect(r == (found && !asking) || (depth_ > 0 && !asking), "deleteDocument's result is wrong");
        expect(!(r && asking), "a document was deleted while its rebuild asked the application");
        return r;
    }

    /// renameDocument; checks the result against the registry's refusals
    /// and the document's, and that a refused rename changed nothing.
    bool renameListed(const char* oldName, const char* newName) {
        Busy busy_now;
        ds::Document* d = oldName ? findListed(oldName) : nullptr;
        const bool refused = !d || !newName || findListed(newName) || cutNameTaken(newName, d);
        const RenameBefore before = renameBefore(d, newName);
        bool r = call([&] { return ds::System::instance()->renameDocument(oldName, newName); });
        if (depth_ > 0) {
            renamed(before, r);
            return r;
        }
        if (refused)
            expect(!r, "renameDocument did not refuse an unlisted, null or taken name");
        else
            expect(r == before.accepted, "renameDocument's result is wrong");
        renamed(before, r);
        return r;
    }

    /// Document::rename; checks the result and that a refusal changed nothing.
    bool rename(ds::Document* d, const char* newName) {
        Busy busy_now;
        const RenameBefore before = renameBefore(d, newName);
        bool r = call([&] { return d->rename(newName); });
        expect(r == before.accepted, "Document::rename's result is wrong");
        renamed(before, r);
        return r;
    }

    /// Whether a listed document other than `renamed` has bins that would
    /// bear the names of `name`'s bins once cut to a bin name's length.
    bool cutNameTaken(const char* name, const ds::Document* renamed) const {
        const std::size_t cut = KELM_NAME_SIZE - 1;
        const std::string wanted(name);
        if (wanted.size() < cut)
            return false;
        return std::any_of(order_.begin(), order_.end(), [&](ds::Document* d) {
            const std::string& other = docs_.at(d).name;
            return d != renamed && other.size() >= cut &&
                   other.compare(0, cut, wanted, 0, cut) == 0;
        });
    }

    /// What a rename is checked against: the document's bins and every
    /// mapped bin before it, and whether the document should accept it.
    struct RenameBefore {
        ds::Document* doc = nullptr;
        std::string name, newName;
        KsObjBin* buffer = nullptr;
        KsObjBin* target = nullptr;
        std::string target_name;
        bool sole_target = false;  // the document alone holds its target
        std::uint64_t target_serial = 0;
        std::map<std::string, std::pair<std::uint64_t, std::int32_t>>
            bins;  // name -> serial, map_count
        bool accepted = false;
    };

    /// The documented rule: rename refuses an equal name, a buffer bin's new
    /// session name that another bin in memory bears (but the own target,
    /// when it is renamed in place and so leaves that name), a new session
    /// name equal to the new target name, an only-held target's new name
    /// that another bin in memory bears, and a shared target's new name that
    /// a session bin bears (names and marks as the stand-in derives, stores
    /// and makes them; the own buffer, when it moves, leaves its name first,
    /// unless the two would swap names).
    RenameBefore renameBefore(ds::Document* d, const char* newName) const {
        RenameBefore before;
        for (const std::string& bin : StandIn::mappedBins()) {
            KsObjBin* record = StandIn::bin(bin);
            before.bins[bin] = {StandIn::serial(record), record->map_count};
        }
        if (!d || !newName)
            return before;
        before.doc = d;
        before.name = d->name();
        before.newName = newName;
        before.buffer = binOf(d->bufferDatabase());
        before.target = binOf(d->targetDatabase());
        if (before.name == newName)
            return before;
        KsObjBin* b = before.buffer;
        KsObjBin* t = before.target;
        before.sole_target = t && t->map_count == 1;
        before.target_serial = StandIn::serial(t);
        const bool moveBuffer = b && b->map_count == 1;
        const std::string session = StandIn::sessionName(newName);
        const std::string targetName = tableKey(newName);
        if (t)
            before.target_name = OmNameGet(t);
        const bool moveTarget = t && before.target_name != targetName;
        const bool inPlace = moveTarget && before.sole_target;
        KsObjBin* sessionBearer = moveBuffer ? StandIn::bin(session) : nullptr;
        const bool targetLeavesSession = sessionBearer && sessionBearer == t && inPlace;
        if (sessionBearer && sessionBearer != b && !targetLeavesSession)
            return before;
        if (moveTarget) {
            if (moveBuffer && session == targetName)
                return before;
            KsObjBin* bearer = StandIn::bin(targetName);
            if (moveBuffer && bearer == b) {
                if (targetLeavesSession)
                    return before;
                bearer = nullptr;
            }
            if (bearer && (inPlace || StandIn::isSession(bearer)))
                return before;
        }
        before.accepted = true;
        return before;
    }

    /// Follows a rename's outcome: a refusal changed nothing; an accepted
    /// rename moves the name, and the own target's reference entry follows
    /// the target renamed in place, or holds the target handed over.
    void renamed(const RenameBefore& before, bool accepted) {
        if (accepted)
            ++renames_;
        ds::Document* d = before.doc;
        if (!d || !live(d))
            return;
        if (!accepted) {
            expect(d->name() == before.name, "a refused rename changed the name");
            expect(binOf(d->bufferDatabase()) == before.buffer &&
                       binOf(d->targetDatabase()) == before.target,
                   "a refused rename changed a database's bin");
            std::map<std::string, std::pair<std::uint64_t, std::int32_t>> now;
            for (const std::string& bin : StandIn::mappedBins()) {
                KsObjBin* record = StandIn::bin(bin);
                now[bin] = {StandIn::serial(record), record->map_count};
            }
            expect(now == before.bins, "a refused rename changed a bin, its name or its count");
            return;
        }
        docs_.at(d).name = before.newName;
        KsObjBin* target = binOf(d->targetDatabase());
        if (before.sole_target &&
            (target != before.target || StandIn::serial(target) != before.target_serial))
            problems_.push_back("a rename took a document's own data away from it: it alone held "
                                "its target, and now has another");
        // The own target's entry follows the target renamed in place.
        auto& refs = docs_.at(d).refs;
        auto own = refs.find(before.target_name);
        if (!before.target || own == refs.end() || target != before.target ||
            own->second.serial != StandIn::serial(target))
            return;
        const std::string now = OmNameGet(target);
        if (now == before.target_name)
            return;
        Ref entry = own->second;
        refs.erase(own);
        refs.emplace(now, entry);  // an entry of that name already there stays
    }

    /// Document::update, with the entries by the rules: a release pass
    /// empties them, a rebuild replaces them with what the list names when
    /// the lister answers, a snapshot records the counts. While a rebuild of
    /// a document runs, its nested release and rebuild are skipped. An
    /// exception leaves the entries as they were; it passes on.
    bool update(ds::Document* d, int flags) {
        Busy busy_now;
        Doc* m = d == &ds::Document::Global ? nullptr : &docs_.at(d);
        const bool nested = rebuilding_.count(d) != 0;
        const bool target_ok = currentTargetTest(d);
        const bool releases = m && (flags & ds::Document::UpdateRelease) && target_ok && !nested;
        const bool rebuilds = m && (flags & ds::Document::UpdateRebuild) && target_ok && !nested;
        if (releases) {
            for (const auto& ref : m->refs)
                if (holds(d, ref))
                    left_unheld_.insert(ref.second.serial);  // its last hold may go
            m->refs.clear();
        }
        frames_.push_back(Frame{d, false, {}});
        if (rebuilds)
            rebuilding_.insert(d);
        struct Done {
            SystemModel& model;
            ds::Document* doc;
            bool rebuilt;
            ~Done() {
                model.frames_.pop_back();
                if (rebuilt)
                    model.rebuilding_.erase(doc);
            }
        };
        std::map<std::string, Ref> fresh;
        bool delivered = false;
        bool r = false;
        {
            Done done{*this, d, rebuilds};
            r = call([&] { return d->update(flags); });  // an exception: the entries stay
            fresh = std::move(frames_.back().fresh);
            delivered = frames_.back().delivered;
        }
        expect(r, "update returned false");
        if (rebuilds && live(d)) {
            m = &docs_.at(d);
            if (!delivered)
                fresh.clear();
            for (const auto& ref : m->refs) {
                if (fresh.count(ref.first))
                    continue;
                KsObjBin* bin = StandIn::bin(ref.first);  // dropped: may stay if modified
                int root = 0;
                if (bin && (OmBinModified(ref.first.c_str()) != 0 ||
                            OmBinRootModified(bin, &root) != 0 || root != 0))
                    left_unheld_.insert(StandIn::serial(bin));
            }
            m->refs = fresh;
        }
        if (m && live(d) && (flags & ds::Document::UpdateSnapshot)) {
            for (auto& ref : docs_.at(d).refs)
                if (KsObjBin* bin = StandIn::bin(ref.first))
                    ref.second.recorded = bin->modify_count;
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
        // documentAt in order, and out of order: backwards, and by a stride
        // that jumps across the registry's blocks.
        const int listedCount = static_cast<int>(order_.size());
        if (sys->count() == listedCount) {
            for (int i = 0; i < listedCount; ++i)
                if (sys->documentAt(i) != order_[static_cast<std::size_t>(i)])
                    out << "documentAt(" << i << ") is not the model's document\n";
            for (int i = listedCount - 1; i >= 0; --i)
                if (sys->documentAt(i) != order_[static_cast<std::size_t>(i)])
                    out << "documentAt(" << i << ") backwards is not the model's document\n";
            for (int step = 0, i = 0; step < listedCount; ++step, i = (i + 7) % listedCount)
                if (sys->documentAt(i) != order_[static_cast<std::size_t>(i)])
                    out << "documentAt(" << i << ") by a stride is not the model's document\n";
        }
        if (sys->documentAt(listedCount) != nullptr || sys->documentAt(-1) != nullptr)
            out << "documentAt outside the list is not null\n";
        for (const auto& db : host_databases_) {
            KsObjBin* bin = db->object();
            const auto mappedNames = StandIn::mappedBins();
            if (std::none_of(mappedNames.begin(), mappedNames.end(),
                             [bin](const std::string& name) { return StandIn::bin(name) == bin; }))
                out << "a Database of the host wraps a bin that is not in memory\n";
        }

        // Names and the referenced-modified answer.
        for (ds::Document* d : order_) {
            const Doc& m = docs_.at(d);
            if (m.name != d->name())
                out << "document " << shortText(m.name) << " is named " << shortText(d->name())
                    << "\n";
            if (sys->document(d->name()) != findListed(d->name()))
                out << "document(" << shortText(m.name)
                    << ") is not the first listed of that name\n";
            bool modified = false;
            for (const auto& ref : m.refs) {
                KsObjBin* bin = StandIn::bin(ref.first);
                modified = modified || !bin || StandIn::serial(bin) != ref.second.serial ||
                           ref.second.recorded < bin->modify_count;
            }
            if (check_target_names) {
                KsObjBin* target = binOf(d->targetDatabase());
                if (target && OmNameGet(target) != tableKey(m.name))
                    out << "document " << shortText(m.name) << " has the target bin "
                        << shortText(OmNameGet(target)) << "\n";
            }
            if (d->isReferencedModified() != modified)
                out << "isReferencedModified of " << shortText(m.name) << " is " << !modified
                    << "\n";
            for (ds::Database* db : {d->bufferDatabase(), d->targetDatabase()}) {
                KsObjBin* bin = binOf(db);
                if (bin && StandIn::bin(OmNameGet(bin)) != bin)
                    out << "a database of " << shortText(m.name)
                        << " wraps a bin that is not mapped\n";
            }
            if (KsObjBin* buffer = binOf(d->bufferDatabase()); buffer && !StandIn::isSession(buffer))
                out << "the buffer bin of " << shortText(m.name) << " is not a session bin\n";
            if (KsObjBin* target = binOf(d->targetDatabase()); target && StandIn::isSession(target))
                out << "the target bin of " << shortText(m.name) << " is a session bin\n";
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

        // Every mapped bin's holders; no bin the library obtained or held
        // stays with none, but for the two cases the contract names.
        for (const std::string& name : StandIn::mappedBins()) {
            KsObjBin* bin = StandIn::bin(name);
            const std::uint64_t serial = StandIn::serial(bin);
            int expected = holdersOf(bin);
            if (bin->map_count != expected)
                out << "bin " << shortText(name) << " has map_count " << bin->map_count
                    << ", holders " << expected << "\n";
            if (expected > 0) {
                touched_.insert(serial);
                left_unheld_.erase(serial);
            } else if (bin->map_count == 0 && touched_.count(serial) && !left_unheld_.count(serial)) {
                out << "bin " << shortText(name) << " stays in memory with no holder\n";
            }
        }

        // What the library keeps on bins: a role for every wrapped bin, and
        // no tally of reference holds that outlives its holds.
        // Roles only of bins the library obtained that are in memory (or
        // that left it behind the library's back); holds only where entries
        // hold.
        std::set<const KsObjBin*> wrappedBins;
        std::set<std::uint64_t> heldSerials;
        std::set<std::uint64_t> inMemory;
        for (const std::string& name : StandIn::mappedBins())
            inMemory.insert(StandIn::serial(StandIn::bin(name)));
        for (ds::Document* d : order_) {
            for (ds::Database* db : {d->bufferDatabase(), d->targetDatabase()})
                if (KsObjBin* bin = binOf(db))
                    wrappedBins.insert(bin);
            for (const auto& ref : docs_.at(d).refs)
                if (holds(d, ref) || !inMemory.count(ref.second.serial))
                    heldSerials.insert(ref.second.serial);  // a hold on a bin that left may stay counted
        }
        std::size_t obtainedInMemory = 0;
        for (const std::string& name : StandIn::mappedBins())
            obtainedInMemory += touched_.count(StandIn::serial(StandIn::bin(name)));
        int wrapped = 0;
        int held = 0;
        sys->trackedBins(&wrapped, &held);
        if (wrapped < static_cast<int>(wrappedBins.size()) ||
            wrapped > static_cast<int>(obtainedInMemory + lost_records_))
            out << "the library keeps roles of " << wrapped << " bins; Databases wrap "
                << wrappedBins.size() << ", it obtained " << obtainedInMemory
                << " in memory\n";
        if (held > static_cast<int>(heldSerials.size()))
            out << "the library tallies holds on " << held << " bins; entries hold "
                << heldSerials.size() << "\n";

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
        act(on_added, d,
            [&] { expect(live(d), "documentAdded announced a document that is not live"); });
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
        act(on_deleting, d,
            [&] { expect(live(d), "documentDeleting announced a document that is not live"); });
        // Forget it now: the registry deletes it when this, the last slot,
        // returns. A nested deletion may have forgotten it already.
        const Busy busy_now;
        auto it = std::find(order_.begin(), order_.end(), d);
        if (it != order_.end())
            order_.erase(it);
        docs_.erase(d);
    }

    // One update in progress: its document, and what its lister delivered.
    struct Frame {
        ds::Document* doc;
        bool delivered;
        std::map<std::string, Ref> fresh;
    };

    std::vector<boost::signals2::connection> conns_;
    std::vector<Frame> frames_;
    std::set<ds::Document*> rebuilding_;
    std::vector<std::unique_ptr<ds::Database>> host_databases_;  // the host's own
    unsigned long renames_ = 0;  // renames accepted
    std::set<std::uint64_t> touched_;      // bins the library wrapped or held
    std::set<std::uint64_t> left_unheld_;  // may stay with map_count 0
    // Obtained bins dropped behind the library's back, in the whole process,
    // as the library's record of bins is: it may keep their roles until
    // newcomers take their addresses.
    static inline std::size_t lost_records_ = 0;
    int listing_ = 0;
    std::vector<ds::Document*> order_;
    std::map<ds::Document*, Doc> docs_;
    std::vector<std::string> problems_;
    Lister lister_ = Lister::None;
    int targ_idx_ = 1;
    int depth_ = 0;
};

}  // namespace Proof
