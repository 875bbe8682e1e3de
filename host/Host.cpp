#include "Host.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <istream>
#include <ostream>
#include <stdexcept>

#include <boost/any.hpp>

#include "DocumentSystem.h"
#include "KsObj.h"
#include "StandIn.h"

using TALVOR::KELM::Ds::Database;
using TALVOR::KELM::Ds::Document;
using TALVOR::KELM::Ds::System;
using TALVOR::KELM::Ds::Variable;

namespace {

/// A rejected command: says what was wrong and what was expected.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

std::string join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

/// Splits a line at blanks; double quotes group a token, and "" is the
/// empty token. Backslashes are ordinary characters (paths use them).
std::vector<std::string> tokenize(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string token;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"') {
                std::size_t close = line.find('"', i + 1);
                if (close == std::string::npos)
                    throw InputError("unterminated quote; expected a closing \"");
                token.append(line, i + 1, close - i - 1);
                i = close + 1;
            } else {
                token += line[i++];
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

/// The words of a bin status (how the document obtained the bin).
std::string statusWords(unsigned status) {
    static const struct {
        unsigned bit;
        const char* word;
    } words[] = {{1, "new"}, {2, "located"}, {4, "mapped"}};
    std::vector<std::string> parts;
    for (const auto& w : words)
        if (status & w.bit)
            parts.push_back(w.word);
    if (unsigned rest = status & ~7u)
        parts.push_back("bits " + std::to_string(rest));
    return parts.empty() ? "none" : join(parts, "+");
}

/// A name as the host prints it; the empty name shows as "".
std::string shown(const char* name) {
    return *name ? name : "\"\"";
}

std::string holders(int count) {
    return std::to_string(count) + (count == 1 ? " holder" : " holders");
}

/// A whole decimal int, or an InputError that names \p what.
int parseInt(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw InputError("bad " + std::string(what) + " " + inQuotes(text) +
                         "; expected a whole number");
    return static_cast<int>(value);
}

bool isNumber(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool onOff(const std::string& word) {
    if (word == "on")
        return true;
    if (word == "off")
        return false;
    throw InputError("unexpected " + inQuotes(word) + "; expected on or off");
}

/// A variable argument: a slot number 0..17, or a free-form name.
struct VariableArg {
    bool is_slot;
    Variable::Name slot;
    std::string name;

    explicit VariableArg(const std::string& text) : is_slot(isNumber(text)), slot(), name(text) {
        if (!is_slot)
            return;
        if (text.size() > 9 || std::stoi(text) >= Variable::NameSize)
            throw InputError("no slot " + text + "; expected a slot 0 to " +
                             std::to_string(Variable::NameSize - 1) + " or a variable name");
        slot = static_cast<Variable::Name>(std::stoi(text));
    }
    std::string label() const {
        return is_slot ? "slot " + std::to_string(slot) : inQuotes(name);
    }
};

std::string describe(const Variable& value) {
    if (!value.isValid())
        return "is empty";
    if (const std::string* text = boost::any_cast<std::string>(&value.toAny()))
        return "= " + inQuotes(*text);
    return "holds a value of another type";
}

/// A text the library takes as char*: a private, writable copy.
std::vector<char> writable(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

/// Counts the host's own platform calls as its own, not the library's: the
/// journal is not printed while one is alive.
class QuietScope {
public:
    explicit QuietScope(int& depth) : depth_(depth) { ++depth_; }
    ~QuietScope() { --depth_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    int& depth_;
};

System& sys() {
    return *System::instance();
}

}  // namespace

struct Host::Command {
    const char* name;
    const char* usage;  // the arguments, as help shows them
    const char* summary;
    std::size_t min_args;
    std::size_t max_args;
    void (Host::*run)(const Args&);
};

const std::vector<Host::Command>& Host::commands() {
    static const std::size_t any = SIZE_MAX;
    static const std::vector<Command> table = {
        {"help", "", "list the commands", 0, 0, &Host::cmdHelp},
        {"create", "NAME-OR-PATH", "create and list a document", 1, 1, &Host::cmdCreate},
        {"delete", "NAME", "delete a listed document", 1, 1, &Host::cmdDelete},
        {"rename", "OLD NEW", "rename a listed document", 2, 2, &Host::cmdRename},
        {"clear", "", "delete every listed document", 0, 0, &Host::cmdClear},
        {"list", "", "show the listed documents and their bins", 0, 0, &Host::cmdList},
        {"current", "NAME", "make a document (or Session) the active one", 1, 1, &Host::cmdCurrent},
        {"bins", "", "show every mapped bin with its holders and modify count", 0, 0,
         &Host::cmdBins},
        {"store", "BIN", "put a bin in storage, so that it can be located", 1, 1, &Host::cmdStore},
        {"load", "BIN", "the object manager maps a bin that no document holds", 1, 1,
         &Host::cmdLoad},
        {"unload", "BIN", "the object manager unmaps a bin that no document has open", 1, 1,
         &Host::cmdUnload},
        {"touch", "BIN [COUNT]", "add COUNT (default 1) to a mapped bin's modify count", 1, 2,
         &Host::cmdTouch},
        {"journal", "on|off", "print every platform call the library makes", 1, 1,
         &Host::cmdJournal},
        {"set", "DOC VAR VALUE", "store a text in a slot (0 to 17) or a named variable", 3, 3,
         &Host::cmdSet},
        {"unset", "DOC VAR", "empty a slot or a named variable", 2, 2, &Host::cmdUnset},
        {"get", "DOC VAR", "show a slot or a named variable", 2, 2, &Host::cmdGet},
        {"flag", "DOC N [on|off]", "set or show flag 0 or 1", 2, 3, &Host::cmdFlag},
        {"log", "DOC OP [ARG]", "add a transaction operation to the log", 2, 3, &Host::cmdLog},
        {"collect", "DOC", "collect and empty the transaction log", 1, 1, &Host::cmdCollect},
        {"refs", "DOC [BIN...]", "set the bins the application lists for a document", 1, any,
         &Host::cmdRefs},
        {"update", "DOC PASS...", "run passes: rebuild, snapshot, check, release", 2, any,
         &Host::cmdUpdate},
        {"modified", "DOC", "show whether the target or a referenced bin changed", 1, 1,
         &Host::cmdModified},
        {"dirs", "add|del DIR", "add a directory to or remove one from the search path", 2, 2,
         &Host::cmdDirs},
        {"exit", "", "stop reading commands", 0, 0, &Host::cmdExit},
    };
    return table;
}

Host::Host(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
    StandIn::reset();
    StandIn::setJournalSink([this](const StandIn::Call& call) {
        if (echo_journal_ && quiet_ == 0)
            out_ << "    | " << call.function << (call.text.empty() ? "" : "(" + call.text + ")")
                 << '\n';
    });
    StandIn::setLister([this](int* count, KsBinName** names) { listReferences(count, names); });

    System& system = sys();
    system.init();
    connections_.emplace_back(
        system.documentCreated.connect([this](Document* d) { listen("documentCreated", d); }));
    connections_.emplace_back(
        system.documentAdded.connect([this](Document* d) { listen("documentAdded", d); }));
    connections_.emplace_back(
        system.documentRemoving.connect([this](Document* d) { listen("documentRemoving", d); }));
    connections_.emplace_back(
        system.documentDeleting.connect([this](Document* d) { listen("documentDeleting", d); }));
}

Host::~Host() {
    try {
        shutdown();
    } catch (...) {
        // A listener threw while the host closed its documents: nothing is
        // left to tell.
    }
    connections_.clear();
    StandIn::setJournalSink(nullptr);
    StandIn::reset();
}

void Host::shutdown() {
    if (stopped_)
        return;
    stopped_ = true;
    if (int open = sys().count()) {
        out_ << "shutting down: closing " << open << (open == 1 ? " document" : " documents")
             << '\n';
        sys().clearDocuments();
    }
    sys().exit();
    out_ << "document system stopped\n";
    out_.flush();
}

int Host::run(std::istream& in, const std::string& source, const Options& options) {
    if (options.interactive)
        out_ << "DocumentSystem console host on the stand-in platform; type help for the "
                "commands.\n";
    else
        out_ << "document system started; active document: " << sys().activeDocument()->name()
             << '\n';
    int status = 0;
    int number = 0;
    std::string line;
    while (!done_) {
        if (options.interactive)
            out_ << "ds> " << std::flush;
        if (!std::getline(in, line))
            break;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!options.interactive)
            narrate(line);
        std::string error;
        try {
            execute(line);
        } catch (const InputError& e) {
            error = e.what();
        } catch (const std::exception& e) {
            error = std::string("the library threw: ") + e.what();
        }
        if (error.empty())
            continue;
        status = 1;
        out_.flush();
        if (!options.interactive)
            err_ << source << ':' << number << ": ";
        err_ << "error: " << error << std::endl;
        if (!options.keep_going && !options.interactive) {
            err_ << source << ": stopped at the first error (--keep-going goes on)" << std::endl;
            break;
        }
    }
    if (options.interactive && !done_)
        out_ << '\n';
    shutdown();
    return status;
}

// Echoes a script line: a comment is narration, a command is shown after
// a prompt, so that the output reads as the story of the script.
void Host::narrate(const std::string& line) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        out_ << '\n';
    } else if (line[first] == '#') {
        std::size_t text = line.find_first_not_of(" \t", first + 1);
        out_ << (text == std::string::npos ? "" : line.substr(text)) << '\n';
    } else {
        out_ << "> " << line.substr(first) << '\n';
    }
}

void Host::execute(const std::string& line) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#')
        return;
    Args args = tokenize(line);
    std::string name = args.front();
    args.erase(args.begin());
    for (const Command& command : commands()) {
        if (name != command.name)
            continue;
        std::string usage =
            std::string("usage: ") + command.name + (*command.usage ? " " : "") + command.usage;
        if (args.size() < command.min_args)
            throw InputError(std::string("missing argument to ") + command.name + "; " + usage);
        if (args.size() > command.max_args)
            throw InputError("unexpected argument " + inQuotes(args[command.max_args]) + " to " +
                             command.name + "; " + usage);
        (this->*command.run)(args);
        return;
    }
    std::vector<std::string> names;
    for (const Command& command : commands())
        names.push_back(command.name);
    throw InputError("unknown command " + inQuotes(name) + "; expected one of " +
                     join(names, ", "));
}

