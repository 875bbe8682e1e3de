// Ctrl-C at the prompt: SIGINT only writes a byte to a pipe, which wakes
// the key reader, so that the line being typed is dropped and the process
// goes on.
#include "Interrupt.h"

#if !defined(_WIN32)

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_wake_write = -1;  // set before the handler is installed, cleared after it is removed

// The pipe is the only record: each SIGINT leaves a byte until take().
extern "C" void onInterrupt(int) {
    const int saved = errno;
    const char byte = 0;
    // A full pipe already wakes the reader: the byte may be dropped.
    [[maybe_unused]] const ssize_t written = write(g_wake_write, &byte, 1);
    errno = saved;
}

void setFlags(int fd) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) == -1 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == -1)
        throw std::system_error(errno, std::generic_category(), "cannot set up the Ctrl-C pipe");
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    if (pipe(pipe_) == -1)
        throw std::system_error(errno, std::generic_category(), "cannot make the Ctrl-C pipe");
    try {
        setFlags(pipe_[0]);
        setFlags(pipe_[1]);
        g_wake_write = pipe_[1];
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
        if (sigaction(SIGINT, &action, &previous_) == -1)
            throw std::system_error(errno, std::generic_category(), "cannot catch SIGINT");
    } catch (...) {
        g_wake_write = -1;
        close(pipe_[0]);
        close(pipe_[1]);
        throw;
    }
}

InterruptCatcher::~InterruptCatcher() {
    sigaction(SIGINT, &previous_, nullptr);
    g_wake_write = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}

bool InterruptCatcher::take() {
    bool came = false;
    char bytes[64];
    while (read(pipe_[0], bytes, sizeof bytes) > 0)
        came = true;
    return came;
}

#endif
