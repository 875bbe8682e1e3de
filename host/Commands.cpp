// The console host's commands: each checks its arguments, makes its one
// change through the library or the stand-in, and prints the result.
#include "Host.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <ostream>

#include <boost/any.hpp>

#if defined(_WIN32)
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
// The child process that runs dot inherits this environment; the declaration is written out
// because POSIX leaves it to the program.
extern char** environ;
#endif

#include "DocumentSystem.h"
#include "Holds.h"
#include "Input.h"
#include "KsObj.h"
#include "StandIn.h"
#include "Text.h"

using TALVOR::KELM::Ds::Database;
using TALVOR::KELM::Ds::Document;
using TALVOR::KELM::Ds::System;
using TALVOR::KELM::Ds::Variable;
using namespace HostText;

namespace {

System& sys() {
    // A reference lets the commands write sys().count() without a null test, so the instance must
    // exist before a command runs.
    return *System::instance();
}

// Matches the two lower-case words exactly, so "On" or "1" throws. Callers run it before their
// change, which leaves the state untouched on bad input.
bool onOff(const std::string& word) {
    if (word == "on")
        return true;
    if (word == "off")
        return false;
    throw InputError("unexpected " + inQuotes(word) + "; expected on or off");
}

/// A variable argument: a slot number 0..17 (digits only), or a free-form
/// name.
struct VariableArg {
    // Decides which of the two members below counts: slot is meaningful only when this is true,
    // while name keeps the typed text either way.
    bool is_slot;
    Variable::Name slot;
    std::string name;