void Host::listen(const char* signal, Document* doc) {
    QuietScope quiet(quiet_);
    out_ << "  ~ " << signal << ' ' << inQuotes(doc->name())
         << " (active: " << shown(sys().activeDocument()->name()) << "; " << sys().count()
         << " listed)\n";
    if (std::string(signal) == "documentDeleting")
        references_.erase(doc);
}

void Host::listReferences(int* count, KsBinName** names) {
    QuietScope quiet(quiet_);
    const Document* doc = sys().activeDocument();
    auto it = references_.find(doc);
    std::vector<std::string> bins =
        it == references_.end() ? std::vector<std::string>() : it->second;
    out_ << "  application lists the references of " << inQuotes(doc->name()) << ": "
         << (bins.empty() ? "none" : join(bins, ", ")) << '\n';
    *names = StandIn::allocNames(bins);
    *count = *names ? static_cast<int>(bins.size()) : 0;
}

Document* Host::documentArg(const std::string& name) const {
    if (Document* doc = sys().document(name.c_str()))
        return doc;
    if (name == "Session")
        return sys().globalDocument();
    throw InputError("unknown document " + inQuotes(name) +
                     "; expected a listed document (list shows them) or Session");
}

// --- documents ----------------------------------------------------------

void Host::cmdHelp(const Args&) {
    out_ << "Commands (one a line; \"double quotes\" group words; # starts a comment):\n";
    for (const Command& command : commands()) {
        std::string call = std::string(command.name) + (*command.usage ? " " : "") + command.usage;
        out_ << "  " << std::left << std::setw(24) << call << command.summary << '\n';
    }
    out_ << "DOC is a listed document's name, or Session for the session document.\n";
}

