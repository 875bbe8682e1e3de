// The console host's run loop: reads lines, dispatches commands, tells
// errors, notifications and check violations.
#include "Host.h"

#include <cstdint>
#include <new>
#include <ostream>

#include "DocumentSystem.h"
#include "Holds.h"
#include "Input.h"
#include "StandIn.h"
#include "Text.h"

using TALVOR::KELM::Ds::Document;
using TALVOR::KELM::Ds::System;
using namespace HostText;

namespace {

// Runs one document system through a line-by-line command loop: a line is read, echoed, checked,
// tokenized and dispatched through a table of member pointers. The constructor starts the system
// and then connects its signals; shutdown() closes the documents while those listeners are still
// connected, and the destructor detaches them afterwards. A phase mark, reset for each line, lets
// an error say whether the library was reached. A depth counter, raised while the host itself
// queries the library or platform, keeps those calls out of the printed journal.
System& sys() {
    return *System::instance();
}

/// Whether a line holds a command (not blank, not a comment).
bool isCommand(const std::string& line) {
    std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

}  // namespace

const std::vector<Host::Command>& Host::commands() {
    // As an upper bound this can never be exceeded, so execute() never indexes the arguments with
    // it.
    static const std::size_t any = SIZE_MAX;
    // Each row gives name, usage, summary, least and most arguments, and handler. The counts
    // exclude the command name, and the row order is also the order in completions and in the
    // unknown-command error.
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
        {"tamper", "BIN HOLDERS", "set a mapped bin's holder count behind the library's back", 2, 2,
         &Host::cmdTamper},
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
        {"graph", "[FILE|-]", "write the holds as a Graphviz graph (-: standard output; .svg, .png: rendered)",
         0, 1,
         &Host::cmdGraph},
        {"check", "", "check every holder count against the library's holds", 0, 0,
         &Host::cmdCheck},
        {"dirs", "add|del DIR", "add a directory to or remove one from the search path", 2, 2,
         &Host::cmdDirs},
        {"exit", "", "stop reading commands", 0, 0, &Host::cmdExit},
    };
    return table;
}

std::vector<std::string> Host::completions(bool first_word) {
    std::vector<std::string> words;
    if (first_word) {
        for (const Command& command : commands())
            words.push_back(command.name);
        return words;
    }
    for (int i = 0; i < sys().count(); ++i)
        words.push_back(sys().documentAt(i)->name());
    // Added by hand because documentArg() accepts this name besides the listed documents.
    words.push_back("Session");
    for (const std::string& bin : StandIn::mappedBins())
        words.push_back(bin);
    return words;
}

Host::Host(std::ostream& out, std::ostream& err, std::ostream& data)
    : out_(out), err_(err), data_(data) {
    StandIn::reset();
    // The sink is in place before init(), but echo_journal_ is still false then, so the calls made
    // by init() are not printed even with the journal option, which run() applies later.
    StandIn::setJournalSink([this](const StandIn::Call& call) {
        if (echo_journal_ && quiet_ == 0)
            out_ << "    | " << call.function << (call.text.empty() ? "" : "(" + call.text + ")")
                 << '\n';
    });
    StandIn::setLister([this](int* count, KsBinName** names) { listReferences(count, names); });

    System& system = sys();
    system.init();
    // Connecting after init() means that signals emitted during init() are not told. The scoped
    // connections end when the vector is cleared.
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
    // Destructors are noexcept by default, so an exception leaving this one would end the process
    // through std::terminate.
    try {
        shutdown();
    } catch (...) {
        // A listener threw while the host closed its documents: nothing is
        // left to tell.
    }
    // The listeners and the journal sink capture this, so both are detached before the members
    // they use are destroyed.
    connections_.clear();
    StandIn::setJournalSink(nullptr);
    StandIn::reset();
}

void Host::shutdown() {
    if (stopped_)
        return;
    // Marked before the work starts, so that the destructor's call after run() returns at once,
    // even when the first call threw halfway.
    stopped_ = true;
    if (int open = sys().count()) {
        if (!quiet_output_)
            out_ << "shutting down: closing " << open
                 << (open == 1 ? " document\n" : " documents\n");
        sys().clearDocuments();
    }
    sys().exit();
    if (!quiet_output_)
        out_ << "document system stopped\n";
    out_.flush();
}