    // Text of digits only is a slot, so "3" is slot 3, while "-1" and "3a" are names. The empty
    // test is needed because all_of is true for an empty range, which would make "" a slot.
    explicit VariableArg(const std::string& text)
        : is_slot(!text.empty() && std::all_of(text.begin(), text.end(),
                                               [](char c) { return c >= '0' && c <= '9'; })),
          slot(),
          name(text) {
        if (!is_slot)
            return;
        // Starts out of range, so a number that parseInt refuses, such as 99999999999, falls
        // through to the same error as 18 does.
        int number = Variable::NameSize;
        try {
            number = parseInt(text, "slot");
        } catch (const InputError&) {
            // too large for an int: no slot either
        }
        // Only the upper bound needs a test: the text has no sign, so the number cannot be
        // negative. The cast to the enumeration below relies on this.
        if (number >= Variable::NameSize)
            throw InputError("no slot " + text + "; expected a slot 0 to " +
                             std::to_string(Variable::NameSize - 1) + " or a variable name");
        slot = static_cast<Variable::Name>(number);
    }
    std::string label() const { return is_slot ? "slot " + std::to_string(slot) : inQuotes(name); }
};

// Words the value as the end of a sentence that cmdGet has begun with the document and the
// variable.
std::string describe(const Variable& value) {
    if (!value.isValid())
        return "is empty";
    // The pointer form of any_cast gives null for another type instead of throwing, so a value
    // that is not text reaches the last return.
    if (const std::string* text = boost::any_cast<std::string>(&value.toAny()))
        return "= " + inQuotes(*text);
    return "holds a value of another type";
}

/// A text the library takes as char*: a private, writable copy.
std::vector<char> writable(const std::string& text) {
    // Embedded text is copied byte for byte and a terminator added, so an empty text still gives a
    // one-byte buffer and data() points at an empty C string. The caller must keep the vector
    // alive while the pointer is in use.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

/// A mapped bin, or an InputError.
KsObjBin* mappedBin(const std::string& name) {
    // Callers use the result without a null test, because an unmapped name leaves through the
    // exception.
    if (KsObjBin* bin = StandIn::bin(name))
        return bin;
    throw InputError("bin " + inQuotes(name) +
                     " is not mapped; expected a mapped bin (bins lists them)");
}

/// The picture format dot renders a file into, by its name: "svg", "png",
/// or empty (the file takes the DOT text).
std::string pictureFormat(const std::string& file) {
    // The comparison is case-sensitive and needs something before the suffix: "holds.svg" gives
    // "svg", while "holds.SVG" and a bare ".svg" give the empty format.
    for (const char* format : {"svg", "png"}) {
        const std::string suffix = std::string(".") + format;
        if (file.size() > suffix.size() &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
            return format;
    }
    return std::string();
}

/// Runs dot -TFORMAT -o PICTURE SOURCE; its exit status, or -1 when dot
/// cannot be started (errno says why).
int runDot(const std::string& format, const std::string& source, const std::string& picture) {
    const std::string type = "-T" + format;
#if defined(_WIN32)
    // The spawn call joins its arguments with blanks into one command line, so a path that holds a
    // blank must carry its own quotes to arrive as one argument.
    auto quoted = [](const std::string& arg) { return "\"" + arg + "\""; };
    const std::string out = quoted(picture), in = quoted(source);
    // Waiting mode makes the return value dot's exit status, or -1 with errno set if it did not
    // start. The null that ends the variable arguments is cast so that it is passed as a pointer.
    intptr_t status = _spawnlp(_P_WAIT, "dot", "dot", type.c_str(), "-o", out.c_str(), in.c_str(),
                               static_cast<char*>(nullptr));
    return static_cast<int>(status);
#else
    // argv takes pointers to non-const char, hence the copies. They are named locals because the
    // pointers must stay valid through the spawn call.
    std::vector<char> t = writable(type), o = writable("-o"), p = writable(picture),
                      s = writable(source), name = writable("dot");
    char* argv[] = {name.data(), t.data(), o.data(), p.data(), s.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number and need not set errno, so it is stored there to give
    // the caller the same report as on Windows.
    if (int error = posix_spawnp(&pid, "dot", nullptr, nullptr, argv, environ)) {
        errno = error;
        return -1;
    }
    int status = 0;
    // A signal may interrupt the wait before dot has ended; only that case is retried, and another
    // failure is returned as -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A dot killed by a signal is reported the way shells do it, so signal 9 gives 137. The result
    // is therefore never -1, which stays reserved for a failed start or wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

}  // namespace

// --- documents ----------------------------------------------------------

void Host::cmdHelp(const Args&) {
    out_ << "Commands (one a line; \"double quotes\" group words; # starts a comment):\n";
    for (const Command& command : commands()) {
        // The usage text is tested for its first character, so a command without arguments gets no
        // trailing blank.
        std::string call = std::string(command.name) + (*command.usage ? " " : "") + command.usage;
        // The width is a minimum: a longer call is printed whole and pushes its summary to the
        // right.
        out_ << "  " << std::left << std::setw(24) << call << command.summary << '\n';
    }
    out_ << "DOC is a listed document's name, or Session for the session document.\n";
}

void Host::cmdCreate(const Args& args) {
    // The callable's result comes back through change, here the new document or null when the
    // library refuses the name.
    Document* doc = change([&] { return sys().createDocument(args[0].c_str()); });
    if (!doc) {
        out_ << "  refused: the name " << inQuotes(args[0])
             << " is taken (names are compared ignoring case)\n";
        return;
    }
    // The name is read back from the document, so the line shows what the library stored, and the
    // count already includes the new document.
    out_ << "  created " << inQuotes(doc->name()) << "; " << sys().count() << " listed\n";
    noteLongName(doc->name());
}

void Host::noteLongName(const char* name) {
    // One byte of KELM_NAME_SIZE goes to the terminator. A name of exactly this many bytes fits
    // and gets no note.
    const std::size_t kept = KELM_NAME_SIZE - 1;
    const std::size_t length = std::strlen(name);
    if (length > kept)
        out_ << "  note: the name is " << length << " bytes; its bins are named by its first " << kept
             << '\n';
}

void Host::cmdDelete(const Args& args) {
    // The argument is printed rather than the document's own name, since the document is gone once
    // the call succeeds.
    if (change([&] { return sys().deleteDocument(args[0].c_str()); }))
        out_ << "  deleted " << inQuotes(args[0]) << "; " << sys().count() << " listed\n";
    else
        out_ << "  nothing deleted: no listed document is named " << inQuotes(args[0]) << '\n';
}

void Host::cmdRename(const Args& args) {
    const std::string& from = args[0];
    const std::string& to = args[1];
    // Both questions are put before the rename, because a successful one changes the answers: the
    // old name would then be unknown and the new one in use.
    bool listed = sys().existsDocument(from.c_str());
    bool taken = sys().existsDocument(to.c_str());
    bool result = change([&] { return sys().renameDocument(from.c_str(), to.c_str()); });
    out_ << "  renameDocument returned " << (result ? "true" : "false");
    // The order of the tests picks the explanation: an unknown source comes first, then a name in
    // use, and the returned value decides only between the last two.
    if (!listed)
        out_ << ": no listed document is named " << inQuotes(from) << ", nothing renamed\n";
    else if (taken)
        out_ << ": a listed document is already named " << inQuotes(to) << " (ignoring case)\n";
    else if (result)
    {
        // The lookup is dereferenced at once, which relies on the rename having succeeded; it
        // shows the name as the library now holds it.
        const char* name = sys().document(to.c_str())->name();
        out_ << ": " << inQuotes(from) << " is now " << inQuotes(name) << '\n';
        noteLongName(name);
    }
    else
        out_ << ": the document kept its name\n";
}

void Host::cmdClear(const Args&) {
    // Taken before the clearing, which changes the count; the count printed last is read afresh.
    int before = sys().count();
    change([&] { sys().clearDocuments(); });
    out_ << "  cleared " << counted(before, "document", "documents") << "; " << sys().count()
         << " listed\n";
}

void Host::cmdList(const Args&) {
    // A scope object that lives to the end of the function, so it spans every library call the
    // listing makes.
    QuietPlatform quiet(quiet_);
    const Document* active = sys().activeDocument();
    int count = sys().count();
    out_ << "  " << counted(count, "document", "documents")
         << " listed; active: " << shown(active->name()) << '\n';
    // A document may lack either database, hence the null case. The holder count comes from the
    // bin record that the database wraps, while the status comes from the document's record.
    auto bin = [](Database* db, unsigned status) {
        if (!db)
            return std::string("none");
        return shown(db->name()) + " (" + counted(db->object()->map_count, "holder", "holders") +
               ", " + statusWords(status) + ")";
    };
    // A first pass finds the widest name as it will be printed, so that the buffer column lines up
    // in the second pass.
    std::size_t width = 0;
    for (int i = 0; i < count; ++i)
        width = std::max(width, shown(sys().documentAt(i)->name()).size());
    // The number printed is the list position, the same index that Holds uses for its document
    // labels. isModified is asked only when there is a target database.
    for (int i = 0; i < count; ++i) {
        Document* doc = sys().documentAt(i);
        const KsObjDoc* record = doc->object();
        out_ << "  " << i << (doc == active ? " * " : "   ") << std::left
             << std::setw(static_cast<int>(width)) << shown(doc->name()) << std::right
             << "  buffer " << bin(doc->bufferDatabase(), record->buffer_status) << "  target "
             << bin(doc->targetDatabase(), record->target_status) << "  "
             << (!doc->targetDatabase() ? "no target"
                 : doc->isModified()    ? "modified"
                                        : "unmodified")
             << '\n';
    }
}

void Host::cmdCurrent(const Args& args) {
    Document* doc = documentArg(args[0]);
    // Pointing KgOm at the document's record is the whole switch. The line printed next asks the
    // library for its active document, so it shows whether the switch took effect.
    change([&] { KgOm = doc->object(); });
    out_ << "  active document: " << shown(sys().activeDocument()->name()) << '\n';
}

// --- the object manager -----------------------------------------------------

void Host::cmdBins(const Args&) {
    std::vector<std::string> names = StandIn::mappedBins();
    if (names.empty()) {
        out_ << "  no bins mapped\n";
        return;
    }
    std::size_t width = 0;
    for (const std::string& name : names)
        width = std::max(width, name.size());
    out_ << "  " << counted(static_cast<long long>(names.size()), "bin", "bins") << " mapped:\n";
    for (const std::string& name : names) {
        // The pointer is used without a null test because the name comes from the list of mapped
        // bins just taken, and nothing unmaps a bin in between.
        const KsObjBin* bin = StandIn::bin(name);
        // A bin with no holder may stay mapped: a release pass gives back
        // holds and unmaps nothing.
        out_ << "    " << std::left << std::setw(static_cast<int>(width)) << name << std::right
             << "  "
             << (bin->map_count == 0 ? std::string("held by nobody")
                                     : counted(bin->map_count, "holder", "holders"))
             << ", modify count " << bin->modify_count << '\n';
    }
}

void Host::cmdStore(const Args& args) {
    // Storing is a step apart from mapping: cmdLoad is the command that brings a bin into memory.
    change([&] { StandIn::addStoredBin(args[0]); });
    out_ << "  " << inQuotes(args[0]) << " is in storage: the object manager can locate it\n";
}

void Host::cmdLoad(const Args& args) {
    // Must be asked before mapBin, since afterwards the bin is mapped in both cases and the two
    // messages could not be told apart.
    const bool before = StandIn::bin(args[0]) != nullptr;
    if (!change([&] { return StandIn::mapBin(args[0]); }))
        throw InputError("bin " + inQuotes(args[0]) + " could not be mapped");
    out_ << "  " << inQuotes(args[0]) << (before ? " was mapped already\n" : " is mapped\n");
}

void Host::cmdUnload(const Args& args) {
    KsObjBin* bin = mappedBin(args[0]);
    // The object manager never frees a bin that a document has open (a
    // Database wraps it); a bin that documents only reference it may free.
    for (int i = 0; i < sys().count(); ++i) {
        // The test compares bin records, not names, and covers both databases of every listed
        // document before anything is dropped, so a refusal leaves the state as it was.
        Document* doc = sys().documentAt(i);
        for (Database* db : {doc->bufferDatabase(), doc->targetDatabase()})
            if (db && db->object() == bin)
                throw InputError("bin " + inQuotes(args[0]) + " is open in document " +
                                 shown(doc->name()) + "; expected a bin no document has open");
    }
    // Copied before the drop, after which the record must not be read. A count above zero does not
    // stop the command; it is only reported.
    const int held = bin->map_count;
    change([&] { StandIn::dropBin(args[0]); });
    out_ << "  " << inQuotes(args[0]) << " left memory behind the library's back ("
         << counted(held, "holder", "holders") << " counted)\n";
}

void Host::cmdTouch(const Args& args) {
    KsObjBin* bin = mappedBin(args[0]);
    int changes = args.size() > 1 ? parseInt(args[1], "count") : 1;
    // The sum is formed in a wider type so that it cannot overflow before the range test:
    // 2147483640 plus 10 gives 2147483650, which is above INT_MAX and refused.
    long long next = static_cast<long long>(bin->modify_count) + changes;
    if (next < INT_MIN || next > INT_MAX)
        throw InputError("count " + args[1] + " takes the modify count out of range");
    // Kept for the message, because the record's own count is overwritten by the next step.
    int before = bin->modify_count;
    change([&] { StandIn::setModifyCount(args[0], static_cast<int>(next)); });
    out_ << "  " << inQuotes(args[0]) << " modify count " << before << " -> " << next << '\n';
}

void Host::cmdTamper(const Args& args) {
    KsObjBin* bin = mappedBin(args[0]);
    int holders = parseInt(args[1], "holder count");
    int before = bin->map_count;
    // Writes the count straight into the record and touches no database or reference. With two
    // real holds and a count of 5, Holds::check then reports the bin as 5 against 2.
    change([&] { bin->map_count = holders; });
    out_ << "  " << inQuotes(args[0]) << " holder count " << before << " -> " << holders
         << " behind the library's back\n";
}

void Host::cmdJournal(const Args& args) {
    // Parsed before the change, so a wrong word leaves the journal setting alone.
    bool on = onOff(args[0]);
    change([&] { echo_journal_ = on; });
    out_ << (on ? "  journal on: platform calls are shown as | lines\n" : "  journal off\n");
}

// --- per-document state -------------------------------------------------------

void Host::cmdSet(const Args& args) {
    Document* doc = documentArg(args[0]);
    VariableArg var(args[1]);
    // The value is built from the typed text, so 42 is handed over as text and not as a number.
    // Document, variable and value are all ready before the change begins.
    Variable value(args[2]);
    change([&] {
        if (var.is_slot)
            doc->setVariable(var.slot, value);
        else
            doc->setVariable(var.name.c_str(), value);
    });
    out_ << "  " << doc->name() << ' ' << var.label() << " = " << inQuotes(args[2]) << '\n';
}

void Host::cmdUnset(const Args& args) {
    Document* doc = documentArg(args[0]);
    VariableArg var(args[1]);
    // A slot and a named variable go through different overloads; is_slot picks the one that
    // matches how the argument was read.
    change([&] {
        if (var.is_slot)
            doc->clearVariable(var.slot);
        else
            doc->clearVariable(var.name.c_str());
    });
    out_ << "  " << doc->name() << ' ' << var.label() << " emptied\n";
}

void Host::cmdGet(const Args& args) {
    Document* doc = documentArg(args[0]);
    VariableArg var(args[1]);
    const Document& reader = *doc;  // the const accessors only read
    out_ << "  " << doc->name() << ' ' << var.label() << ' ';
    // A slot is read directly, while a name is first checked for an entry. This keeps "has no
    // entry" apart from "is empty", which describe gives for an entry without a valid value.
    if (var.is_slot) {
        out_ << describe(reader.variable(var.slot)) << '\n';
    } else if (!doc->hasVariable(var.name.c_str())) {
        out_ << "has no entry\n";
    } else {
        // The lookup by name wants a fallback value; since hasVariable has already said yes, it
        // only fills the parameter.
        static const Variable none;
        out_ << describe(reader.variable(var.name.c_str(), none)) << '\n';
    }
}

void Host::cmdFlag(const Args& args) {
    Document* doc = documentArg(args[0]);
    // The exact comparison is what makes the digit arithmetic below valid: just '0' and '1' get
    // through, giving 0 and 1.
    if (args[1] != "0" && args[1] != "1")
        throw InputError("no flag " + inQuotes(args[1]) + "; expected flag 0 or 1");
    auto flag = static_cast<Variable::Flag>(args[1][0] - '0');
    // Without a third argument the command only reads. The state printed at the end comes from
    // hasFlag in both cases, not from the argument.
    if (args.size() > 2) {
        bool on = onOff(args[2]);
        change([&] { doc->setFlag(flag, on); });
    }
    out_ << "  " << doc->name() << " flag " << args[1] << " is "
         << (doc->hasFlag(flag) ? "on" : "off") << '\n';
}

void Host::cmdLog(const Args& args) {
    Document* doc = documentArg(args[0]);
    std::vector<char> op = writable(args[1]);
    // The buffer exists even when no argument was typed, but then a null pointer is passed. A
    // typed "" is different: it arrives as an empty string.
    std::vector<char> arg = writable(args.size() > 2 ? args[2] : std::string());
    change([&] { doc->addTransactionOp(op.data(), args.size() > 2 ? arg.data() : nullptr); });
    out_ << "  " << doc->name() << " logged " << inQuotes(args[1]);
    if (args.size() > 2)
        out_ << " with " << inQuotes(args[2]);
    out_ << '\n';
}

void Host::cmdCollect(const Args& args) {
    Document* doc = documentArg(args[0]);
    // Copied: the text is shared.
    std::string text = change([&] { return std::string(doc->getAllTransactions()); });
    // The text is cut at each CR LF and the endings are spelled out, so "A\r\nB" gives "A" CR LF
    // and then "B" (no line end).
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The next search starts two bytes on, past the CR LF. Two endings in a row give an empty
    // entry, so blank lines stay visible.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(inQuotes(text.substr(start, end - start)) + " CR LF");
    // Nothing is left over when the text is empty or ends in CR LF, because start then equals the
    // size.
    if (start < text.size())
        lines.push_back(inQuotes(text.substr(start)) + " (no line end)");
    out_ << "  " << doc->name()
         << " transactions: " << (lines.empty() ? "none" : std::to_string(lines.size())) << '\n';
    for (const std::string& line : lines)
        out_ << "    " << line << '\n';
}

// --- references -----------------------------------------------------------------

void Host::cmdRefs(const Args& args) {
    Document* doc = documentArg(args[0]);
    Args bins(args.begin() + 1, args.end());
    // The swap replaces the document's whole list rather than adding to it, so naming no bins
    // empties it. The list is keyed by the document's address.
    change([&] { references_[doc].swap(bins); });
    out_ << "  the application will list for " << inQuotes(doc->name()) << ": "
         << (args.size() > 1 ? join(references_[doc], ", ") : "no bins") << '\n';
}

void Host::cmdUpdate(const Args& args) {
    Document* doc = documentArg(args[0]);
    static const struct {
        const char* word;
        int flag;
    } passes[] = {{"release", Document::UpdateRelease},
                  {"check", Document::UpdateCheckModified},
                  {"rebuild", Document::UpdateRebuild},
                  {"snapshot", Document::UpdateSnapshot}};
    // The words are combined as bits, so their order and repetition do not matter. An unknown word
    // throws before update is called.
    int flags = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // The lambda takes its parameter as auto because the table's struct has no name to write.
        auto pass = std::find_if(std::begin(passes), std::end(passes),
                                 [&](const auto& p) { return args[i] == p.word; });
        if (pass == std::end(passes))
            throw InputError("unknown pass " + inQuotes(args[i]) +
                             "; expected rebuild, snapshot, check or release");
        flags |= pass->flag;
    }
    // The words are rebuilt from the flags in table order, so "check release check" is printed as
    // "release+check".
    std::vector<std::string> words;
    for (const auto& pass : passes)
        if (flags & pass.flag)
            words.push_back(pass.word);
    // The counter is compared before and after the update, which shows a deletion that the
    // returned value does not tell.
    int deletes = StandIn::xnlListDeletes();
    bool result = change([&] { return doc->update(flags); });
    out_ << "  update(" << join(words, "+") << ") of " << inQuotes(doc->name()) << " returned "
         << (result ? "true" : "false") << '\n';
    if (StandIn::xnlListDeletes() != deletes)
        out_ << "  the object manager's transaction list of " << inQuotes(doc->name())
             << " was deleted\n";
}

void Host::cmdModified(const Args& args) {
    QuietPlatform quiet(quiet_);
    Document* doc = documentArg(args[0]);
    // The missing target is tested first, so isModified is asked only of a document that has one.
    out_ << "  " << doc->name() << ": target "
         << (!doc->targetDatabase() ? "none"
             : doc->isModified()    ? "modified"
                                    : "unmodified")
         << "; referenced bins " << (doc->isReferencedModified() ? "changed or gone" : "unchanged")
         << '\n';
}

// --- pictures and checks ------------------------------------------------------------

void Host::cmdGraph(const Args& args) {
    QuietPlatform quiet(quiet_);
    // The destination depends on the argument: none writes to the normal output, "-" writes to the
    // data stream, and anything else is a file name.
    if (args.empty()) {
        Holds::writeDot(out_);
        return;
    }
    if (args[0] == "-") {
        // The DOT text alone, and no result line: what reads it takes
        // nothing but the graph.
        out_.flush();
        Holds::writeDot(data_);
        // Flushed here so that the reader of the data stream gets the whole graph as soon as the
        // command ends.
        data_.flush();
        return;
    }
    const std::string& file = args[0];
    // An empty format means the named file itself takes the DOT text. For "holds.svg" the text
    // goes to "holds.svg.dot" and dot writes the picture.
    const std::string format = pictureFormat(file);
    // A picture is rendered from the DOT text in a file beside it.
    const std::string dot_file = format.empty() ? file : file + ".dot";
    {
        // Binary mode keeps the line ends the same on every platform, and truncation replaces an
        // earlier file of that name.
        std::ofstream stream(dot_file, std::ios::binary | std::ios::trunc);
        if (stream)
            Holds::writeDot(stream);
        // Closed before the test because buffered text may fail to reach the disk only now. One
        // test then covers opening, writing and closing, and dot finds a complete file.
        stream.close();
        if (!stream)
            throw InputError("cannot write " + inQuotes(dot_file) +
                             "; expected a file name in a "
                             "folder that can be written");
    }
    if (format.empty()) {
        out_ << "  wrote the holds to " << inQuotes(file) << " (Graphviz DOT)\n";
        return;
    }
    out_.flush();  // dot's own messages come after ours
    const int status = change([&] { return runDot(format, dot_file, file); });
    // Saved at once, since removing the file may overwrite errno. It is meaningful only if the
    // status is -1.
    const int error = errno;
    // Done before the status is examined, so the intermediate file goes away when rendering fails
    // as well.
    std::remove(dot_file.c_str());
    if (status == -1)
        throw InputError("cannot render " + inQuotes(file) +
                         ": Graphviz's dot cannot be started (" + std::strerror(error) +
                         "); expected dot installed, or a FILE ending in .dot");
    if (status != 0)
        throw InputError("dot failed with exit status " + std::to_string(status) + " rendering " +
                         inQuotes(file));
    out_ << "  rendered the holds into " << inQuotes(file) << " with dot\n";
}

void Host::cmdCheck(const Args&) {
    QuietPlatform quiet(quiet_);
    if (!checkHolds()) {
        // The command returns without the line of agreement. Nothing here resets the member, so a
        // later check that passes does not hide an earlier failure.
        check_failed_ = true;
        return;
    }
    out_ << "  check: every holder count agrees ("
         << counted(sys().count(), "document", "documents") << " listed, "
         << counted(static_cast<long long>(StandIn::mappedBins().size()), "bin", "bins")
         << " in memory)\n";
}

// --- system ---------------------------------------------------------------------

void Host::cmdDirs(const Args& args) {
    const std::string& dir = args[1];
    if (args[0] == "add") {
        bool added = change([&] { return sys().appendDirectory(dir.c_str()); });
        out_ << "  appendDirectory returned " << (added ? "true" : "false") << '\n';
    } else if (args[0] == "del") {
        bool removed = change([&] { return sys().removeDirectory(dir.c_str()); });
        out_ << "  removeDirectory returned " << (removed ? "true" : "false") << '\n';
    } else {
        // Reached before any change is made, so a wrong word leaves the search path as it was.
        throw InputError("unexpected " + inQuotes(args[0]) + "; expected add or del");
    }
    // Read after the change and printed whatever the call returned, so a false result can be
    // compared with the actual path.
    const std::vector<std::string>& path = StandIn::searchPath();
    out_ << "  search path: " << (path.empty() ? "empty" : join(path, "; ")) << '\n';
}

void Host::cmdExit(const Args&) {
    // Only sets the member; the command then returns normally and stops nothing by itself.
    done_ = true;
}
