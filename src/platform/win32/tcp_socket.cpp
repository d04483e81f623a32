/*
 * Nonblocking TCP sockets on Winsock: start-up, name resolution, connecting, and sending and
 * receiving with bounded waits. StartConnect switches each socket it creates to nonblocking mode,
 * so connect, send and recv return at once and the waiting happens in select, with the Waker's
 * socket added so a stop ends any wait. NetStartup runs before the first socket or lookup.
 * ResolveAll's addresses feed StartConnect, WaitForConnects polls several pending connects
 * together, and SendAll and Receive then move the data.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/socket_wait.h"
#include "platform/tcp_socket.h"

namespace platform {
namespace {

// Waits until the socket is readable (or writable). A failed connect shows up in the
// except set.
// The waker's socket joins the read set.
NetStatus WaitFor(SOCKET s, bool write, int timeoutMs, const Waker& stop) {
    // Taken once outside the loop; it joins the read set only when the Waker has a socket
    // (native() is not -1).
    const SOCKET waker = static_cast<SOCKET>(stop.native());
    // WaitWoken calls this with the time left on each round; a value ends the wait, and
    // std::nullopt means select returned with nothing ready for this socket.
    return WaitWoken(timeoutMs, stop, [&](int ms) -> std::optional<NetStatus> {
        fd_set readable, writable, except;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&except);
        // The socket goes in exactly one of the read or write sets, matching the direction asked
        // for, and always in the except set.
        FD_SET(s, write ? &writable : &readable);
        FD_SET(s, &except);
        if (stop.native() != -1)
            FD_SET(waker, &readable);
        // Milliseconds split for select: 2500 ms gives 2 s and 500000 µs. A negative value passes
        // no timeval, so select waits with no limit.
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        // Winsock's select ignores the first argument. The except set is checked before readiness,
        // so a socket flagged both ways counts as failed.
        int r = select(0, &readable, write ? &writable : nullptr, &except, ms < 0 ? nullptr : &tv);
        if (r == SOCKET_ERROR)
            return NetStatus::kFailed;
        if (FD_ISSET(s, &except))
            return NetStatus::kFailed;
        if (FD_ISSET(s, write ? &writable : &readable))
            return NetStatus::kOk;
        // Timed out, or only the Waker's socket was readable.
        return std::nullopt;
    });
}

// Both codes mean a nonblocking call could not finish now: for connect the attempt is under way,
// and for send or recv the caller waits and retries.
bool WouldBlock() {
    int e = WSAGetLastError();
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}

}  // namespace

bool NetStartup() {
    // A function-local static is initialised once even when several threads call; a failed
    // WSAStartup is remembered and not retried, so every later call returns false.
    static const bool done = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return done;
}

TcpSocket::~TcpSocket() {
    Close();
}

// After the first call the handle is kInvalid, so a second call, or the destructor after Close,
// does nothing.
void TcpSocket::Close() {
    if (handle_ != kInvalid)
        closesocket(static_cast<SOCKET>(handle_));
    handle_ = kInvalid;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    // Without the self check, self-assignment would close the handle it is about to keep.
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = kInvalid;
    }
    return *this;
}

NetStatus ResolveAll(const std::string& host, int port, std::vector<SocketAddress>* out) {
    // Cleared first so that every failure returns with an empty list.
    out->clear();
    if (!NetStartup())
        return NetStatus::kResolveFailed;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // getaddrinfo takes the port as a decimal service string: 443 becomes "443".
    const std::string service = std::to_string(port);
    // getaddrinfo returns the Winsock error itself.
    if (const int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); e != 0) {
        // Only "no such host" and "no address for it" are definite; WSATRY_AGAIN and the
        // rest may pass.
        return e == WSAHOST_NOT_FOUND || e == WSANO_DATA ? NetStatus::kHostNotFound : NetStatus::kResolveFailed;
    }
    static_assert(sizeof(sockaddr_in6) <= sizeof(SocketAddress::bytes));
    // Only IPv4 and IPv6 entries that fit in SocketAddress::bytes are kept, in the resolver's
    // order; the static_assert guarantees an IPv6 address fits.
    for (addrinfo* a = list; a; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(SocketAddress::bytes))
            continue;
        SocketAddress address;
        address.v6 = a->ai_family == AF_INET6;
        address.length = static_cast<int>(a->ai_addrlen);
        std::memcpy(address.bytes, a->ai_addr, a->ai_addrlen);
        out->push_back(address);
    }
    freeaddrinfo(list);
    // A name that resolved only to other families counts as not found.
    return out->empty() ? NetStatus::kHostNotFound : NetStatus::kOk;
}

bool TcpSocket::StartConnect(const SocketAddress& address) {
    // Any socket held before is closed, so one TcpSocket can be reused for the next address.
    Close();
    if (!NetStartup())
        return false;
    SOCKET s = socket(address.v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return false;
    // Nonblocking from here on, which every wait in this file relies on: connect returns
    // WSAEWOULDBLOCK instead of blocking.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    BOOL one = TRUE;
    // TCP_NODELAY turns off Nagle's delay, so small writes go out at once.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    if (connect(s, reinterpret_cast<const sockaddr*>(address.bytes), address.length) != 0 && !WouldBlock()) {
        closesocket(s);
        return false;
    }
    // Connected at once or under way: either way the socket turns writable.
    handle_ = static_cast<intptr_t>(s);
    return true;
}

void TcpSocket::WaitForConnects(TcpSocket* const* sockets,
                                size_t count,
                                int waitMs,
                                const Waker& stop,
                                ConnectState* states) {
    // A connect that succeeds turns writable; one that fails shows in the except set. The
    // waker's socket is read.
    fd_set writable, failed, readable;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_ZERO(&readable);
    // select takes at most FD_SETSIZE sockets per set; with 70 sockets and an FD_SETSIZE of 64,
    // the last 6 are not watched and stay kPending this round.
    const size_t watched = count < FD_SETSIZE ? count : FD_SETSIZE;
    for (size_t i = 0; i < watched; ++i) {
        FD_SET(static_cast<SOCKET>(sockets[i]->handle_), &writable);
        FD_SET(static_cast<SOCKET>(sockets[i]->handle_), &failed);
    }
    if (stop.native() != -1)
        FD_SET(static_cast<SOCKET>(stop.native()), &readable);
    timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
    const int r = select(0, &readable, &writable, &failed, waitMs < 0 ? nullptr : &tv);
    // Settle is called only when select reported something and the Waker's socket was among it.
    if (r > 0 && stop.native() != -1 && FD_ISSET(static_cast<SOCKET>(stop.native()), &readable))
        stop.Settle();
    // Every state is written: all stay kPending when select timed out or failed (r of 0 or less),
    // and a failure in the except set wins over writability.
    for (size_t i = 0; i < count; ++i) {
        states[i] = ConnectState::kPending;
        if (r <= 0 || i >= watched)
            continue;
        const SOCKET s = static_cast<SOCKET>(sockets[i]->handle_);
        if (FD_ISSET(s, &failed))
            states[i] = ConnectState::kFailed;
        else if (FD_ISSET(s, &writable))
            states[i] = ConnectState::kConnected;
    }
}

NetStatus TcpSocket::WaitReady(bool write, int timeoutMs, const Waker& stop) {
    return WaitFor(static_cast<SOCKET>(handle_), write, timeoutMs, stop);
}

NetStatus TcpSocket::SendAll(const char* data, size_t size, int timeoutMs, const Waker& stop) {
    SOCKET s = static_cast<SOCKET>(handle_);
    while (size > 0) {
        // send takes an int length, so larger buffers go in pieces of at most 1 GiB (1 << 30
        // bytes); a short send simply loops on the remainder.
        int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
        int n = send(s, data, chunk, 0);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        // The send buffer is full: wait until the socket is writable, bounded by timeoutMs and the
        // Waker, then retry the same bytes.
        if (n == SOCKET_ERROR && WouldBlock()) {
            NetStatus st = WaitFor(s, true, timeoutMs, stop);
            if (st != NetStatus::kOk)
                return st;
            continue;
        }
        // Any other error, or a send that returned 0, ends the transfer.
        return NetStatus::kFailed;
    }
    return NetStatus::kOk;
}

NetStatus TcpSocket::Receive(char* buffer, size_t capacity, size_t* received, int timeoutMs, const Waker& stop) {
    SOCKET s = static_cast<SOCKET>(handle_);
    *received = 0;
    // Capped like SendAll because recv takes an int; one call returns what a single successful
    // recv delivers.
    int cap = capacity > (1u << 30) ? (1 << 30) : static_cast<int>(capacity);
    for (;;) {
        // Checked before each recv, so a stop is seen even while data keeps arriving.
        if (stop.woken())
            return NetStatus::kStopped;
        int n = recv(s, buffer, cap, 0);
        if (n > 0) {
            *received = static_cast<size_t>(n);
            return NetStatus::kOk;
        }
        // A recv of 0 is the peer's orderly shutdown.
        if (n == 0)
            return NetStatus::kClosed;
        if (!WouldBlock())
            return NetStatus::kFailed;
        NetStatus st = WaitFor(s, false, timeoutMs, stop);
        if (st != NetStatus::kOk)
            return st;
    }
}

}  // namespace platform
