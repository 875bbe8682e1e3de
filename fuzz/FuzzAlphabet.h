// The fuzzer's alphabet, shared by the decoder and the seed writer: the
// names an input picks from, the roles a picked name plays, and the
// weighted table of operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sequences.h"

namespace Fuzz {

/// One name of the pool: the label seeds and traces use, and its text
/// (null: the name is a null pointer).
struct PoolName {
    const char* label;
    std::string text;
    bool null = false;
};

/// A small pool whose names collide across roles: case twins, documents
/// named like another's backup bin (labelled as in the stand-in's own
/// scheme, named with the suffix the object manager appends), 252-byte
/// names whose backups are cut, 255-byte names and longer ones that cut to
/// them, paths, the empty and the null name.
inline const std::vector<PoolName>& namePool() {
    static const std::vector<PoolName> pool = [] {
        const std::string long252(KELM_NAME_SIZE - 4, 'L');
        const std::string& suffix = StandIn::contract().backup_suffix;
        return std::vector<PoolName>{
            {"A", "A"},
            {"a", "a"},
            {"B", "B"},
            {"C", "C"},
            {"X", "X"},
            {"Y", "Y"},
            {"Z", "Z"},
            {"A.bak", "A" + suffix},
            {"B.bak", "B" + suffix},
            {"Part1", "Part1"},
            {"dir\\A", "dir\\A"},
            {"x/y", "x/y"},
            {"empty", ""},
            {"null", "", true},
            {"L252", long252},
            {"L252.bak", long252 + suffix},
            {"L255", Proof::name255()},
            {"L260", Proof::name260()},
            {"L4096", std::string(4096, 'L')},
        };
    }();
    return pool;
}

/// Names at the edges of the registry's name index: as long as its inline
/// storage (16 bytes) and one byte either side, as long as a word (8) and
/// one byte either side, sharing their first eight bytes, a case twin at
/// the inline length, and a name that extends another across that length.
inline const std::vector<std::string>& boundaryPool() {
    static const std::vector<std::string> pool = {
        "Bracket",          "Bracket1",         "Bracket12",         "Bracket1234567",
        "Bracket12345678",  "Bracket123456789", "bRACKET12345678",   "Bracket12345679",
        "Bracket123456789A", "Bracket1234567Z",
    };
    return pool;
}

/// The pool index of a label; ends the program on an unknown one (a seed
/// written with a typo).
inline std::size_t poolIndex(const char* label) {
    const auto& pool = namePool();
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (std::strcmp(pool[i].label, label) == 0)
            return i;
    std::fprintf(stderr, "fuzz: no pool name is labelled %s\n", label);
    std::exit(2);
}

/// What a name argument is: a pool name as it is, or a name the stand-in
/// derives from the document (or, when none is listed, the bin in memory)
/// of that pool name.
enum class Role : std::uint8_t { Literal, Backup, Session, Target };

/// The roles an input picks from: literal names half the time.
constexpr Role kRoles[] = {Role::Literal, Role::Literal, Role::Literal,
                           Role::Backup,  Role::Session, Role::Target};

/// A document argument: a pool index (the listed document of that name),
/// or one of these, counted after the pool.
enum class DocPick : std::uint8_t { First, Last, Global };

/// Every operation of an input.
enum class Op : std::uint8_t {
    // Names colliding across roles.
    Create,
    Delete,
    RenameListed,
    RenameDirect,
    MapFree,
    Drop,
    References,
    Release,
    Store,
    // The rest of the system.
    Clear,
    Init,
    Exit,
    SetCurrent,
    SetGlobal,
    List,
    ListerMode,
    Update,
    ModifyCount,
    Modified,
    TargIdx,
    Listener,
    Slots,
    Named,
    Flags,
    Transactions,
    Queries,
    Directory,
    Accessors,
    // Appended, so that the committed corpus decodes as it did.
    HostWrap,
    HostUnwrap,
    Boundary,
};

/// The operations with their weights: the name-colliding ones are frequent.
inline const std::vector<Op>& opTable() {
    static const std::vector<Op> table = [] {
        const std::pair<Op, int> weights[] = {
            {Op::Create, 6},       {Op::Delete, 3},    {Op::RenameListed, 6},
            {Op::RenameDirect, 6}, {Op::MapFree, 4},   {Op::Drop, 4},
            {Op::References, 5},   {Op::Release, 2},   {Op::Store, 1},
            {Op::Clear, 1},        {Op::Init, 1},      {Op::Exit, 1},
            {Op::SetCurrent, 1},   {Op::SetGlobal, 1}, {Op::List, 1},
            {Op::ListerMode, 1},   {Op::Update, 2},    {Op::ModifyCount, 1},
            {Op::Modified, 1},     {Op::TargIdx, 1},   {Op::Listener, 2},
            {Op::Slots, 1},        {Op::Named, 1},     {Op::Flags, 1},
            {Op::Transactions, 1}, {Op::Queries, 1},   {Op::Directory, 1},
            {Op::Accessors, 1},    {Op::HostWrap, 2},  {Op::HostUnwrap, 1},
            {Op::Boundary, 3},
        };
        std::vector<Op> ops;
        for (const auto& entry : weights)
            ops.insert(ops.end(), static_cast<std::size_t>(entry.second), entry.first);
        return ops;
    }();
    return table;
}

/// The first index of an operation in the table.
inline std::uint8_t opIndex(Op op) {
    const auto& table = opTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == op)
            return static_cast<std::uint8_t>(i);
    std::abort();
}

/// The index of a role in kRoles.
inline std::uint8_t roleIndex(Role role) {
    for (std::size_t i = 0; i < sizeof kRoles / sizeof kRoles[0]; ++i)
        if (kRoles[i] == role)
            return static_cast<std::uint8_t>(i);
    std::abort();
}

/// Most documents an input lists at once, so that inputs stay fast.
constexpr std::size_t kMaxListed = 12;

}  // namespace Fuzz
