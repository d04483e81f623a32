/*
 * Non-blocking TCP over POSIX sockets. ResolveAll turns a host and port into addresses,
 * StartConnect begins a connect for one of them, and WaitForConnects polls several pending sockets
 * at once. SendAll and Receive then move bytes, waiting in WaitFor whenever the socket would
 * block. Every wait polls the stop waker's descriptor beside the socket, so a stop ends it at
 * once. NetStartup ignores SIGPIPE once per process before any socket is made.
 */
#include "platform/tcp_socket.h"
#include "platform/socket_wait.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Waits for `events` on the socket.
NetStatus WaitFor(int fd, short events, int timeoutMs, const Waker& stop) {
    // The lambda reports kOk on any event on the socket, error or hang-up included, so the
    // caller's next send or recv reports the failure itself. Otherwise it returns nothing, and
    // WaitWoken settles the waker and recomputes the time left.
    return WaitWoken(timeoutMs, stop, [&](int ms) -> std::optional<NetStatus> {
        pollfd p[2] = {{fd, events, 0}, {static_cast<int>(stop.native()), POLLIN, 0}};
        int r = poll(p, 2, ms);
        if (r > 0 && p[0].revents != 0)
            return NetStatus::kOk;
        if (r < 0 && errno != EINTR)
            return NetStatus::kFailed;
        return std::nullopt;
    });
}

}  // namespace

// Only the first call runs the lambda; later calls just return the stored true.
bool NetStartup() {
    // A peer that closes while we send must not kill the process.
    static const bool done = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    return done;
}

TcpSocket::~TcpSocket() {
    Close();
}

// Resetting to kInvalid makes a second Close, or the destructor after Close, do nothing.
void TcpSocket::Close() {
    if (handle_ != kInvalid)
        close(static_cast<int>(handle_));
    handle_ = kInvalid;
}

// The self-move guard matters: without it Close would shut the descriptor about to be kept. The
// source is left invalid so its destructor does not close the moved descriptor.
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = kInvalid;
    }
    return *this;
}

NetStatus ResolveAll(const std::string& host, int port, std::vector<SocketAddress>* out) {
    NetStartup();
    out->clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // getaddrinfo writes the port into every returned address, so each entry can be connected as
    // it stands; for example port 443 becomes the service "443".
    const std::string service = std::to_string(port);
    const int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (r != 0) {
        // Only "no such name" and "no address for it" are definite; the rest (EAI_AGAIN, a
        // resolver that cannot be reached) may pass.
        bool definite = r == EAI_NONAME;
#ifdef EAI_NODATA
        definite = definite || r == EAI_NODATA;
#endif
        return definite ? NetStatus::kHostNotFound : NetStatus::kResolveFailed;
    }
    static_assert(sizeof(sockaddr_in6) <= sizeof(SocketAddress::bytes));
    for (addrinfo* a = list; a; a = a->ai_next) {
        // Any family other than IPv4 or IPv6 is dropped, so a list holding only such entries ends
        // as kHostNotFound.
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(SocketAddress::bytes))
            continue;
        SocketAddress address;
        address.v6 = a->ai_family == AF_INET6;
        address.length = static_cast<int>(a->ai_addrlen);
        std::memcpy(address.bytes, a->ai_addr, a->ai_addrlen);
        out->push_back(address);
    }
    freeaddrinfo(list);
    return out->empty() ? NetStatus::kHostNotFound : NetStatus::kOk;
}

bool TcpSocket::StartConnect(const SocketAddress& address) {
    NetStartup();
    Close();
    const int family = address.v6 ? AF_INET6 : AF_INET;
    // With SOCK_NONBLOCK, connect returns EINPROGRESS at once instead of blocking; the outcome is
    // learned through WaitForConnects.
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0)
        return false;
    int one = 1;
    // Turns off Nagle's delay so small requests go out at once; a failure here is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int r = connect(fd, reinterpret_cast<const sockaddr*>(address.bytes), static_cast<socklen_t>(address.length));
    // An interrupted connect goes on in the background, so EINTR counts as under way.
    if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
        close(fd);
        return false;
    }
    // Connected at once or under way: either way the socket turns writable.
    handle_ = fd;
    return true;
}

void TcpSocket::WaitForConnects(TcpSocket* const* sockets,
                                size_t count,
                                int waitMs,
                                const Waker& stop,
                                ConnectState* states) {
    // The stop waker's descriptor takes the last slot, index count; states must hold count
    // entries.
    std::vector<pollfd> polls(count + 1);
    for (size_t i = 0; i < count; ++i)
        polls[i] = pollfd{static_cast<int>(sockets[i]->handle_), POLLOUT, 0};
    polls[count] = pollfd{static_cast<int>(stop.native()), POLLIN, 0};
    int r = poll(polls.data(), polls.size(), waitMs);
    if (r > 0 && polls[count].revents != 0)
        stop.Settle();
    for (size_t i = 0; i < count; ++i) {
        states[i] = ConnectState::kPending;
        // A time-out, a failed poll or a quiet socket leaves kPending, so the caller polls again
        // for those.
        if (r <= 0 || polls[i].revents == 0)
            continue;
        int err = 0;
        socklen_t len = sizeof err;
        // SO_ERROR holds the connect's outcome; a writable socket with a nonzero value, or with
        // error flags set, failed.
        const bool ok = getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 &&
                        (polls[i].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        states[i] = ok ? ConnectState::kConnected : ConnectState::kFailed;
    }
}

NetStatus TcpSocket::WaitReady(bool write, int timeoutMs, const Waker& stop) {
    return WaitFor(static_cast<int>(handle_), write ? POLLOUT : POLLIN, timeoutMs, stop);
}

// Partial sends advance the pointer: of 10000 bytes the kernel may take 6000, and the loop goes on
// with 4000. Each wait gets the full timeoutMs, not a share.
NetStatus TcpSocket::SendAll(const char* data, size_t size, int timeoutMs, const Waker& stop) {
    int fd = static_cast<int>(handle_);
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            NetStatus s = WaitFor(fd, POLLOUT, timeoutMs, stop);
            if (s != NetStatus::kOk)
                return s;
            continue;
        }
        // Any other error, or a send of zero bytes, ends the transfer.
        return NetStatus::kFailed;
    }
    return NetStatus::kOk;
}

NetStatus TcpSocket::Receive(char* buffer, size_t capacity, size_t* received, int timeoutMs, const Waker& stop) {
    int fd = static_cast<int>(handle_);
    *received = 0;
    for (;;) {
        // Checked before each recv, so a stop wins even when data is waiting.
        if (stop.woken())
            return NetStatus::kStopped;
        ssize_t n = recv(fd, buffer, capacity, 0);
        if (n > 0) {
            *received = static_cast<size_t>(n);
            return NetStatus::kOk;
        }
        // Zero bytes from recv is the peer's orderly close.
        if (n == 0)
            return NetStatus::kClosed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return NetStatus::kFailed;
        NetStatus s = WaitFor(fd, POLLIN, timeoutMs, stop);
        if (s != NetStatus::kOk)
            return s;
    }
}

}  // namespace platform
