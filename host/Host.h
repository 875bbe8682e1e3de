// The console host: plays the part of the application on the stand-in
// platform and drives the document system by commands, one a line.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "KelmBase.h"

class LineSource;

namespace TALVOR {
namespace KELM {
namespace Ds {
class Document;
}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR

/// Runs the document system for a script or a person at a terminal: starts
/// the system on a fresh stand-in platform, prints every notification, and
/// executes commands. A rejected command changes nothing the library holds:
/// every argument is checked before the first library call.
class Host {
public:
    /// How run() treats its input and what it prints.
    struct Options {
        /// Go on after a rejected command (the exit status still says so).
        bool keep_going = false;
        /// Input comes from a person: no echo, no line numbers, never stop.
        bool interactive = false;
        /// Print every platform call from the start (as journal on).
        bool journal = false;
        /// Results and errors only: no banner, echo or notifications.
        bool quiet = false;
        /// Check the holds after every command; a violation stops the run.
        bool check = false;
    };

    /// What run() returns.
    enum Status {
        kAccepted = 0,     ///< every command was accepted
        kRejected = 1,     ///< a command was rejected or failed
        kReadFailed = 2,   ///< the input could not be read
        kCheckFailed = 3,  ///< a check found counts that disagree
    };

    /// Resets the stand-in, runs System::init and connects the listeners.
    /// Normal output goes to \p out, error lines to \p err, and what
    /// graph - writes (the DOT text alone) to \p data.
    Host(std::ostream& out, std::ostream& err, std::ostream& data);
    /// As above, with graph - writing into the normal output.
    Host(std::ostream& out, std::ostream& err) : Host(out, err, out) {}
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    /// Shuts down (if run() has not), disconnects the listeners and resets
    /// the stand-in, so that nothing outlives the host.
    ~Host();

    /// Executes the lines of \p in; \p source names the input in error
    /// lines. Stops early when the output fails.
    Status run(LineSource& in, const std::string& source, const Options& options);
    /// Closes the documents still open (listeners are told) and runs
    /// System::exit; later calls do nothing. run() ends with it.
    void shutdown();
    /// The words Tab completes: command names, or names of the listed
    /// documents, of Session and of the bins in memory.
    static std::vector<std::string> completions(bool first_word);

private:
    using Args = std::vector<std::string>;
    /// One entry of the dispatch table.
    struct Command {
        const char* name;
        const char* usage;  // the arguments, as help shows them
        const char* summary;
        std::size_t min_args;
        std::size_t max_args;
        void (Host::*run)(const Args&);
    };
    static const std::vector<Command>& commands();

    /// Counts the host's own platform calls as its own, not the library's:
    /// the journal is not printed while one is alive.
    class QuietPlatform {
    public:
        explicit QuietPlatform(int& depth) : depth_(depth) { ++depth_; }
        ~QuietPlatform() { --depth_; }
        QuietPlatform(const QuietPlatform&) = delete;
        QuietPlatform& operator=(const QuietPlatform&) = delete;

    private:
        int& depth_;
    };

    /// How far the command in progress got: an exception before the
    /// library call changed nothing, one after it left the change made.
    enum class Phase { Preparing, Calling, Done };

    /// Executes one line; a rejected one throws before any library call.
    void execute(const std::string& line);
    void narrate(const std::string& line);
    /// The error line of a failed command, by how far it got.
    std::string failure(const std::exception& e) const;
    /// Starts an error line: where the line in progress came from.
    std::ostream& errorLine();
    /// Runs the check; false (and the violations told) when one disagrees.
    bool checkHolds();

    /// Runs \p call, the library call (or platform change) that makes the
    /// command take effect, and marks the phases around it.
    template <class Call>
    auto change(Call&& call) {
        phase_ = Phase::Calling;
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            phase_ = Phase::Done;
        } else {
            auto result = call();
            phase_ = Phase::Done;
            return result;
        }
    }

    void listen(const char* signal, TALVOR::KELM::Ds::Document* doc);
    void listReferences(int* count, KsBinName** names);
    TALVOR::KELM::Ds::Document* documentArg(const std::string& name) const;

    /// One note when \p name is longer than the part that names its bins.
    void noteLongName(const char* name);

    void cmdHelp(const Args& args);
    void cmdCreate(const Args& args);
    void cmdDelete(const Args& args);
    void cmdRename(const Args& args);
    void cmdClear(const Args& args);
    void cmdList(const Args& args);
    void cmdCurrent(const Args& args);
    void cmdBins(const Args& args);
    void cmdStore(const Args& args);
    void cmdLoad(const Args& args);
    void cmdUnload(const Args& args);
    void cmdTouch(const Args& args);
    void cmdTamper(const Args& args);
    void cmdJournal(const Args& args);
    void cmdSet(const Args& args);
    void cmdUnset(const Args& args);
    void cmdGet(const Args& args);
    void cmdFlag(const Args& args);
    void cmdLog(const Args& args);
    void cmdCollect(const Args& args);
    void cmdRefs(const Args& args);
    void cmdUpdate(const Args& args);
    void cmdModified(const Args& args);
    void cmdGraph(const Args& args);
    void cmdCheck(const Args& args);
    void cmdDirs(const Args& args);
    void cmdExit(const Args& args);

    std::ostream& out_;
    std::ostream& err_;
    std::ostream& data_;
    bool done_ = false;
    bool stopped_ = false;
    bool echo_journal_ = false;
    bool quiet_output_ = false;  // --quiet: no notifications
    bool check_failed_ = false;  // the check command found a violation
    int quiet_ = 0;              // > 0 while the host itself calls the platform
    Phase phase_ = Phase::Preparing;
    // How error lines name the line in progress: source and line number,
    // or nothing at the prompt.
    const std::string* source_ = nullptr;
    int line_number_ = 0;
    std::string listener_failure_;  // what a listener threw in this command
    std::vector<boost::signals2::scoped_connection> connections_;
    // What the application's lister answers for each open document.
    std::map<const TALVOR::KELM::Ds::Document*, std::vector<std::string>> references_;
};
