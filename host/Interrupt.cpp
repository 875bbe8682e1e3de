// Ctrl-C at the prompt: SIGINT only writes a byte to a pipe, which wakes
// the key reader, so that the line being typed is dropped and the process
// goes on. At a Windows console, the console's handler only notes it.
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

#else

#include <atomic>
#include <system_error>

#include <windows.h>

namespace {

std::atomic<bool> g_interrupted{false};

// A console that keeps its line read going through Ctrl-C (Wine's) gets an
// Enter, so that the read ends with what was typed, which the reader then
// drops; one that ends the read itself leaves the Enter to be flushed.
void pressEnter() {
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    DWORD written = 0;
    WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys, 2, &written);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT)
        return FALSE;  // the next handler: the process ends
    g_interrupted = true;  // before the Enter: a reader that gets the line sees it
    pressEnter();
    return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    g_interrupted = false;
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE))
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot catch Ctrl-C");
}

InterruptCatcher::~InterruptCatcher() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

bool InterruptCatcher::take() {
    return g_interrupted.exchange(false);
}

void InterruptCatcher::dropTyped() {
    constexpr DWORD kEnterArrives = 50;  // the handler notes Ctrl-C, then presses Enter
    Sleep(kEnterArrives);
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

bool InterruptCatcher::takeWithin(unsigned milliseconds) {
    constexpr unsigned kStep = 10;
    for (unsigned waited = 0;; waited += kStep) {
        if (take())
            return true;
        if (waited >= milliseconds)
            return false;
        Sleep(kStep);
    }
}

#endif
