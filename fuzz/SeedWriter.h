// The seed corpus: scenarios of names colliding across roles, and a few of
// the rest of the system, written as the choices the fuzzer's decoder
// reads (FuzzedDataProvider takes integers from the end of its input).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzAlphabet.h"

namespace Fuzz {

/// A name argument as a seed gives it: a role and a pool label.
struct NameArg {
    Role role;
    const char* base;
};

inline NameArg lit(const char* base) {
    return {Role::Literal, base};
}
inline NameArg backupOf(const char* base) {
    return {Role::Backup, base};
}
inline NameArg sessionOf(const char* base) {
    return {Role::Session, base};
}
inline NameArg targetOf(const char* base) {
    return {Role::Target, base};
}

/// Document labels beyond the pool.
constexpr const char* kFirst = "<first>";
constexpr const char* kLast = "<last>";
constexpr const char* kGlobal = "<global>";

/// Records the choices of a sequence of operations, each argument in the
/// order the decoder reads it.
class SeedWriter {
public:
    SeedWriter& create(NameArg n) { return op(Op::Create).name(n); }
    SeedWriter& remove(NameArg n) { return op(Op::Delete).name(n); }
    SeedWriter& renameListed(NameArg from, NameArg to) {
        return op(Op::RenameListed).name(from).name(to);
    }
    SeedWriter& renameDirect(const char* doc, NameArg to) {
        return op(Op::RenameDirect).document(doc).name(to);
    }
    SeedWriter& mapFree(NameArg n) { return op(Op::MapFree).name(n); }
    SeedWriter& drop(NameArg n) { return op(Op::Drop).name(n); }
    SeedWriter& references(const char* doc, const std::vector<NameArg>& list) {
        op(Op::References).document(doc).range(static_cast<int>(list.size()), 0, 3);
        for (const NameArg& n : list)
            name(n);
        return *this;
    }
    SeedWriter& release(const char* doc) { return op(Op::Release).document(doc); }
    SeedWriter& store(NameArg n) { return op(Op::Store).name(n); }
    SeedWriter& clear() { return op(Op::Clear); }
    SeedWriter& init() { return op(Op::Init); }
    SeedWriter& exit() { return op(Op::Exit); }
    /// kind: 0 null, 1 the session document's record, 2 a foreign one, 3 doc's.
    SeedWriter& current(int kind, const char* doc) {
        return op(Op::SetCurrent).range(kind, 0, 3).document(doc);
    }
    SeedWriter& global(int kind, const char* doc) {
        return op(Op::SetGlobal).range(kind, 0, 3).document(doc);
    }
    SeedWriter& list(const std::vector<NameArg>& names) {
        op(Op::List).range(static_cast<int>(names.size()), 0, 6);
        for (const NameArg& n : names)
            name(n);
        return *this;
    }
    /// mode: 0 normal, 1 none, 2 throws.
    SeedWriter& listerMode(int mode) { return op(Op::ListerMode).range(mode, 0, 2); }
    SeedWriter& update(const char* doc, int flags, bool current) {
        return op(Op::Update).document(doc).range(flags, -128, 127).choice(current);
    }
    SeedWriter& modifyCount(NameArg n, int count) {
        return op(Op::ModifyCount).name(n).range(count, -2, 5);
    }
    SeedWriter& modified(NameArg n, bool whole, int result, int flag) {
        return op(Op::Modified).name(n).choice(whole).range(result, 0, 1).range(flag, 0, 1);
    }
    SeedWriter& targIdx(int value) { return op(Op::TargIdx).range(value, -1, 2); }
    /// kind: 0 none, 1 throws, 2 creates n, 3 deletes n, 4 deletes the
    /// announced document, 5 clears, 6 renames it n, 7 releases (n null) or
    /// rebuilds its references; signal: 0 created, 1 added, 2 removing, 3 deleting.
    SeedWriter& listener(int kind, int signal, NameArg n) {
        return op(Op::Listener).name(n).range(kind, 0, 7).range(signal, 0, 3);
    }
    /// kind: 0 set, 1 clear, 2 write through the reference.
    SeedWriter& slot(const char* doc, int slot, int value, int kind) {
        return op(Op::Slots)
            .document(doc)
            .range(slot, -2, TALVOR::KELM::Ds::Variable::NameSize + 1)
            .range(value, 0, 255)
            .range(kind, 0, 2);
    }
    /// kind: 0 set, 1 clear, 2 read.
    SeedWriter& variable(const char* doc, NameArg key, int value, int kind) {
        return op(Op::Named).document(doc).name(key).range(value, 0, 255).range(kind, 0, 2);
    }
    SeedWriter& flag(const char* doc, int flag, bool on, bool set) {
        return op(Op::Flags).document(doc).range(flag, -2, 3).choice(on).choice(set);
    }
    SeedWriter& addTransaction(const char* doc, NameArg entry, NameArg arg) {
        return op(Op::Transactions).document(doc).range(1, 0, 2).name(entry).name(arg);
    }
    SeedWriter& readTransactions(const char* doc) {
        return op(Op::Transactions)
            .document(doc)
            .range(0, 0, 2)
            .name(lit("null"))
            .name(lit("null"));
    }
    /// index is read against count()+4 choices from -2: keep it small.
    SeedWriter& query(NameArg n, int index) {
        return op(Op::Queries).name(n).range(index, -2, 253);
    }
    SeedWriter& directory(NameArg dir, bool append) {
        return op(Op::Directory).name(dir).choice(append);
    }
    SeedWriter& accessors(const char* doc) { return op(Op::Accessors).document(doc); }
    SeedWriter& hostWrap(NameArg n) { return op(Op::HostWrap).name(n); }
    SeedWriter& hostUnwrap(int index) { return op(Op::HostUnwrap).range(index, 0, 3); }
    /// action: 0 create, 1 delete, 2 rename (registry), 3 rename (document);
    /// names by their index in boundaryPool().
    SeedWriter& boundary(int first, int second, int action) {
        return op(Op::Boundary)
            .byte(static_cast<std::size_t>(first))
            .byte(static_cast<std::size_t>(second))
            .range(action, 0, 3);
    }