void Host::cmdCreate(const Args& args) {
    Document* doc = sys().createDocument(args[0].c_str());
    if (!doc) {
        out_ << "  refused: the name " << inQuotes(args[0])
             << " is taken (names are compared ignoring case)\n";
        return;
    }
    out_ << "  created " << inQuotes(doc->name()) << "; " << sys().count() << " listed\n";
}

void Host::cmdDelete(const Args& args) {
    if (sys().deleteDocument(args[0].c_str()))
        out_ << "  deleted " << inQuotes(args[0]) << "; " << sys().count() << " listed\n";
    else
        out_ << "  nothing deleted: no listed document is named " << inQuotes(args[0]) << '\n';
}

void Host::cmdRename(const Args& args) {
    const std::string& from = args[0];
    const std::string& to = args[1];
    bool listed = sys().existsDocument(from.c_str());
    bool taken = sys().existsDocument(to.c_str());
    bool result = sys().renameDocument(from.c_str(), to.c_str());
    out_ << "  renameDocument returned " << (result ? "true" : "false");
    if (!listed)
        out_ << ": no listed document is named " << inQuotes(from) << ", nothing renamed\n";
    else if (taken)
        out_ << ": a listed document is already named " << inQuotes(to) << " (ignoring case)\n";
    else if (result)
        out_ << ": " << inQuotes(from) << " is now " << inQuotes(sys().document(to.c_str())->name())
             << '\n';
    else
        out_ << ": the document kept its name\n";
}

