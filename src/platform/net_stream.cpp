/*
 * Wraps a TCP socket with an optional TLS session; after StartTls succeeds every send and receive
 * goes through the session, otherwise straight to the socket.
 */
#include "platform/tls_stream.h"

namespace platform {

NetStream::NetStream() = default;

NetStream::~NetStream() {
    Close();
}

void NetStream::Adopt(TcpSocket&& socket) {
    Close();
    socket_ = std::move(socket);
}

NetStatus NetStream::StartTls(const std::string& host, int timeoutMs, const Waker& stop) {
    // A failed handshake closes the stream, so a new socket must be adopted before trying again.
    tls_ = std::make_unique<TlsSession>();
    NetStatus s = tls_->Handshake(socket_, host, timeoutMs, stop);
    if (s != NetStatus::kOk)
        Close();
    return s;
}

NetStatus NetStream::SendAll(const char* data, size_t size, int timeoutMs, const Waker& stop) {
    return tls_ ? tls_->SendAll(socket_, data, size, timeoutMs, stop) : socket_.SendAll(data, size, timeoutMs, stop);
}

NetStatus NetStream::Receive(char* buffer, size_t capacity, size_t* received, int timeoutMs, const Waker& stop) {
    return tls_ ? tls_->Receive(socket_, buffer, capacity, received, timeoutMs, stop)
                : socket_.Receive(buffer, capacity, received, timeoutMs, stop);
}

void NetStream::Close() {
    // The TLS shutdown needs the socket still open, so it comes before the socket is closed.
    if (tls_ && socket_.IsOpen())
        tls_->Shutdown(socket_);
    tls_.reset();
    socket_.Close();
}

}  // namespace platform
