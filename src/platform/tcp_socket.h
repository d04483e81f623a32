// A TCP client socket for the download engine: BSD sockets natively, Winsock on Windows.
// Every wait watches a waker beside the socket, so that another thread ends it at once; no
// other thread ever touches the socket itself, so closing it cannot race.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/waker.h"

namespace platform {

enum class NetStatus {
    kOk,
    kHostNotFound,   // the resolver's definite answer: the name has no address
    kResolveFailed,  // the resolver could not answer now (worth another try)
    kConnectFailed,
    kTimedOut,
    kClosed,  // orderly end of the peer's data
    kFailed,  // reset or any other error
    kStopped,
    // TLS only (tls_stream.h): neither is worth another try.
    kTlsFailed,    // no common protocol of TLS 1.2 or later, or the peer broke the handshake off
    kCertificate,  // the peer's certificate chain or name does not hold for the host
};

// Once per process before the first socket (Winsock needs it); safe to call again.
bool NetStartup();

// One address of a host as the resolver gave it: a sockaddr_in or sockaddr_in6, kept as
// bytes so that this header needs no system header.
struct SocketAddress {
    bool v6 = false;
    int length = 0;
    alignas(8) unsigned char bytes[32] = {};
};

// Every address of `host` for TCP to `port`, in the resolver's order of preference: kOk
// with at least one, kHostNotFound, or kResolveFailed.
NetStatus ResolveAll(const std::string& host, int port, std::vector<SocketAddress>* out);

// Where a connect started by TcpSocket::StartConnect stands.
enum class ConnectState { kPending, kConnected, kFailed };

class TcpSocket {
  public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    TcpSocket(TcpSocket&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }
    TcpSocket& operator=(TcpSocket&& other) noexcept;

    // Opens a non-blocking socket and starts its connect to `address`; false when that
    // failed at once. WaitForConnects tells when it has finished.
    bool StartConnect(const SocketAddress& address);
    // Waits at most waitMs (no limit when negative) until a connect of `sockets` finishes or
    // `stop` is woken or poked; states[i] says where the connect of sockets[i] stands. Only
    // sockets whose connect is under way may be passed.
    static void WaitForConnects(TcpSocket* const* sockets,
                                size_t count,
                                int waitMs,
                                const Waker& stop,
                                ConnectState* states);
    // Sends all bytes; timeoutMs bounds each wait for the socket to take more.
    NetStatus SendAll(const char* data, size_t size, int timeoutMs, const Waker& stop);
    // Receives at most `capacity` bytes into `buffer`; kOk with *received > 0, or kClosed.
    NetStatus Receive(char* buffer, size_t capacity, size_t* received, int timeoutMs, const Waker& stop);
    void Close();
    bool IsOpen() const { return handle_ != kInvalid; }
    // For a TLS layer that reads and writes the socket itself: its descriptor, and a wait
    // until it can be read (or written), woken like every other wait.
    intptr_t native() const { return handle_; }
    NetStatus WaitReady(bool write, int timeoutMs, const Waker& stop);

  private:
    static constexpr intptr_t kInvalid = -1;
    intptr_t handle_ = kInvalid;
};

}  // namespace platform
