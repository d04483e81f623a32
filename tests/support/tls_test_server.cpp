/*
 * Serves TLS with OpenSSL. One server context holds the certificate chain and key and is shared by
 * a factory that runs the handshake on each accepted socket and wraps the session as a Stream. An
 * unset certificate folder or files that fail to load abort the test program at once.
 */
#include "support/tls_test_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

struct CtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

class TlsStream : public Stream {
  public:
    TlsStream(SSL* ssl) : ssl_(ssl) {}
    ~TlsStream() override { SSL_free(ssl_); }
    long Recv(char* buf, size_t len) override {
        size_t got = 0;
        // Any failure, a clean close by the peer included, comes back as -1.
        return SSL_read_ex(ssl_, buf, len, &got) == 1 ? static_cast<long>(got) : -1;
    }
    long Send(const char* buf, size_t len) override {
        size_t put = 0;
        return SSL_write_ex(ssl_, buf, len, &put) == 1 ? static_cast<long>(put) : -1;
    }
    void Finish() override { SSL_shutdown(ssl_); }

  private:
    SSL* ssl_;
};

}  // namespace

std::string TestCertDir() {
    const char* dir = std::getenv("QZLN_TEST_CERTS");
    if (!dir || !*dir) {
        std::fprintf(stderr, "QZLN_TEST_CERTS is not set (ctest sets it)\n");
        std::abort();
    }
    return dir;
}

std::string TestCertFile(const std::string& name) {
    return TestCertDir() + "/" + name;
}

StreamFactory TlsStreams(const std::string& certFile, const std::string& keyFile) {
    std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_server_method()), CtxFree());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "cannot load %s / %s\n", certFile.c_str(), keyFile.c_str());
        std::abort();
    }
    // The lambda holds the context by shared_ptr, so the context is freed with the last copy of
    // the factory.
    return [ctx](sock::Handle s) -> std::unique_ptr<Stream> {
        SSL* ssl = SSL_new(ctx.get());
        if (!ssl)
            return nullptr;
        // The session is wrapped before the handshake, so SSL_free runs on every return below.
        auto stream = std::make_unique<TlsStream>(ssl);
        SSL_set_fd(ssl, static_cast<int>(s));
        if (SSL_accept(ssl) != 1) {
            // Clears this thread's OpenSSL error queue, so a rejected handshake leaves no errors
            // behind for later calls on the same thread.
            ERR_clear_error();
            return nullptr;
        }
        return stream;
    };
}

}  // namespace testsupport
