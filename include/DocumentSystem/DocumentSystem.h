/// \file
/// The document-management layer: the process-wide list of open documents,
/// their bins, per-document values, flags, transaction log and references.
#pragma once

#include <type_traits>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include "DsExport.h"

// ---- Version and toolchain ----------------------------------------------
// The build reads its version from these lines.

/// The major version of this header; a library of another major version
/// is incompatible (its shared object or DLL has another name).
#define DS_VERSION_MAJOR 1
/// The minor version of this header: features added compatibly.
#define DS_VERSION_MINOR 0
/// The patch version of this header: fixes only.
#define DS_VERSION_PATCH 0
/// This header's version as one number, major * 10000 + minor * 100 + patch.
#define DS_VERSION (DS_VERSION_MAJOR * 10000 + DS_VERSION_MINOR * 100 + DS_VERSION_PATCH)

// What the library was built with (DS_BOOST_VERSION, DS_BOOST_VERSION_TEXT,
// DS_LIBSTDCXX): Boost's and the C++ runtime's types cross its boundary,
// so a host must use the same ones.
#include "DsConfig.h"
#include <boost/version.hpp>
static_assert(BOOST_VERSION / 100 == DS_BOOST_VERSION / 100,
              "DocumentSystem was built with Boost " DS_BOOST_VERSION_TEXT
              "; a program that includes its header must use that Boost version");
#if DS_LIBSTDCXX && !defined(__GLIBCXX__)
#error "DocumentSystem was built with libstdc++; a program that includes its header must use libstdc++"
#endif
// ---- End of version and toolchain ---------------------------------------

struct KsObjDoc;
struct KsObjBin;

/// Base of every private record of the library: a virtual destructor and a
/// pointer back to the public object (set only for documents).
template <class T>
class Impl {
public:
    virtual ~Impl() {}
    /// The public object that owns the record, or null.
    T* owner = nullptr;
};

namespace TALVOR {
namespace KELM {
namespace Ds {

class Database;
class DatabaseImpl;
class Document;
class DocumentImpl;
class SystemImpl;

/// A dynamically typed value: holds one value of any copyable type, or
/// nothing. Copies are deep; two Variables never share a value.
class DS_API Variable {
public:
    /// Addresses one of a document's 18 variable slots; the host gives the
    /// slots their meaning. Valid names lie strictly between the sentinels.
    enum Name : int {
        NameNone = -1,
        Name0,
        Name1,
        Name2,
        Name3,
        Name4,
        Name5,
        Name6,
        Name7,
        Name8,
        Name9,
        Name10,
        Name11,
        Name12,
        Name13,
        Name14,
        Name15,
        Name16,
        Name17,
        NameSize  ///< number of slots (18)
    };
    /// Addresses one of a document's two flags; valid flags lie strictly
    /// between the sentinels.
    enum Flag : int {
        FlagNone = -1,
        Flag0,
        Flag1,
        FlagSize  ///< number of flags (2)
    };

    /// An empty Variable. Never throws.
    Variable() noexcept;
    /// A deep copy of the source's value; empty when the source is empty.
    Variable(const Variable& other);
    /// Holds a copy of \p value (any copyable type but Variable).
    template <class T, class = typename std::enable_if<
                           !std::is_same<typename std::decay<T>::type, Variable>::value>::type>
    Variable(const T& value) : value_(value) {}
    /// Destroys the held value, if any.
    ~Variable();

    /// Copy-and-exchange: the previous value is destroyed after the new one
    /// is in place; self-assignment keeps the value.
    Variable& operator=(Variable other);
    /// Replaces the value by a copy of \p value; unchanged if copying throws.
    template <class T, class = typename std::enable_if<
                           !std::is_same<typename std::decay<T>::type, Variable>::value>::type>
    Variable& operator=(const T& value) {
        return *this = Variable(value);
    }

    /// Destroys the held value and leaves the Variable empty.
    void FreeContent();
    /// True exactly when a value is held.
    bool isValid() const;
    /// Exchanges the values of the two Variables without copying; returns
    /// this Variable. Never throws.
    Variable& swap(Variable& other) noexcept;
    /// The Variable's own storage (not a copy), to read the held value.
    const boost::any& toAny() const;

private:
    boost::any value_;
};

/// Owns one polymorphic object and destroys it with the Object. Nothing in
/// the library creates or uses an Object; it is for the host.
class Object {
public:
    /// Base of what an Object can hold.
    class Content {
    public:
        virtual ~Content() = default;
    };