void Host::cmdClear(const Args&) {
    int before = sys().count();
    sys().clearDocuments();
    out_ << "  cleared " << before << (before == 1 ? " document" : " documents") << "; "
         << sys().count() << " listed\n";
}

void Host::cmdList(const Args&) {
    QuietScope quiet(quiet_);
    const Document* active = sys().activeDocument();
    int count = sys().count();
    out_ << "  " << count << (count == 1 ? " document" : " documents")
         << " listed; active: " << shown(active->name()) << '\n';
    auto bin = [](Database* db, unsigned status) {
        if (!db)
            return std::string("none");
        return shown(db->name()) + " (" + holders(db->object()->map_count) + ", " +
               statusWords(status) + ")";
    };
    std::size_t width = 0;
    for (int i = 0; i < count; ++i)
        width = std::max(width, shown(sys().documentAt(i)->name()).size());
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
    KgOm = doc->object();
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
    out_ << "  " << names.size() << (names.size() == 1 ? " bin" : " bins") << " mapped:\n";
    for (const std::string& name : names) {
        const KsObjBin* bin = StandIn::bin(name);
        out_ << "    " << std::left << std::setw(static_cast<int>(width)) << name << std::right
             << "  " << holders(bin->map_count) << ", modify count " << bin->modify_count << '\n';
    }
}

void Host::cmdStore(const Args& args) {
    StandIn::addStoredBin(args[0]);
    out_ << "  " << inQuotes(args[0]) << " is in storage: the object manager can locate it\n";
}

void Host::cmdLoad(const Args& args) {
    const bool before = StandIn::bin(args[0]) != nullptr;
    if (!StandIn::mapBin(args[0]))
        throw InputError("bin " + inQuotes(args[0]) + " could not be mapped");
    out_ << "  " << inQuotes(args[0]) << (before ? " was mapped already\n" : " is mapped\n");
}

void Host::cmdUnload(const Args& args) {
    KsObjBin* bin = StandIn::bin(args[0]);
    if (!bin)
        throw InputError("bin " + inQuotes(args[0]) +
                         " is not mapped; expected a mapped bin (bins lists them)");
    // The object manager never frees a bin that a document has open (a
    // Database wraps it); a bin that documents only reference it may free.
    System* sys = System::instance();
    for (int i = 0; i < sys->count(); ++i) {
        Document* doc = sys->documentAt(i);
        for (Database* db : {doc->bufferDatabase(), doc->targetDatabase()})
            if (db && db->object() == bin)
                throw InputError("bin " + inQuotes(args[0]) + " is open in document " +
                                 shown(doc->name()) + "; expected a bin no document has open");
    }
    const int held = bin->map_count;
    StandIn::dropBin(args[0]);
    out_ << "  " << inQuotes(args[0]) << " left memory behind the library's back ("
         << holders(held) << " counted)\n";
}

void Host::cmdTouch(const Args& args) {
    KsObjBin* bin = StandIn::bin(args[0]);
    if (!bin)
        throw InputError("bin " + inQuotes(args[0]) +
                         " is not mapped; expected a mapped bin (bins lists them)");
    int changes = args.size() > 1 ? parseInt(args[1], "count") : 1;
    long long next = static_cast<long long>(bin->modify_count) + changes;
    if (next < INT_MIN || next > INT_MAX)
        throw InputError("count " + args[1] + " takes the modify count out of range");
    int before = bin->modify_count;
    StandIn::setModifyCount(args[0], static_cast<int>(next));
    out_ << "  " << inQuotes(args[0]) << " modify count " << before << " -> " << next << '\n';
}

void Host::cmdJournal(const Args& args) {
    echo_journal_ = onOff(args[0]);
    out_ << (echo_journal_ ? "  journal on: platform calls are shown as | lines\n"
                           : "  journal off\n");
}

// --- per-document state -------------------------------------------------------

void Host::cmdSet(const Args& args) {
    Document* doc = documentArg(args[0]);
    VariableArg var(args[1]);
    Variable value(args[2]);
    if (var.is_slot)
        doc->setVariable(var.slot, value);
    else
        doc->setVariable(var.name.c_str(), value);
    out_ << "  " << doc->name() << ' ' << var.label() << " = " << inQuotes(args[2]) << '\n';
}

