// TLS over the engine's socket with OpenSSL. The session reads and writes the socket's
// non-blocking descriptor itself (no copy through memory BIOs); when it would block, this
// file waits on the TcpSocket, so every wait stays stoppable at once like the plain
// socket's.
#include "platform/tls_stream.h"

#include <mutex>

#include "platform/posix/openssl_library.h"

namespace platform {
namespace {

// Only what the loaded libraries made is ever freed, so they are loaded then.
struct CtxFree {
    void operator()(SSL_CTX* c) const { Ssl()->SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const { Ssl()->SSL_free(s); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { Crypto()->X509_STORE_free(s); }
};

std::mutex trustMutex;
std::string extraCaFile;             // guarded by trustMutex
std::shared_ptr<SSL_CTX> clientCtx;  // guarded by trustMutex; rebuilt when the trust changes

// The context every session starts from: peer verification on, TLS 1.2 at least, the
// system's CA bundle and the extra CA file, if any.
std::shared_ptr<SSL_CTX> ClientContext() {
    const SslLibrary* ssl = Ssl();
    if (!ssl)
        return nullptr;
    std::lock_guard lock(trustMutex);
    if (clientCtx)
        return clientCtx;
    std::unique_ptr<SSL_CTX, CtxFree> ctx(ssl->SSL_CTX_new(ssl->TLS_client_method()));
    if (!ctx)
        return nullptr;
    // SSL_CTX_set_min_proto_version and SSL_CTX_set_read_ahead, macros of the header.
    ssl->SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    ssl->SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    ssl->SSL_CTX_set_default_verify_paths(ctx.get());
    // Read what the socket holds in one call rather than each record's header and body
    // apart: half the system calls for a download.
    ssl->SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_READ_AHEAD, 1, nullptr);
    if (!extraCaFile.empty() && ssl->SSL_CTX_load_verify_locations(ctx.get(), extraCaFile.c_str(), nullptr) != 1)
        return nullptr;
    clientCtx.reset(ctx.release(), CtxFree());
    return clientCtx;
}

// SSL_get_error needs an empty error queue before each call; it nearly always is, and
// clearing walks every slot while a look stops at once.
void ClearErrors() {
    const CryptoLibrary* crypto = Crypto();
    if (crypto->ERR_peek_error() != 0)
        crypto->ERR_clear_error();
}

// Waits for what the session asked for; kOk to try again, else how the wait ended.
NetStatus WaitFor(TcpSocket& socket, int sslError, int timeoutMs, const Waker& stop) {
    return socket.WaitReady(sslError == SSL_ERROR_WANT_WRITE, timeoutMs, stop);
}

bool WouldBlock(int sslError) {
    return sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE;
}

// A peer that ends the TCP stream without close_notify: cut off, maybe by the network.
bool UnexpectedEof(int sslError) {
    return sslError == SSL_ERROR_SYSCALL || (sslError == SSL_ERROR_SSL && ERR_GET_REASON(Crypto()->ERR_peek_error()) ==
                                                                              SSL_R_UNEXPECTED_EOF_WHILE_READING);
}

}  // namespace

bool TrustExtraCaFile(const std::string& path) {
    if (!path.empty()) {
        const CryptoLibrary* crypto = Crypto();
        if (!crypto)
            return false;
        std::unique_ptr<X509_STORE, StoreFree> probe(crypto->X509_STORE_new());
        if (!probe || crypto->X509_STORE_load_file(probe.get(), path.c_str()) != 1)
            return false;
    }
    std::lock_guard lock(trustMutex);
    extraCaFile = path;
    clientCtx.reset();  // sessions that hold the old context keep it until they end
    return true;
}

std::string ExtraCaFile() {
    std::lock_guard lock(trustMutex);
    return extraCaFile;
}

struct TlsSession::Impl {
    std::shared_ptr<SSL_CTX> ctx;
    std::unique_ptr<SSL, SslFree> ssl;
};

TlsSession::TlsSession() : impl_(std::make_unique<Impl>()) {}
TlsSession::~TlsSession() = default;

NetStatus TlsSession::Handshake(TcpSocket& socket, const std::string& host, int timeoutMs, const Waker& stop) {
    Impl& t = *impl_;
    t.ctx = ClientContext();
    if (!t.ctx)
        return NetStatus::kTlsFailed;
    const SslLibrary* ssl = Ssl();
    const CryptoLibrary* crypto = Crypto();
    t.ssl.reset(ssl->SSL_new(t.ctx.get()));
    if (!t.ssl || ssl->SSL_set_fd(t.ssl.get(), static_cast<int>(socket.native())) != 1)
        return NetStatus::kTlsFailed;
    // SSL_set_mode, a macro of the header.
    ssl->SSL_ctrl(t.ssl.get(), SSL_CTRL_MODE, SSL_MODE_ENABLE_PARTIAL_WRITE, nullptr);
    ssl->SSL_set_connect_state(t.ssl.get());
    // An IP address is matched against the certificate's IP addresses and sent without
    // SNI, which carries host names only (RFC 6066 section 3); a name is both.
    X509_VERIFY_PARAM* param = ssl->SSL_get0_param(t.ssl.get());
    if (crypto->X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        crypto->X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // SSL_set_tlsext_host_name, a macro of the header.
        if (ssl->SSL_set1_host(t.ssl.get(), host.c_str()) != 1 ||
            ssl->SSL_ctrl(t.ssl.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                          const_cast<char*>(host.c_str())) != 1)
            return NetStatus::kTlsFailed;
    }
    for (;;) {
        ClearErrors();
        int r = ssl->SSL_do_handshake(t.ssl.get());
        if (r == 1)
            return NetStatus::kOk;
        int e = ssl->SSL_get_error(t.ssl.get(), r);
        if (WouldBlock(e)) {
            NetStatus s = WaitFor(socket, e, timeoutMs, stop);
            if (s != NetStatus::kOk)
                return s;
            continue;
        }
        if (e == SSL_ERROR_SSL && ssl->SSL_get_verify_result(t.ssl.get()) != X509_V_OK)
            return NetStatus::kCertificate;
        if (UnexpectedEof(e))
            return NetStatus::kFailed;  // cut off or reset: a network failure
        return NetStatus::kTlsFailed;
    }
}

NetStatus TlsSession::SendAll(TcpSocket& socket, const char* data, size_t size, int timeoutMs, const Waker& stop) {
    Impl& t = *impl_;
    const SslLibrary* ssl = Ssl();
    while (size > 0) {
        ClearErrors();
        size_t written = 0;
        int r = ssl->SSL_write_ex(t.ssl.get(), data, size, &written);
        if (r == 1) {
            data += written;
            size -= written;
            continue;
        }
        int e = ssl->SSL_get_error(t.ssl.get(), r);
        if (!WouldBlock(e))
            return NetStatus::kFailed;
        NetStatus s = WaitFor(socket, e, timeoutMs, stop);
        if (s != NetStatus::kOk)
            return s;
    }
    return NetStatus::kOk;
}

NetStatus TlsSession::Receive(TcpSocket& socket,
                              char* buffer,
                              size_t capacity,
                              size_t* received,
                              int timeoutMs,
                              const Waker& stop) {
    Impl& t = *impl_;
    const SslLibrary* ssl = Ssl();
    *received = 0;
    for (;;) {
        if (stop.woken())
            return NetStatus::kStopped;
        ClearErrors();
        size_t got = 0;
        int r = ssl->SSL_read_ex(t.ssl.get(), buffer, capacity, &got);
        if (r == 1) {
            *received = got;
            return NetStatus::kOk;
        }
        int e = ssl->SSL_get_error(t.ssl.get(), r);
        if (e == SSL_ERROR_ZERO_RETURN)
            return NetStatus::kClosed;  // close_notify: the peer's orderly end
        if (!WouldBlock(e))
            return NetStatus::kFailed;  // ended without close_notify (maybe cut off), or broken
        NetStatus s = WaitFor(socket, e, timeoutMs, stop);
        if (s != NetStatus::kOk)
            return s;
    }
}

void TlsSession::Shutdown(TcpSocket&) {
    Impl& t = *impl_;
    if (!t.ssl || !Ssl()->SSL_is_init_finished(t.ssl.get()))
        return;
    // One non-blocking try: close_notify goes out if the socket takes it now.
    ClearErrors();
    Ssl()->SSL_shutdown(t.ssl.get());
}

}  // namespace platform