    /// Takes ownership of \p content (may be null).
    explicit Object(Content* content = nullptr) noexcept : content_(content) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    /// Destroys the held object through its virtual destructor.
    DS_API ~Object();

    /// The held object, still owned by this Object.
    Content* content() const { return content_; }

private:
    Content* content_;
};

/// Wraps one object-manager bin for a document and counts itself as one
/// holder of it; the last holder to go unmaps the bin. Owned by its
/// document; callers never delete it.
///
/// A Database made without a bin counts nothing and unmaps nothing; its
/// texts are empty, its tests false and object() null.
class DS_API Database {
public:
    /// Wraps \p bin for \p document and adds one to the bin's map_count.
    Database(KsObjBin* bin = nullptr, Document* document = nullptr);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    /// Drops the hold; unmaps the bin by its current name when it was the last.
    virtual ~Database();

    /// The bin's current name, owned by the object manager.
    const char* name() const;
    /// The bin's source path, owned by the object manager.
    const char* sourcePath() const;
    /// The bin's buffer path, owned by the object manager.
    const char* bufferPath() const;
    /// Whether the bin's modify_count is non-zero.
    bool isModified() const;
    /// Whether the bin is read-only.
    bool isReadOnly() const;
    /// Whether the bin must be saved under a new name.
    bool isForceSaveAs() const;
    /// The document given at construction.
    const Document* document() const;
    /// The wrapped bin.
    KsObjBin* object();

private:
    friend class DocumentImpl;
    DatabaseImpl* impl;
};

/// One open document: its name, its object-manager record, its buffer and
/// target bins, and the host's per-document state.
///
/// Documents are created and deleted by System; the session document
/// Document::Global lives from library load to unload.
class DS_API Document {
public:
    /// Passes of update(); any combination, run in a fixed order.
    enum UpdateFlags {
        UpdateSnapshot = 1,       ///< record the modify_count of each referenced bin
        UpdateRebuild = 2,        ///< ask the application for the referenced bins
        UpdateCheckModified = 4,  ///< drop the transaction list when a reference changed
        UpdateRelease = 8         ///< give back every reference hold
    };

    /// Names and binds a document. A path is split at its last backslash:
    /// the directory joins the search path, the file-name part is the name.
    /// A null \p name makes an unbound document with the empty name and
    /// calls no platform function. A bin in memory under the session bin's
    /// name that the library obtained as a target (another document renamed
    /// to that name), or under the document's name that it obtained as a
    /// buffer, is not taken, whoever holds it now: the document then has no
    /// buffer (or no target) database. The library keeps the role it obtained
    /// a bin in for as long as the bin is in memory; the object manager's
    /// record carries no mark the library reads.
    explicit Document(const char* name);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    /// Releases the bins and references and unhooks the record from KgOm and KgOg.
    virtual ~Document();

    /// The document that owns \p record, or null (also for a null record).
    static Document* from(KsObjDoc* record);
    /// The document's object-manager record; the same for its whole life.
    KsObjDoc* object();
    /// The name, valid until renamed or destroyed.
    const char* name() const;
    /// Whether the target bin is modified; false without a target database.
    bool isModified() const;
    /// The active database (the buffer database); null when unbound.
    Database* activeDatabase() const;
    /// The buffer database; null when unbound.
    Database* bufferDatabase() const;
    /// Always null: no operation fills it.
    Database* sourceDatabase() const;
    /// The target database; null when unbound.
    Database* targetDatabase() const;

