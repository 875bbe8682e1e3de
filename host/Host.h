// The console host: plays the part of the application on the stand-in
// platform and drives the document system by commands, one a line.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "KelmBase.h"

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
    /// How run() treats its input.
    struct Options {
        /// Go on after a rejected command (the exit status still says so).
        bool keep_going = false;
        /// Input comes from a person: prompt, do not echo, never stop.
        bool interactive = false;
    };

    /// Resets the stand-in, runs System::init and connects the listeners.
    /// Normal output goes to \p out, error lines to \p err.
    Host(std::ostream& out, std::ostream& err);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    /// Shuts down (if run() has not), disconnects the listeners and resets
    /// the stand-in, so that nothing outlives the host.
    ~Host();

    /// Executes the lines of \p in; \p source names the input in error
    /// lines. Returns 0 when every command was accepted, 1 otherwise.
    int run(std::istream& in, const std::string& source, const Options& options);
    /// Closes the documents still open (listeners are told) and runs
    /// System::exit; later calls do nothing. run() ends with it.
    void shutdown();

private:
    using Args = std::vector<std::string>;
    struct Command;
    static const std::vector<Command>& commands();

    /// Executes one line; a rejected one throws before any library call.
    void execute(const std::string& line);
    void narrate(const std::string& line);

    void listen(const char* signal, TALVOR::KELM::Ds::Document* doc);
    void listReferences(int* count, KsBinName** names);
    TALVOR::KELM::Ds::Document* documentArg(const std::string& name) const;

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
    void cmdDirs(const Args& args);
    void cmdExit(const Args& args);

    std::ostream& out_;
    std::ostream& err_;
    bool done_ = false;
    bool stopped_ = false;
    bool echo_journal_ = false;
    int quiet_ = 0;  // > 0 while the host itself calls the platform
    std::vector<boost::signals2::scoped_connection> connections_;
    // What the application's lister answers for each open document.
    std::map<const TALVOR::KELM::Ds::Document*, std::vector<std::string>> references_;
};
