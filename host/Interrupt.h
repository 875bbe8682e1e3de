// Ctrl-C at the prompt: SIGINT only writes a byte to a pipe, which wakes
// the key reader, so that the line being typed is dropped and the process
// goes on. At a Windows console, the console's handler only notes it.
#pragma once

#if !defined(_WIN32)
#include <signal.h>
#endif

/// While alive, Ctrl-C no longer ends the process. On Linux, SIGINT's
/// handler does nothing but write one byte to a pipe (safe in a signal
/// handler), which makes wakeFd() readable. At a Windows console, the
/// console's control handler notes it and presses Enter, so that a line
/// read under way ends; Ctrl-Break and closing the console still end the
/// process. One at a time in a process.
class InterruptCatcher {
public:
    /// Throws std::system_error when the handler (or the pipe) cannot be set up.
    InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    /// Puts the previous handling back (and closes the pipe).
    ~InterruptCatcher();

    /// Whether Ctrl-C came since the last call; forgets it.
    bool take();

#if !defined(_WIN32)
    /// Readable once SIGINT came, until take().
    int wakeFd() const { return pipe_[0]; }

private:
    int pipe_[2] = {-1, -1};
    struct sigaction previous_ {};
#else
    /// Like take(), but waits up to \p milliseconds for it: the console
    /// ends a read that Ctrl-C aborts before its handler, on a thread of
    /// its own, has run.
    bool takeWithin(unsigned milliseconds);
    /// Drops what waits in the console's input, the handler's Enter too.
    void dropTyped();
#endif
};
