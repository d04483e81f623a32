/*
 * Opens libcrypto and libssl at run time and fills tables of their entry points, each loaded once
 * through a function-local static in Crypto and Ssl. Ssl loads libcrypto first and gives up
 * without it. SslLoaded reports whether the libssl dlopen has succeeded, whether or not its
 * symbols were then all found.
 */
#include "platform/posix/openssl_library.h"

#include <dlfcn.h>

#include <atomic>

namespace platform {
namespace {

// Set as soon as libssl is mapped, even if a symbol turns out to be missing.
std::atomic<bool> sslLoaded{false};

template <typename F>
bool Find(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// Stringizes the member name, so the symbol looked up and the field filled always match.
#define QZLN_FIND(lib, table, name) Find(lib, #name, &(table).name)

// The names of the libraries' ABI: the ones that the package depends on.
const CryptoLibrary* LoadCrypto() {
    void* lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    // Static, so the table outlives LoadCrypto; a partly filled table is never returned.
    static CryptoLibrary c;
    const bool found =
        QZLN_FIND(lib, c, EVP_MD_fetch) && QZLN_FIND(lib, c, EVP_MD_free) && QZLN_FIND(lib, c, EVP_MD_CTX_new) &&
        QZLN_FIND(lib, c, EVP_MD_CTX_free) && QZLN_FIND(lib, c, EVP_DigestInit_ex) &&
        QZLN_FIND(lib, c, EVP_DigestUpdate) && QZLN_FIND(lib, c, EVP_DigestFinal_ex) &&
        QZLN_FIND(lib, c, ERR_peek_error) && QZLN_FIND(lib, c, ERR_clear_error) && QZLN_FIND(lib, c, X509_STORE_new) &&
        QZLN_FIND(lib, c, X509_STORE_free) && QZLN_FIND(lib, c, X509_STORE_load_file) &&
        QZLN_FIND(lib, c, X509_VERIFY_PARAM_set1_ip_asc) && QZLN_FIND(lib, c, X509_VERIFY_PARAM_set_hostflags);
    return found ? &c : nullptr;  // stays loaded either way: nothing is unloaded safely
}

const SslLibrary* LoadSsl() {
    // With no crypto table there is no ssl table either, and libssl is then never opened.
    if (!Crypto())
        return nullptr;
    void* lib = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    sslLoaded.store(true);
    static SslLibrary s;
    const bool found =
        QZLN_FIND(lib, s, TLS_client_method) && QZLN_FIND(lib, s, SSL_CTX_new) && QZLN_FIND(lib, s, SSL_CTX_free) &&
        QZLN_FIND(lib, s, SSL_CTX_ctrl) && QZLN_FIND(lib, s, SSL_CTX_set_verify) &&
        QZLN_FIND(lib, s, SSL_CTX_set_default_verify_paths) && QZLN_FIND(lib, s, SSL_CTX_load_verify_locations) &&
        QZLN_FIND(lib, s, SSL_new) && QZLN_FIND(lib, s, SSL_free) && QZLN_FIND(lib, s, SSL_set_fd) &&
        QZLN_FIND(lib, s, SSL_ctrl) && QZLN_FIND(lib, s, SSL_set_connect_state) && QZLN_FIND(lib, s, SSL_get0_param) &&
        QZLN_FIND(lib, s, SSL_set1_host) && QZLN_FIND(lib, s, SSL_do_handshake) && QZLN_FIND(lib, s, SSL_get_error) &&
        QZLN_FIND(lib, s, SSL_get_verify_result) && QZLN_FIND(lib, s, SSL_write_ex) && QZLN_FIND(lib, s, SSL_read_ex) &&
        QZLN_FIND(lib, s, SSL_is_init_finished) && QZLN_FIND(lib, s, SSL_shutdown);
    return found ? &s : nullptr;
}

#undef QZLN_FIND

}  // namespace

const CryptoLibrary* Crypto() {
    // A function-local static makes the load happen once, even when the first calls come at the
    // same time.
    static const CryptoLibrary* const loaded = LoadCrypto();
    return loaded;
}

const SslLibrary* Ssl() {
    static const SslLibrary* const loaded = LoadSsl();
    return loaded;
}

bool SslLoaded() {
    return sslLoaded.load();
}

}  // namespace platform
