#include "platform/console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

Waker* interruptWaker = nullptr;

int Fd(Stream s) {
    return s == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
}

void OnSigint(int) {
    const int saved = errno;  // the waker's write may set it under the interrupted code
    if (interruptWaker)
        interruptWaker->Wake();
    errno = saved;
}

}  // namespace

bool IsTerminal(Stream stream) {
    return isatty(Fd(stream)) == 1;
}

int TerminalColumns(Stream stream) {
    struct winsize ws {};
    if (ioctl(Fd(stream), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

void WriteText(Stream stream, const std::string& utf8) {
    const char* p = utf8.data();
    size_t left = utf8.size();
    while (left > 0) {
        ssize_t n = write(Fd(stream), p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // a closed reader: nothing more to say to it
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void ClearLinesAbove(Stream stream, int lines) {
    std::string controls = "\r";
    if (lines > 0)
        controls += "\x1b[" + std::to_string(lines) + "A";
    controls += "\x1b[J";
    WriteText(stream, controls);
}

void CatchInterrupt(Waker* waker) {
    interruptWaker = waker;
    struct sigaction sa {};
    sa.sa_handler = OnSigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    // A reader that went away must not end the program before it has cleaned up.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
