// TLS over the engine's socket with OpenSSL. The session talks to memory BIOs and this
// file moves the bytes between them and the TcpSocket, so every wait stays sliced and
// stoppable like the plain socket's.
#include "platform/tls_stream.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <mutex>

namespace platform {
namespace {

struct CtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};

std::mutex trustMutex;
std::string extraCaFile;             // guarded by trustMutex
std::shared_ptr<SSL_CTX> clientCtx;  // guarded by trustMutex; rebuilt when the trust changes

// The context every session starts from: peer verification on, TLS 1.2 at least, the
// system's CA bundle and the extra CA file, if any.
std::shared_ptr<SSL_CTX> ClientContext() {
    std::lock_guard lock(trustMutex);
    if (clientCtx)
        return clientCtx;
    std::unique_ptr<SSL_CTX, CtxFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx)
        return nullptr;
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(ctx.get());
    if (!extraCaFile.empty() && SSL_CTX_load_verify_locations(ctx.get(), extraCaFile.c_str(), nullptr) != 1)
        return nullptr;
    clientCtx.reset(ctx.release(), CtxFree());
    return clientCtx;
}

constexpr size_t kNetChunk = 32 * 1024;

}  // namespace

bool TrustExtraCaFile(const std::string& path) {
    if (!path.empty()) {
        std::unique_ptr<X509_STORE, StoreFree> probe(X509_STORE_new());
        if (!probe || X509_STORE_load_file(probe.get(), path.c_str()) != 1)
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
    BIO* in = nullptr;   // bytes from the peer, owned by ssl
    BIO* out = nullptr;  // bytes for the peer, owned by ssl
    std::unique_ptr<char[]> net{new char[kNetChunk]};

    // Sends what the session has produced.
    NetStatus Flush(TcpSocket& socket, int timeoutMs, const std::atomic<bool>& stop) {
        for (;;) {
            int n = BIO_read(out, net.get(), static_cast<int>(kNetChunk));
            if (n <= 0)
                return NetStatus::kOk;
            NetStatus s = socket.SendAll(net.get(), static_cast<size_t>(n), timeoutMs, stop);
            if (s != NetStatus::kOk)
                return s;
        }
    }

    // Feeds the session what the peer has sent; kClosed at the end of the TCP stream.
    NetStatus Fill(TcpSocket& socket, int timeoutMs, const std::atomic<bool>& stop) {
        size_t got = 0;
        NetStatus s = socket.Receive(net.get(), kNetChunk, &got, timeoutMs, stop);
        if (s == NetStatus::kOk && BIO_write(in, net.get(), static_cast<int>(got)) != static_cast<int>(got))
            return NetStatus::kFailed;
        return s;
    }
};

TlsSession::TlsSession() : impl_(std::make_unique<Impl>()) {}
TlsSession::~TlsSession() = default;

NetStatus TlsSession::Handshake(TcpSocket& socket,
                                const std::string& host,
                                int timeoutMs,
                                const std::atomic<bool>& stop) {
    Impl& t = *impl_;
    t.ctx = ClientContext();
    if (!t.ctx)
        return NetStatus::kTlsFailed;
    t.ssl.reset(SSL_new(t.ctx.get()));
    if (!t.ssl)
        return NetStatus::kTlsFailed;
    t.in = BIO_new(BIO_s_mem());
    t.out = BIO_new(BIO_s_mem());
    if (!t.in || !t.out) {
        BIO_free(t.in);
        BIO_free(t.out);
        t.in = t.out = nullptr;
        return NetStatus::kTlsFailed;
    }
    BIO_set_mem_eof_return(t.in, -1);  // an empty input means "wait for more", not the end
    SSL_set_bio(t.ssl.get(), t.in, t.out);
    SSL_set_connect_state(t.ssl.get());
    // An IP address is matched against the certificate's IP addresses and sent without
    // SNI, which carries host names only (RFC 6066 section 3); a name is both.
    X509_VERIFY_PARAM* param = SSL_get0_param(t.ssl.get());
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(t.ssl.get(), host.c_str()) != 1 || SSL_set_tlsext_host_name(t.ssl.get(), host.c_str()) != 1)
            return NetStatus::kTlsFailed;
    }
    for (;;) {
        ERR_clear_error();
        int r = SSL_do_handshake(t.ssl.get());
        int e = r == 1 ? SSL_ERROR_NONE : SSL_get_error(t.ssl.get(), r);
        NetStatus s = t.Flush(socket, timeoutMs, stop);  // the alert of a failure goes out too
        if (r == 1)
            return s;
        if (e == SSL_ERROR_WANT_READ && s == NetStatus::kOk) {
            s = t.Fill(socket, timeoutMs, stop);
            if (s == NetStatus::kOk)
                continue;
            return s == NetStatus::kClosed ? NetStatus::kFailed : s;  // cut off: a network failure
        }
        if (e == SSL_ERROR_SSL)
            return SSL_get_verify_result(t.ssl.get()) != X509_V_OK ? NetStatus::kCertificate : NetStatus::kTlsFailed;
        return s != NetStatus::kOk ? s : NetStatus::kFailed;
    }
}

NetStatus TlsSession::SendAll(TcpSocket& socket,
                              const char* data,
                              size_t size,
                              int timeoutMs,
                              const std::atomic<bool>& stop) {
    Impl& t = *impl_;
    while (size > 0) {
        ERR_clear_error();
        size_t written = 0;
        if (SSL_write_ex(t.ssl.get(), data, size, &written) != 1)
            return NetStatus::kFailed;
        data += written;
        size -= written;
        NetStatus s = t.Flush(socket, timeoutMs, stop);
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
                              const std::atomic<bool>& stop) {
    Impl& t = *impl_;
    *received = 0;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return NetStatus::kStopped;
        ERR_clear_error();
        size_t got = 0;
        int r = SSL_read_ex(t.ssl.get(), buffer, capacity, &got);
        int e = r == 1 ? SSL_ERROR_NONE : SSL_get_error(t.ssl.get(), r);
        // Post-handshake messages (a key update) may want an answer.
        NetStatus s = BIO_ctrl_pending(t.out) > 0 ? t.Flush(socket, timeoutMs, stop) : NetStatus::kOk;
        if (r == 1) {
            *received = got;
            return NetStatus::kOk;
        }
        if (e == SSL_ERROR_ZERO_RETURN)
            return NetStatus::kClosed;  // close_notify: the peer's orderly end
        if (s != NetStatus::kOk)
            return s;
        if (e != SSL_ERROR_WANT_READ)
            return NetStatus::kFailed;
        s = t.Fill(socket, timeoutMs, stop);
        if (s == NetStatus::kClosed)
            return NetStatus::kFailed;  // ended without close_notify: maybe cut off
        if (s != NetStatus::kOk)
            return s;
    }
}

void TlsSession::Shutdown(TcpSocket& socket) {
    Impl& t = *impl_;
    if (!t.ssl || !SSL_is_init_finished(t.ssl.get()))
        return;
    ERR_clear_error();
    SSL_shutdown(t.ssl.get());
    static const std::atomic<bool> never{false};
    t.Flush(socket, 1, never);
}

}  // namespace platform