void Host::cmdUnset(const Args& args) {
    Document* doc = documentArg(args[0]);
    VariableArg var(args[1]);
    if (var.is_slot)
        doc->clearVariable(var.slot);
    else
        doc->clearVariable(var.name.c_str());
    out_ << "  " << doc->name() << ' ' << var.label() << " emptied\n";
}

void Host::cmdGet(const Args& args) {
    Document* doc = documentArg(args[0]);
    VariableArg var(args[1]);
    const Document& reader = *doc;  // the const accessors only read
    out_ << "  " << doc->name() << ' ' << var.label() << ' ';
    if (var.is_slot) {
        out_ << describe(reader.variable(var.slot)) << '\n';
    } else if (!doc->hasVariable(var.name.c_str())) {
        out_ << "has no entry\n";
    } else {
        static const Variable none;
        out_ << describe(reader.variable(var.name.c_str(), none)) << '\n';
    }
}

void Host::cmdFlag(const Args& args) {
    Document* doc = documentArg(args[0]);
    if (args[1] != "0" && args[1] != "1")
        throw InputError("no flag " + inQuotes(args[1]) + "; expected flag 0 or 1");
    auto flag = static_cast<Variable::Flag>(args[1][0] - '0');
    if (args.size() > 2)
        doc->setFlag(flag, onOff(args[2]));
    out_ << "  " << doc->name() << " flag " << args[1] << " is "
         << (doc->hasFlag(flag) ? "on" : "off") << '\n';
}

void Host::cmdLog(const Args& args) {
    Document* doc = documentArg(args[0]);
    std::vector<char> op = writable(args[1]);
    std::vector<char> arg = writable(args.size() > 2 ? args[2] : std::string());
    doc->addTransactionOp(op.data(), args.size() > 2 ? arg.data() : nullptr);
    out_ << "  " << doc->name() << " logged " << inQuotes(args[1]);
    if (args.size() > 2)
        out_ << " with " << inQuotes(args[2]);
    out_ << '\n';
}

void Host::cmdCollect(const Args& args) {
    Document* doc = documentArg(args[0]);
    std::string text = doc->getAllTransactions();  // copied: the text is shared
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(inQuotes(text.substr(start, end - start)) + " CR LF");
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
    references_[doc] = Args(args.begin() + 1, args.end());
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
    int flags = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto pass = std::find_if(std::begin(passes), std::end(passes),
                                 [&](const auto& p) { return args[i] == p.word; });
        if (pass == std::end(passes))
            throw InputError("unknown pass " + inQuotes(args[i]) +
                             "; expected rebuild, snapshot, check or release");
        flags |= pass->flag;
    }
    std::vector<std::string> words;
    for (const auto& pass : passes)
        if (flags & pass.flag)
            words.push_back(pass.word);
    int deletes = StandIn::xnlListDeletes();
    bool result = doc->update(flags);
    out_ << "  update(" << join(words, "+") << ") of " << inQuotes(doc->name()) << " returned "
         << (result ? "true" : "false") << '\n';
    if (StandIn::xnlListDeletes() != deletes)
        out_ << "  the object manager's transaction list of " << inQuotes(doc->name())
             << " was deleted\n";
}

void Host::cmdModified(const Args& args) {
    QuietScope quiet(quiet_);
    Document* doc = documentArg(args[0]);
    out_ << "  " << doc->name() << ": target "
         << (!doc->targetDatabase() ? "none"
             : doc->isModified()    ? "modified"
                                    : "unmodified")
         << "; referenced bins " << (doc->isReferencedModified() ? "changed or gone" : "unchanged")
         << '\n';
}

// --- system ---------------------------------------------------------------------

void Host::cmdDirs(const Args& args) {
    const std::string& dir = args[1];
    if (args[0] == "add") {
        bool added = sys().appendDirectory(dir.c_str());
        out_ << "  appendDirectory returned " << (added ? "true" : "false") << '\n';
    } else if (args[0] == "del") {
        bool removed = sys().removeDirectory(dir.c_str());
        out_ << "  removeDirectory returned " << (removed ? "true" : "false") << '\n';
    } else {
        throw InputError("unexpected " + inQuotes(args[0]) + "; expected add or del");
    }
    const std::vector<std::string>& path = StandIn::searchPath();
    out_ << "  search path: " << (path.empty() ? "empty" : join(path, "; ")) << '\n';
}

void Host::cmdExit(const Args&) {
    done_ = true;
}
