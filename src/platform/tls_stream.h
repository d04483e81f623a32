// TLS for the engine's connections, under the same calls as the plain socket: the engine
// builds the same request bytes and reads the same answers whether the stream is
// encrypted or not. OpenSSL natively, Schannel (SSPI) on Windows, each over the engine's
// own TcpSocket. Verification is always on: a chain to a root the system trusts (or one
// extra CA file), the host name or IP address, TLS 1.2 at least.
//
// A stream is used by one thread at a time (the connection's worker).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/tcp_socket.h"

namespace platform {

// Trusts the CA certificates of a PEM file (its path in UTF-8) besides the system's roots,
// for every TLS connection opened afterwards in this process (a terminal program's
// --ca-file). An empty
// path trusts the system's roots alone again. False, changing nothing, when the file
// cannot be read or holds no certificate.
bool TrustExtraCaFile(const std::string& path);
// The file set by TrustExtraCaFile, or empty.
std::string ExtraCaFile();

// One TLS session over a connected socket, as the client. Implemented once per system.
class TlsSession {
  public:
    TlsSession();
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Handshakes and verifies the peer for `host` (a DNS name, sent as SNI, or an IP
    // address); timeoutMs bounds each wait for the peer.
    NetStatus Handshake(TcpSocket& socket, const std::string& host, int timeoutMs, const Waker& stop);
    NetStatus SendAll(TcpSocket& socket, const char* data, size_t size, int timeoutMs, const Waker& stop);
    // kClosed only after the peer's close_notify; a connection that ends without one is
    // kFailed, since the bytes may have been cut off (RFC 8446 section 6.1).
    NetStatus Receive(TcpSocket& socket,
                      char* buffer,
                      size_t capacity,
                      size_t* received,
                      int timeoutMs,
                      const Waker& stop);
    // Sends close_notify if the socket takes it at once; never waits.
    void Shutdown(TcpSocket& socket);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The engine's connection: plain TCP, or TLS over the same socket.
class NetStream {
  public:
    NetStream();
    ~NetStream();
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    // Takes a connected socket (engine/tcp_connect.h); the stream is plain until StartTls.
    void Adopt(TcpSocket&& socket);
    // Handshakes for `host` over the socket taken; timeoutMs bounds each wait for the peer.
    // Closes the stream when it fails.
    NetStatus StartTls(const std::string& host, int timeoutMs, const Waker& stop);
    NetStatus SendAll(const char* data, size_t size, int timeoutMs, const Waker& stop);
    NetStatus Receive(char* buffer, size_t capacity, size_t* received, int timeoutMs, const Waker& stop);
    void Close();

  private:
    TcpSocket socket_;
    std::unique_ptr<TlsSession> tls_;
};

}  // namespace platform