Host::Status Host::run(LineSource& in, const std::string& source, const Options& options) {
    echo_journal_ = options.journal;
    quiet_output_ = options.quiet;
    if (options.interactive && !options.quiet)
        out_ << "DocumentSystem console host on the stand-in platform; type help for the "
                "commands.\n";
    else if (!options.quiet)
        out_ << "document system started; active document: " << sys().activeDocument()->name()
             << '\n';
    // Starts as accepted and is never set back: with keep_going, one rejected command still
    // decides the result after later ones succeed, unless a read or check failure replaces it.
    Status status = kAccepted;
    source_ = options.interactive ? nullptr : &source;
    line_number_ = 0;
    std::string line;
    while (!done_ && out_) {
        if (options.interactive)
            out_.flush();  // the prompt comes after every result
        LineSource::Result result;
        std::string read_failure;
        try {
            result = in.read(line, "ds> ");
            read_failure = in.failure();
        } catch (const std::bad_alloc&) {
            // Growing the line or copying the failure text can exhaust memory. Treated as a failed
            // read, it ends the run with a status and an orderly shutdown instead of escaping from
            // run().
            result = LineSource::Result::Failed;
            read_failure = "out of memory";
        }
        if (result == LineSource::Result::End)
            break;
        if (result == LineSource::Result::Failed) {
            out_.flush();
            err_ << "dshost: " << source << ": cannot read: " << read_failure << std::endl;
            status = kReadFailed;
            break;
        }
        // Counts from 1 and includes blank lines, comments and overlong lines, so that the number
        // matches the position in the source.
        ++line_number_;
        std::string error;
        // Both marks describe a single line. Left over from the previous one, they would make
        // failure() report a change or a listener error that this line never caused.
        phase_ = Phase::Preparing;
        listener_failure_.clear();
        try {
            if (!options.interactive && !options.quiet) {
                if (in.overlong())
                    out_ << "> (a line longer than " << LineSource::kMaxLine << " bytes)\n";
                else
                    narrate(line);
            }
            // The kept head of a cut line could itself be a valid command with a shortened
            // argument, so the line is refused before execute() sees it.
            if (in.overlong())
                throw InputError("the line is longer than " + std::to_string(LineSource::kMaxLine) +
                                 " bytes; expected a shorter line");
            // Lookups such as the one in documentArg() pass c_str(), where a NUL would silently
            // end the name. The column counts from 1: a NUL at index 4 is reported as column 5.
            if (std::size_t nul = line.find('\0'); nul != std::string::npos)
                throw InputError("a NUL byte at column " + std::to_string(nul + 1) +
                                 "; expected text without NUL bytes");
            execute(line);
        } catch (const InputError& e) {
            // InputError derives from std::exception, so its handler must come first. Its text is
            // complete as it stands, while other exceptions need failure() to say how far the
            // command got.
            error = e.what();
        } catch (const std::exception& e) {
            error = failure(e);
        }
        if (!error.empty()) {
            status = kRejected;
            // Flushed before the error is written, so that on a shared terminal the error follows
            // the echo and output it belongs to.
            out_.flush();
            errorLine() << "error: " << error << std::endl;
            if (!options.keep_going && !options.interactive) {
                err_ << source << ": stopped at the first error (--keep-going goes on)"
                     << std::endl;
                break;
            }
        }
        // A violation ends the run even with keep_going or at the prompt, and replaces kRejected.
        // If check_failed_ is already set, the short circuit avoids running the check again; blank
        // and comment lines skip it too.
        if (check_failed_ || (options.check && isCommand(line) && !checkHolds())) {
            status = kCheckFailed;
            break;
        }
    }
    // When the prompt loop ends without done_, for instance at end of input, the cursor may still
    // stand behind the prompt.
    if (options.interactive && !done_)
        out_ << '\n';
    try {
        shutdown();
    } catch (const std::exception& e) {
        out_.flush();
        err_ << "error: the host failed while shutting down: " << e.what() << std::endl;
        // An earlier failure status is kept, since it names the first cause.
        if (status == kAccepted)
            status = kRejected;
    }
    return status;
}

