// Ctrl-C at the prompt: SIGINT only writes a byte to a pipe, which wakes
// the key reader, so that the line being typed is dropped and the process
// goes on.
#pragma once

#if !defined(_WIN32)

#include <signal.h>

/// While alive, SIGINT no longer ends the process: its handler does nothing
/// but write one byte to a pipe (safe in a signal handler), which makes
/// wakeFd() readable. One at a time in a process.
class InterruptCatcher {
public:
    /// Throws std::system_error when the pipe or the handler cannot be set up.
    InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    /// Puts the previous handler back and closes the pipe.
    ~InterruptCatcher();

    /// Readable once SIGINT came, until take().
    int wakeFd() const { return pipe_[0]; }
    /// Whether SIGINT came since the last call; forgets it.
    bool take();

private:
    int pipe_[2] = {-1, -1};
    struct sigaction previous_ {};
};

#endif
