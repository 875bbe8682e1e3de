// Operations over names that collide across roles, for the scenario tests
// and the exhaustive sequence check: documents named like another's backup
// or session bin, 255-byte names and longer ones that cut to them,
// references to other documents' targets and backups, bins that leave
// memory behind the library's back and newcomers of their names, bins left
// with no holder and taken back, Databases the host keeps of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SystemModel.h"

namespace Proof {

/// A 255-byte document name, and a 260-byte one whose first 255 bytes are it.
inline const std::string& name255() {
    static const std::string name(KELM_NAME_SIZE - 1, 'L');
    return name;
}
inline const std::string& name260() {
    static const std::string name = name255() + "-long";
    return name;
}

/// One operation of a sequence, run through the model.
struct SequenceOp {
    const char* label;
    void (*run)(SystemModel& model);
};

namespace sequence_ops {

inline void create(SystemModel& model, const std::string& name) {
    model.create(name.c_str());
}
inline void remove(SystemModel& model, const char* name) {
    model.remove(name);
}
inline void rename(SystemModel& model, const char* from, const std::string& to) {
    model.renameListed(from, to.c_str());
}

/// The name of the backup bin of `document`'s target, as the object
/// manager gives it; empty when the document is not listed.
inline std::string backupOf(SystemModel& model, const char* document) {
    ds::Document* d = model.findListed(document);
    if (!d || !d->targetDatabase())
        return std::string();
    char backup[KELM_NAME_SIZE] = {};
    OmBinBakBinName(d->targetDatabase()->object(), backup, KELM_NAME_SIZE);
    backup[KELM_NAME_SIZE - 1] = '\0';
    return backup;
}

/// `referencer` rebuilds its references from `names`, while it is current.
inline void references(SystemModel& model, const char* referencer, std::vector<std::string> names) {
    ds::Document* d = model.findListed(referencer);
    if (!d)
        return;
    KsObjDoc* saved = KgOm;
    KgOm = d->object();
    model.setLister(SystemModel::Lister::Normal);
    model.listed = std::move(names);
    model.update(d, ds::Document::UpdateRebuild);
    KgOm = saved;
}

/// As references(), with a lister that acts as host code does before it
/// answers: `action` gets the document whose rebuild asked; with `throws`
/// the lister then throws instead of answering.
inline void referencesActing(SystemModel& model, const char* referencer,
                             std::vector<std::string> names,
                             std::function<void(SystemModel&, ds::Document*)> action, bool throws) {
    ds::Document* d = model.findListed(referencer);
    if (!d)
        return;
    KsObjDoc* saved = KgOm;
    KgOm = d->object();
    model.setLister(throws ? SystemModel::Lister::Throws : SystemModel::Lister::Normal);
    model.listed = std::move(names);
    model.on_list = [&model, action](ds::Document* asking) { action(model, asking); };
    try {
        model.update(d, ds::Document::UpdateRebuild);
    } catch (const ListerError&) {
    }
    model.on_list = nullptr;
    model.setLister(SystemModel::Lister::Normal);
    KgOm = saved;
}

inline void releaseReferences(SystemModel& model, const char* referencer) {
    ds::Document* d = model.findListed(referencer);
    if (!d)
        return;
    KsObjDoc* saved = KgOm;
    KgOm = d->object();
    model.update(d, ds::Document::UpdateRelease);
    KgOm = saved;
}

/// The object manager maps a bin that no document holds.
inline void mapFree(const std::string& name) {
    if (!name.empty())
        StandIn::mapBin(name);
}

/// The object manager unmaps a bin behind the library's back; it may be
/// referenced and held, but no Database wraps it.
inline void drop(SystemModel& model, const std::string& name) {
    KsObjBin* bin = StandIn::bin(name);
    if (bin && !model.wrapped(bin)) {
        model.droppingBehindTheBack(bin);
        StandIn::dropBin(name);
    }
}

/// Leaves the bin `bin` of a new document `document` in memory with no
/// holder: Z (made when it is not listed) references it, the document goes,
/// and Z's release pass gives the last hold back.
inline void leaveUnheld(SystemModel& model, const char* document, const std::string& bin) {
    if (!model.findListed("Z"))
        model.create("Z");
    if (!model.findListed(document))
        model.create(document);
    references(model, "Z", {bin});
    model.remove(document);
    releaseReferences(model, "Z");
}

/// `document`, its target shared with a Database of the host for the
/// length of the rename, renames itself to `to`: handed over, it takes the
/// bin in memory of that name unless it may not.
inline void renameShared(SystemModel& model, const char* document, const std::string& to) {
    ds::Document* d = model.findListed(document);
    if (!d || !d->targetDatabase())
        return;
    model.hostWrap(d->targetDatabase()->name());
    const std::size_t kept = model.hostDatabases() - 1;
    model.renameListed(document, to.c_str());
    model.hostUnwrap(kept);
}

}  // namespace sequence_ops

/// The alphabet of the exhaustive check. Documents: A, B, Z (the one that
/// references), one named like A's backup bin ("A.bak" in the stand-in's
/// own scheme), L255 and L260 (whose bins' names are the same once cut).
inline const std::vector<SequenceOp>& sequenceAlphabet() {
    using namespace sequence_ops;
    static const std::vector<SequenceOp> ops = {
        {"create A", [](SystemModel& m) { create(m, "A"); }},
        {"create B", [](SystemModel& m) { create(m, "B"); }},
        {"create A's backup name", [](SystemModel& m) { create(m, StandIn::backupName("A")); }},
        {"create L255", [](SystemModel& m) { create(m, name255()); }},
        {"create L260", [](SystemModel& m) { create(m, name260()); }},
        {"create Z", [](SystemModel& m) { create(m, "Z"); }},
        {"delete A", [](SystemModel& m) { remove(m, "A"); }},
        {"delete Z", [](SystemModel& m) { remove(m, "Z"); }},
        {"rename A B", [](SystemModel& m) { rename(m, "A", "B"); }},
        {"rename B A", [](SystemModel& m) { rename(m, "B", "A"); }},
        {"rename A to A's backup name",
         [](SystemModel& m) { rename(m, "A", StandIn::backupName("A")); }},
        {"rename A's backup name to A",
         [](SystemModel& m) { rename(m, StandIn::backupName("A").c_str(), "A"); }},
        {"rename A L260", [](SystemModel& m) { rename(m, "A", name260()); }},
        {"rename L255 A", [](SystemModel& m) { rename(m, name255().c_str(), "A"); }},
        {"rename A C", [](SystemModel& m) { rename(m, "A", "C"); }},
        {"rename B to A's session bin",
         [](SystemModel& m) { rename(m, "B", StandIn::sessionName("A")); }},
        {"B renames itself A",
         [](SystemModel& m) {
             if (ds::Document* d = m.findListed("B"))
                 m.rename(d, "A");
         }},
        {"Z references A's backup name",
         [](SystemModel& m) { references(m, "Z", {StandIn::backupName("A")}); }},
        {"Z references A", [](SystemModel& m) { references(m, "Z", {"A"}); }},
        {"Z references B", [](SystemModel& m) { references(m, "Z", {"B"}); }},
        {"A references A's backup name",
         [](SystemModel& m) { references(m, "A", {StandIn::backupName("A")}); }},
        {"A references A and B",
         [](SystemModel& m) {
             references(m, "A", {"A", "B"});
         }},
        {"Z releases its references", [](SystemModel& m) { releaseReferences(m, "Z"); }},
        {"create D:\\two\\Z", [](SystemModel& m) { create(m, "D:\\two\\Z"); }},
        {"create D:\\two\\A", [](SystemModel& m) { create(m, "D:\\two\\A"); }},
        {"Z references C and A's session bin",
         [](SystemModel& m) { references(m, "Z", {"C", StandIn::sessionName("A")}); }},
        {"rename Z C", [](SystemModel& m) { rename(m, "Z", "C"); }},
        {"Z references A; its lister deletes A and creates B, then throws",
         [](SystemModel& m) {
             referencesActing(
                 m, "Z", {"A"},
                 [](SystemModel& model, ds::Document*) {
                     model.remove("A");
                     model.create("B");
                 },
                 true);
         }},
        {"Z references A; its lister renames A to C, then throws",
         [](SystemModel& m) {
             referencesActing(
                 m, "Z", {"A"}, [](SystemModel& model, ds::Document*) { model.renameListed("A", "C"); },
                 true);
         }},
        {"Z references A and B; its lister renames Z to B",
         [](SystemModel& m) {
             referencesActing(
                 m, "Z", {"A", "B"},
                 [](SystemModel& model, ds::Document* asking) { model.rename(asking, "B"); }, false);
         }},
        {"Z references A; its lister deletes Z and clears",
         [](SystemModel& m) {
             referencesActing(
                 m, "Z", {"A"},
                 [](SystemModel& model, ds::Document* asking) {
                     model.remove(asking->name());
                     SystemModel::call([] { ds::System::instance()->clearDocuments(); });
                 },
                 false);
         }},
        {"Z references B; its lister makes A reference A and B",
         [](SystemModel& m) {
             referencesActing(
                 m, "Z", {"B"},
                 [](SystemModel& model, ds::Document*) {
                     std::vector<std::string> outer = model.listed;
                     references(model, "A", {"A", "B"});
                     model.listed = outer;
                 },
                 false);
         }},
        {"free bin A's backup", [](SystemModel& m) { mapFree(backupOf(m, "A")); }},
        {"free bin B", [](SystemModel&) { mapFree("B"); }},
        {"store B", [](SystemModel&) { StandIn::addStoredBin("B"); }},
        {"drop A's backup name", [](SystemModel& m) { drop(m, StandIn::backupName("A")); }},
        {"drop B", [](SystemModel& m) { drop(m, "B"); }},
        {"drop A", [](SystemModel& m) { drop(m, "A"); }},
        {"clear",
         [](SystemModel&) { SystemModel::call([] { ds::System::instance()->clearDocuments(); }); }},
        {"A's session bin is left with no holder",
         [](SystemModel& m) { leaveUnheld(m, "A", StandIn::sessionName("A")); }},
        {"A's target is left with no holder", [](SystemModel& m) { leaveUnheld(m, "A", "A"); }},
        {"create A, taking back what it finds, and rename it C",
         [](SystemModel& m) {
             create(m, "A");
             rename(m, "A", "C");
         }},
        {"create A, taking back what it finds, and rename it to B's session bin",
         [](SystemModel& m) {
             create(m, "A");
             rename(m, "A", StandIn::sessionName("B"));
         }},
        {"B, its target shared, renames itself to C's session bin",
         [](SystemModel& m) { renameShared(m, "B", StandIn::sessionName("C")); }},
        {"the host keeps a Database of A's buffer bin",
         [](SystemModel& m) {
             ds::Document* d = m.findListed("A");
             m.hostWrap(d && d->bufferDatabase() ? d->bufferDatabase()->name()
                                                 : StandIn::sessionName("A"));
         }},
        {"the host deletes its first Database", [](SystemModel& m) { m.hostUnwrap(0); }},
        {"Z references A; its lister makes B reference A, renames A to C and throws",
         [](SystemModel& m) {
             referencesActing(
                 m, "Z", {"A"},
                 [](SystemModel& model, ds::Document*) {
                     const std::vector<std::string> outer = model.listed;
                     references(model, "B", {"A"});  // nested: B's lister answers
                     model.listed = outer;
                     model.renameListed("A", "C");
                     model.setLister(SystemModel::Lister::Throws);
                 },
                 true);
         }},
        // Names at the name index's inline length (16 bytes) and past it.
        {"create Bracket123456789 (16 bytes)", [](SystemModel& m) { create(m, "Bracket123456789"); }},
        {"rename Bracket123456789 to bRACKET123456789A (17 bytes)",
         [](SystemModel& m) { rename(m, "Bracket123456789", "bRACKET123456789A"); }},
    };
    return ops;
}

/// What is wrong after clearDocuments: bins that stay held with no
/// document left.
inline std::string heldAfterClear() {
    std::string held;
    for (const std::string& name : StandIn::mappedBins()) {
        KsObjBin* bin = StandIn::bin(name);
        if (bin->map_count != 0)
            held += "bin " + shortText(name) + " stays held (" + std::to_string(bin->map_count) +
                    ") after clearDocuments\n";
    }
    return held;
}

/// Runs one sequence of the alphabet from a clean state; the empty text
/// when every invariant held after every operation and after the final
/// clearDocuments, else what failed and after which operation.
inline std::string runSequence(SystemModel& model, const std::vector<int>& sequence) {
    model.reset();
    const auto& ops = sequenceAlphabet();
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        ops[static_cast<std::size_t>(sequence[i])].run(model);
        std::string problems = model.violations();
        if (!problems.empty())
            return "after " + std::string(ops[static_cast<std::size_t>(sequence[i])].label) +
                   ":\n" + problems;
    }
    SystemModel::call([] { ds::System::instance()->clearDocuments(); });
    std::string problems = model.violations();
    while (model.hostDatabases() != 0)
        model.hostUnwrap(0);
    problems += heldAfterClear();
    return problems.empty() ? problems : "after the final clear:\n" + problems;
}

}  // namespace Proof