    /// The slot itself. An invalid name asserts in debug builds; otherwise it
    /// yields a scratch Variable that is no slot.
    Variable& variable(Variable::Name name);
    /// The slot itself, read-only; an invalid name yields an empty Variable.
    const Variable& variable(Variable::Name name) const;
    /// Stores a copy of \p value in the slot; an invalid name does nothing.
    void setVariable(Variable::Name name, const Variable& value);
    /// Empties the slot; an invalid name does nothing.
    void clearVariable(Variable::Name name);
    /// The stored Variable of \p name, or \p fallback itself when the name
    /// has no entry (also for a null name).
    const Variable& variable(const char* name, const Variable& fallback) const;
    /// Stores a copy of \p value under \p name; a null name does nothing.
    void setVariable(const char* name, const Variable& value);
    /// Empties the entry of \p name if it has one; the entry stays.
    void clearVariable(const char* name);
    /// Whether \p name has an entry, empty or not; false for null.
    bool hasVariable(const char* name);
    /// The flag's state; std::out_of_range for a flag outside 0..1.
    bool hasFlag(Variable::Flag flag) const;
    /// Sets or clears the flag; std::out_of_range for a flag outside 0..1.
    void setFlag(Variable::Flag flag, bool on);

    /// Appends \p op, or "op------arg" when \p arg is non-null, to the log.
    /// A null \p op appends nothing.
    void addTransactionOp(char* op, char* arg);
    /// Moves the whole log into one text of CR LF terminated lines. The text
    /// is shared by all documents and valid until the next call for any.
    const char* getAllTransactions();

    /// Runs the passes that \p flags selects; always true.
    ///
    /// Holds: the document counts one holder in each referenced bin but its
    /// own target, on the bin record it found when the rebuild took the hold.
    /// A hold is given back only on that bin. When the bin has left memory
    /// in the meantime (the object manager unmapped it), the hold is dropped
    /// without touching any count, also when a newcomer bears its name now
    /// or was given its record's address.
    ///
    /// The release pass gives back the holds and unmaps nothing: a bin whose
    /// last holder was such a hold stays mapped with no holder. So does a bin
    /// that a rebuild drops while it or its root is modified.
    ///
    /// The referenced-bins lister is host code and may act before it answers
    /// or throws. The rebuild gives the old holds back before it asks, and
    /// reads everything afresh once the lister answered. While it asks, its
    /// document is not deleted (System::deleteDocument refuses it and
    /// System::clearDocuments leaves it listed). A lister that calls update()
    /// on that same document gets no nested release or rebuild of it: those
    /// passes are skipped until the rebuild is done, so that no hold is given
    /// back twice or left behind; the check and the snapshot run. Holds the
    /// lister's own operations give the old entries (a rename that hands the
    /// shared target over) go back with them. When the lister throws, the old
    /// entries stay and each old hold is taken again only on the bin that
    /// still bears the entry's name, is the record the hold was taken on and
    /// is not the document's own target; an entry whose bin was deleted,
    /// replaced or renamed meanwhile holds nothing and counts as modified.
    bool update(int flags);
    /// Whether a referenced bin left memory, was replaced by a newcomer of
    /// its name, or changed since recorded.
    bool isReferencedModified() const;
    /// The number of referenced bins (the entries the last rebuild made).
    int referencedCount() const;
    /// The name of the referenced bin at \p index in name order, or null
    /// when \p index is out of range. \p held, when non-null, tells whether
    /// the document counts a hold in the bin that bears that name now (not
    /// for its own target, nor for a bin that left memory).
    const char* referencedBin(int index, bool* held = nullptr) const;

    /// Renames the document and carries its bins along: the buffer bin takes
    /// the new session name when this document alone holds it, the target bin
    /// takes the new name (as the object manager stores it, cut to 255 bytes)
    /// in place when this document alone holds it, or else is left to its
    /// other holders for the bin of the new name, and a backup bin of the
    /// target in memory follows the target's new name.
    ///
    /// Rename maps no bin over another. It returns false, with nothing
    /// changed, nothing held and nothing unmapped, when \p newName is null or
    /// equals the current name exactly, when another bin in memory bears the
    /// buffer bin's new session name, when the new session name equals the
    /// target's new name, or when the document alone holds its target (which
    /// is renamed in place) and another bin in memory bears the target's new
    /// name, also a bin that no document holds: the document's own data never
    /// takes the name of another loaded file. A shared target is left to its
    /// other holders and the document takes the bin of the new name: the one
    /// in memory, as binding does, unless the library obtained it as a buffer
    /// (then rename refuses), else the one located or created; a reference
    /// the document holds on that bin is given back, since the own target is
    /// never counted as a reference. The own buffer bin, when it moves,
    /// leaves its name first; the buffer may take a session name that the own
    /// target bears and leaves in the same rename (the target is renamed
    /// first then), unless the two would swap names.
    /// A backup bin that the library holds (another document's target or a
    /// referenced bin), or whose new name a bin in memory bears already,
    /// keeps its name. Every allocation is made before the first platform
    /// call that changes anything, so running out of memory changes nothing.
    bool rename(const char* newName);

