/*
 * Lets one thread wake another that waits in select: Signal sends a byte to a loopback datagram
 * socket connected to itself, and Wait or WaitForAny watch that socket. A waker whose socket could
 * not be opened keeps -1 as its handle, and waits on it fall back to Sleep for the timeout. Both
 * waits return at once when woken() already holds, and call Settle on a waker whose socket became
 * readable.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/tcp_socket.h"
#include "platform/waker.h"

namespace platform {
namespace {

// A datagram socket on the loopback address, connected to itself: a byte sent to it makes it
// readable. It joins the sockets' select, and every call stays in Winsock.
SOCKET OpenSelfSocket() {
    if (!NetStartup())
        return INVALID_SOCKET;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return s;
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is zero here, so bind picks one; getsockname reads it back so that connect points
    // the socket at itself.
    int length = sizeof self;
    // Non-blocking, so that Drain's receive loop ends with an error once the queue is empty
    // instead of blocking.
    u_long nonBlocking = 1;
    if (bind(s, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&self), &length) != 0 ||
        connect(s, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
        ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

}  // namespace

Waker::Waker() {
    const SOCKET s = OpenSelfSocket();
    handle_ = s == INVALID_SOCKET ? -1 : static_cast<intptr_t>(s);
}

Waker::~Waker() {
    if (handle_ != -1)
        closesocket(static_cast<SOCKET>(handle_));
}

void Waker::Signal() const {
    // A full receive buffer already wakes every wait, so a failed send loses nothing.
    const char one = 1;
    if (handle_ != -1)
        send(static_cast<SOCKET>(handle_), &one, 1, 0);
}

void Waker::Drain() const {
    char bytes[64];
    if (handle_ != -1)
        while (recv(static_cast<SOCKET>(handle_), bytes, sizeof bytes, 0) > 0) {
        }
}

bool Waker::Wait(int timeoutMs) const {
    if (woken())
        return true;
    if (handle_ == -1) {
        // A negative timeout waits without limit.
        Sleep(static_cast<DWORD>(timeoutMs < 0 ? INFINITE : timeoutMs));
        return woken();
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(handle_), &set);
    // For example, 1500 ms gives 1 second and 500000 microseconds.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores select's first argument.
    if (select(0, &set, nullptr, nullptr, timeoutMs < 0 ? nullptr : &tv) > 0)
        Settle();
    return woken();
}

void WaitForAny(std::initializer_list<const Waker*> wakers, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    for (const Waker* w : wakers) {
        if (!w || w->native() == -1)
            continue;
        // Any waker already woken ends the call before it waits.
        if (w->woken())
            return;
        FD_SET(static_cast<SOCKET>(w->native()), &set);
    }
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // No usable waker in the list: only the timeout passes.
    if (set.fd_count == 0) {
        Sleep(static_cast<DWORD>(timeoutMs < 0 ? INFINITE : timeoutMs));
        return;
    }
    if (select(0, &set, nullptr, nullptr, timeoutMs < 0 ? nullptr : &tv) <= 0)
        return;
    for (const Waker* w : wakers)
        if (w && w->native() != -1 && FD_ISSET(static_cast<SOCKET>(w->native()), &set))
            w->Settle();
}

const Waker& NeverWoken() {
    // One Waker shared by every caller, built on the first call.
    static const Waker never;
    return never;
}

}  // namespace platform