    /// The input: the choices in the order FuzzedDataProvider reads
    /// integers, from the last byte backwards.
    std::vector<std::uint8_t> bytes() const {
        return std::vector<std::uint8_t>(choices_.rbegin(), choices_.rend());
    }

    /// The operations written, in order.
    const std::vector<Op>& ops() const { return ops_; }

private:
    SeedWriter& op(Op code) {
        ops_.push_back(code);
        return byte(opIndex(code));
    }
    SeedWriter& name(NameArg n) { return byte(roleIndex(n.role)).byte(poolIndex(n.base)); }
    SeedWriter& document(const char* label) {
        const std::size_t pool = namePool().size();
        const std::string wanted(label);
        if (wanted == kFirst)
            return byte(pool + static_cast<std::size_t>(DocPick::First));
        if (wanted == kLast)
            return byte(pool + static_cast<std::size_t>(DocPick::Last));
        if (wanted == kGlobal)
            return byte(pool + static_cast<std::size_t>(DocPick::Global));
        return byte(poolIndex(label));
    }
    SeedWriter& range(int value, int lowest, int /*highest*/) {
        return byte(static_cast<std::size_t>(value - lowest));
    }
    SeedWriter& choice(bool on) { return byte(on ? 1 : 0); }
    SeedWriter& byte(std::size_t value) {
        choices_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }

    std::vector<std::uint8_t> choices_;  // in the order the decoder reads them
    std::vector<Op> ops_;
};

/// One seed file: its name and its operations.
struct Seed {
    const char* file;
    SeedWriter writer;
};

/// The seed corpus.
inline std::vector<Seed> seeds() {
    std::vector<Seed> all;
    auto add = [&all](const char* file, SeedWriter writer) {
        all.push_back({file, std::move(writer)});
    };
    const NameArg A = lit("A"), B = lit("B"), C = lit("C"), X = lit("X"), Y = lit("Y"),
                  Z = lit("Z");

    // Z holds A's backup bin; A is renamed and a document takes the old backup's name.
    add("collide-held-backup", SeedWriter()
                                   .create(A)
                                   .create(Z)
                                   .mapFree(backupOf("A"))
                                   .references("Z", {backupOf("A")})
                                   .renameListed(A, C)
                                   .create(lit("A.bak"))
                                   .remove(Z));
    // A is renamed onto a free bin that Z holds.
    add("collide-held-bin-under-new-name",
        SeedWriter().create(A).create(Z).mapFree(B).references("Z", {B}).renameListed(A, B).remove(
            Z));
    // X holds A's target; A is renamed, and a newcomer takes A's name.
    add("collide-referenced-target-handed-over", SeedWriter()
                                                     .create(A)
                                                     .create(X)
                                                     .references("X", {targetOf("A")})
                                                     .renameListed(A, Z)
                                                     .create(Y)
                                                     .renameListed(Y, A)
                                                     .references("X", {}));
    // A holds B, which leaves memory; A takes B's name.
    add("collide-held-bin-dropped-then-rename",
        SeedWriter().create(A).mapFree(B).references("A", {B}).drop(B).renameListed(A, B));
    // A holds a document's target named like A's backup, and is renamed.
    add("collide-referenced-backup-document", SeedWriter()
                                                  .create(lit("A.bak"))
                                                  .create(A)
                                                  .references("A", {lit("A.bak")})
                                                  .renameListed(A, lit("Part1"))
                                                  .clear());
    // X holds B, which leaves memory; newcomers take its name.
    add("collide-newcomer-document-rebuild",
        SeedWriter().create(X).mapFree(B).references("X", {B}).drop(B).create(B).references("X",
                                                                                            {}));
    add("collide-newcomer-document-delete",
        SeedWriter().create(X).mapFree(B).references("X", {B}).drop(B).create(B).remove(X));
    add("collide-newcomer-free-bin-delete",
        SeedWriter().create(X).mapFree(B).references("X", {B}).drop(B).mapFree(B).remove(X));
    // A is renamed onto its own free backup, in full and cut.
    add("collide-rename-onto-free-backup", SeedWriter()
                                               .create(A)
                                               .mapFree(backupOf("A"))
                                               .renameListed(A, backupOf("A"))
                                               .renameDirect("A", lit("A.bak")));
    add("collide-rename-cut-with-free-backup",
        SeedWriter().create(A).mapFree(backupOf("A")).renameListed(A, lit("L260")));
    // A's old backup must not take another target's name.
    add("collide-old-backup-and-newcomer", SeedWriter()
                                               .create(A)
                                               .mapFree(backupOf("A"))
                                               .renameListed(A, B)
                                               .create(lit("A.bak"))
                                               .renameListed(B, A));
    // A's cut new name is another document's.
    add("collide-cut-name-taken", SeedWriter()
                                      .create(A)
                                      .create(lit("L255"))
                                      .renameListed(A, lit("L260"))
                                      .renameDirect("A", lit("L260")));
    // C takes A's session bin name, then B is renamed A.
    add("collide-session-name",
        SeedWriter().create(B).create(C).renameDirect("C", sessionOf("A")).renameDirect("B", A));
    // Twins of one cut name: a hand-over after the referenced bin left.
    add("collide-twin-hand-over", SeedWriter()
                                      .create(lit("L255"))
                                      .create(lit("L260"))
                                      .references("L255", {B})
                                      .mapFree(B)
                                      .references("L255", {B})
                                      .drop(B)
                                      .renameListed(lit("L255"), B)
                                      .create(Z)
                                      .references("Z", {B})
                                      .references("Z", {}));
    // 252-byte names: the backup is cut, and a longer name cuts to it.
    add("collide-cut-backup", SeedWriter()
                                  .create(lit("L252"))
                                  .mapFree(backupOf("L252"))
                                  .create(lit("L252.bak"))
                                  .renameListed(lit("L252"), lit("L252.bak"))
                                  .references("L252", {backupOf("L252"), lit("L4096")})
                                  .renameDirect("L252", lit("L4096"))
                                  .remove(lit("L252.bak")));
    // Case twins, and renames back and forth through both paths.
    add("collide-case-and-back", SeedWriter()
                                     .create(A)
                                     .create(lit("a"))
                                     .renameListed(lit("a"), A)
                                     .renameDirect("A", lit("A.bak"))
                                     .renameListed(lit("A.bak"), A)
                                     .references("A", {A, lit("a"), sessionOf("A")})
                                     .renameDirect("A", sessionOf("B"))
                                     .release(kFirst)
                                     .remove(lit("A.bak")));

    // Z references Y's session bin, Y goes and Z releases: the bin stays
    // with no holder. A new Y takes it back and is renamed W; a second bin
    // is left under Y's session name; A, its target shared with the host,
    // must not be renamed onto W's session bin.
    {
        SeedWriter unheldTakenBack;
        auto leaveUnheld = [&] {
            unheldTakenBack.create(Y).references("Z", {sessionOf("Y")}).remove(Y).release("Z");
        };
        unheldTakenBack.create(Z);
        leaveUnheld();
        unheldTakenBack.create(Y).renameListed(Y, X);
        leaveUnheld();
        unheldTakenBack.create(A)
            .hostWrap(targetOf("A"))
            .renameListed(A, sessionOf("X"))
            .hostUnwrap(0)
            .clear();
        add("unheld-taken-back-renamed-then-another-left", unheldTakenBack);
    }
    // The same with a target: a document later named like its session bin
    // must not take it as a buffer.
    {
        SeedWriter unheldTarget;
        auto leaveUnheld = [&] {
            unheldTarget.create(Y).references("Z", {Y}).remove(Y).release("Z");
        };
        unheldTarget.create(Z);
        leaveUnheld();
        unheldTarget.create(Y).renameListed(Y, sessionOf("B")).hostWrap(sessionOf("B"));
        leaveUnheld();
        unheldTarget.clear().create(B).hostUnwrap(0);
        add("unheld-target-taken-back-then-another-left", unheldTarget);
    }
    // Names as long as the inline storage and either side of it.
    add("boundary-names", SeedWriter()
                              .boundary(4, 0, 0)
                              .boundary(5, 0, 0)
                              .boundary(6, 0, 0)
                              .boundary(3, 0, 0)
                              .boundary(4, 7, 2)
                              .boundary(7, 4, 3)
                              .boundary(5, 8, 2)
                              .boundary(4, 0, 1)
                              .boundary(9, 0, 0)
                              .boundary(8, 0, 1));
    // Listeners that rename and update what they are told of.
    add("listeners-rename-and-update", SeedWriter()
                                           .create(Z)
                                           .mapFree(B)
                                           .list({B})
                                           .listener(7, 0, B)
                                           .listener(6, 1, C)
                                           .create(A)
                                           .listener(7, 2, lit("null"))
                                           .remove(C)
                                           .query(A, 0));

    // The rest of the system.
    add("general-listeners", SeedWriter()
                                 .listener(1, 0, A)
                                 .create(A)
                                 .listener(2, 3, B)
                                 .remove(A)
                                 .listener(5, 2, A)
                                 .create(C)
                                 .remove(C)
                                 .listener(4, 1, A)
                                 .create(X)
                                 .query(A, 0)
                                 .query(B, 1));
    add("general-current-and-global", SeedWriter()
                                          .create(A)
                                          .create(B)
                                          .current(3, "A")
                                          .global(3, "B")
                                          .update("A", 15, true)
                                          .remove(A)
                                          .query(B, 0)
                                          .current(2, "B")
                                          .global(1, "B")
                                          .accessors("B")
                                          .update(kGlobal, -1, false)
                                          .remove(B));
    add("general-variables", SeedWriter()
                                 .create(A)
                                 .slot("A", 3, 7, 0)
                                 .slot("A", 19, 1, 2)
                                 .slot(kGlobal, 0, 5, 0)
                                 .slot(kGlobal, 0, 0, 1)
                                 .variable("A", B, 9, 0)
                                 .variable("A", B, 0, 1)
                                 .variable("A", lit("null"), 1, 0)
                                 .flag("A", 1, true, true)
                                 .flag("A", 2, true, true)
                                 .flag("A", 1, false, false)
                                 .addTransaction("A", lit("Part1"), B)
                                 .addTransaction(kGlobal, C, lit("null"))
                                 .readTransactions("A")
                                 .readTransactions(kGlobal)
                                 .accessors("A"));
    add("general-lifecycle", SeedWriter()
                                 .exit()
                                 .create(A)
                                 .init()
                                 .directory(lit("dir\\A"), true)
                                 .directory(lit("dir\\A"), false)
                                 .directory(lit("null"), true)
                                 .listerMode(2)
                                 .update("A", 2, true)
                                 .listerMode(0)
                                 .list({A, B, lit("L4096")})
                                 .mapFree(B)
                                 .update("A", 2, true)
                                 .modifyCount(B, 3)
                                 .modified(B, true, 1, 0)
                                 .modified(A, false, 1, 1)
                                 .update("A", 1, true)
                                 .targIdx(0)
                                 .update("A", 11, true)
                                 .targIdx(1)
                                 .store(lit("Part1"))
                                 .create(lit("dir\\A"))
                                 .update(kFirst, 8, true)
                                 .clear()
                                 .init());
    return all;
}

}  // namespace Fuzz