    /// The session document "Session", bound to no bin, never listed.
    static Document Global;

private:
    Document();
    friend class DocumentImpl;
    DocumentImpl* impl;
};

/// The single process-wide document system: the registry of open
/// documents, the platform services' start and stop, and four signals.
/// Use it from one thread at a time; only instance() is thread-safe.
class DS_API System {
public:
    /// Emitted first when a document has been created; it is current.
    boost::signals2::signal<void(Document*)> documentCreated;
    /// Emitted last before a document is deleted; it is current.
    boost::signals2::signal<void(Document*)> documentDeleting;
    /// Emitted right after documentCreated.
    boost::signals2::signal<void(Document*)> documentAdded;
    /// Emitted first before a document is deleted.
    boost::signals2::signal<void(Document*)> documentRemoving;

    /// The single System, built on the first call; never null.
    static System* instance();

    /// Hooks the session document into the object manager and starts the
    /// platform services; always 0.
    int init();
    /// Stops the platform services in reverse order; always 0.
    int exit();
    /// Adds a search directory; true when the platform accepted it. A null
    /// \p dir is refused with false and reaches no platform call.
    bool appendDirectory(const char* dir);
    /// Removes a search directory; always true. A null \p dir, never in the
    /// search path, reaches no platform call.
    bool removeDirectory(const char* dir);

    /// Creates, lists and announces a document; null when the name is taken
    /// (ignoring case) or null.
    Document* createDocument(const char* name);
    /// Announces and deletes the document; false when none has the name,
    /// when its own notification is running (a listener deleting the
    /// document it is being told about), or when its rebuild is asking the
    /// application for its referenced bins (its own lister deleting it).
    bool deleteDocument(const char* name);
    /// Renames a listed document; false when no document has \p oldName,
    /// when \p newName is taken (ignoring case, or as its first 255 bytes,
    /// the part that names its bins, equal those of another listed
    /// document's name), or when the document refuses (Document::rename).
    bool renameDocument(const char* oldName, const char* newName);
    /// Announces and deletes, front to back, the documents listed when it is
    /// called; documents that listeners create meanwhile stay listed, a
    /// document whose own notification is running is left to the operation
    /// that announces it, and a document whose rebuild is asking the
    /// application stays listed. Always true.
    bool clearDocuments();
    /// The first listed document with the name (ignoring case), or null.
    Document* document(const char* name) const;
    /// Whether a listed document has the name (ignoring case).
    bool existsDocument(const char* name);
    /// The document at \p index, or null outside 0..count()-1.
    Document* documentAt(int index) const;
    /// The number of listed documents.
    int count() const;
    /// The document that owns KgOm, else the session document; never null.
    Document* activeDocument() const;
    /// The session document.
    Document* globalDocument() const;
    /// What the library keeps on bins, for diagnostics and tests: into
    /// \p wrapped the number of bins whose role it keeps (those it obtained
    /// as a buffer or a target, while they are in memory, also with no
    /// holder left), and into \p held the number of bins on which it counts
    /// reference holds (a hold whose bin left memory is counted until its
    /// entry gives it up). \p held is 0 once no document is left. A null
    /// pointer is skipped.
    void trackedBins(int* wrapped, int* held) const;

private:
    friend class SystemImpl;
    System();
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    SystemImpl* impl;
    static System* s_instance;
};

/// The version of the library loaded, as DS_VERSION counts it. A host
/// checks at load time that the library serves the header it was
/// compiled with: see libraryMatchesHeader().
DS_API int libraryVersion() noexcept;

/// Whether the library loaded serves this header: the same major version,
/// and not older than the header. A library of an older minor version
/// lacks the functions the header added; one of an older patch version
/// lacks its fixes.
inline bool libraryMatchesHeader() noexcept {
    const int loaded = libraryVersion();
    return loaded / 10000 == DS_VERSION_MAJOR && loaded >= DS_VERSION;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