std::string Host::failure(const std::exception& e) const {
    switch (phase_) {
    case Phase::Preparing:
        return std::string("the host failed: ") + e.what() + "; the command changed nothing";
    case Phase::Calling:
        // listen() stores its text before rethrowing, so text found here means that the host's own
        // listener failed inside the library call, not the library itself.
        if (!listener_failure_.empty())
            return "the host's listener failed: " + listener_failure_ +
                   "; the library passed it on";
        return std::string("the library threw: ") + e.what();
    case Phase::Done:
        break;
    }
    // Reached in phase Done: for example, memory ran out while the result was being printed, after
    // change() had returned. Repeating the command would apply it a second time.
    return std::string("the command took effect, but the host failed to report it: ") + e.what();
}

std::ostream& Host::errorLine() {
    if (source_)
        err_ << *source_ << ':' << line_number_ << ": ";
    return err_;
}

bool Host::checkHolds() {
    QuietPlatform quiet(quiet_);
    const std::vector<std::string> problems = Holds::check();
    if (problems.empty())
        return true;
    out_.flush();
    for (const std::string& problem : problems)
        errorLine() << "check: " << problem << '\n';
    errorLine() << "check failed: "
                << counted(static_cast<long long>(problems.size()), "count disagrees",
                           "counts disagree")
                << std::endl;
    return false;
}

// Echoes a script line: a comment is narration, a command is shown after
// a prompt, so that the output reads as the story of the script.
void Host::narrate(const std::string& line) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        out_ << '\n';
    } else if (line[first] == '#') {
        // Drops the mark and the blanks after it: "#  hello" prints "hello", and a lone "#" prints
        // an empty line.
        std::size_t text = line.find_first_not_of(" \t", first + 1);
        out_ << (text == std::string::npos ? "" : visible(line.substr(text))) << '\n';
    } else {
        out_ << "> " << visible(line.substr(first)) << '\n';
    }
}

void Host::execute(const std::string& line) {
    if (!isCommand(line))
        return;
    // isCommand() and tokenize() skip the same blanks, so there is at least one token and front()
    // is valid. A line holding just "" yields an empty name, which is rejected as unknown.
    Args args = tokenize(line);
    std::string name = args.front();
    args.erase(args.begin());
    for (const Command& command : commands()) {
        if (name != command.name)
            continue;
        std::string usage =
            std::string("usage: ") + command.name + (*command.usage ? " " : "") + command.usage;
        // Handlers can rely on at least min_args and at most max_args arguments, because both
        // bounds are checked before the call.
        if (args.size() < command.min_args)
            throw InputError(std::string("missing argument to ") + command.name + "; " + usage);
        // Names the first surplus word: "delete a b" allows one argument, so args[1], "b", is
        // reported.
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
    try {
        if (!quiet_output_) {
            QuietPlatform quiet(quiet_);
            out_ << "  ~ " << signal << ' ' << inQuotes(doc->name())
                 << " (active: " << shown(sys().activeDocument()->name()) << "; " << sys().count()
                 << " listed)\n";
        }
        // Done under --quiet as well. The map is keyed by address, so an entry left behind could
        // be picked up by a later document allocated at the same place.
        if (std::string(signal) == "documentDeleting")
            references_.erase(doc);
    } catch (const std::exception& e) {
        // Kept for failure(), then rethrown so that the command does not pass as accepted.
        listener_failure_ = e.what();
        throw;
    }
}

// Answers for whichever document is active at the time of the call. The count is set to 0 when no
// name array could be allocated, so it never promises entries behind a null pointer.
void Host::listReferences(int* count, KsBinName** names) {
    QuietPlatform quiet(quiet_);
    const Document* doc = sys().activeDocument();
    auto it = references_.find(doc);
    // A document with no entry answers like one with an empty list.
    std::vector<std::string> bins =
        it == references_.end() ? std::vector<std::string>() : it->second;
    if (!quiet_output_)
        out_ << "  application lists the references of " << inQuotes(doc->name()) << ": "
             << (bins.empty() ? "none" : join(bins, ", ")) << '\n';
    *names = StandIn::allocNames(bins);
    *count = *names ? static_cast<int>(bins.size()) : 0;
}

Document* Host::documentArg(const std::string& name) const {
    if (Document* doc = sys().document(name.c_str()))
        return doc;
    // Tried after the lookup, and with exact case. Failure throws InputError, so handlers should
    // resolve their documents before calling change().
    if (name == "Session")
        return sys().globalDocument();
    throw InputError("unknown document " + inQuotes(name) +
                     "; expected a listed document (list shows them) or Session");
}
