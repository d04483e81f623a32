// OpenSSL, loaded when a run first needs it (an https connection, a CA file, a digest)
// rather than with the program: a list of plain http files never does, and the two
// libraries cost their mapping and start-up in every run. The package names them as its
// dependency all the same (packaging/deb).
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace platform {

// libcrypto: the digests, the error queue and the certificate store.
struct CryptoLibrary {
    decltype(&::EVP_MD_fetch) EVP_MD_fetch;
    decltype(&::EVP_MD_free) EVP_MD_free;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
    decltype(&::ERR_peek_error) ERR_peek_error;
    decltype(&::ERR_clear_error) ERR_clear_error;
    decltype(&::X509_STORE_new) X509_STORE_new;
    decltype(&::X509_STORE_free) X509_STORE_free;
    decltype(&::X509_STORE_load_file) X509_STORE_load_file;
    decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc;
    decltype(&::X509_VERIFY_PARAM_set_hostflags) X509_VERIFY_PARAM_set_hostflags;
};

// libssl. The header's macros over SSL_ctrl and SSL_CTX_ctrl (SSL_set_mode,
// SSL_CTX_set_min_proto_version...) are written out as those calls where they are used.
struct SslLibrary {
    decltype(&::TLS_client_method) TLS_client_method;
    decltype(&::SSL_CTX_new) SSL_CTX_new;
    decltype(&::SSL_CTX_free) SSL_CTX_free;
    decltype(&::SSL_CTX_ctrl) SSL_CTX_ctrl;
    decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify;
    decltype(&::SSL_CTX_set_default_verify_paths) SSL_CTX_set_default_verify_paths;
    decltype(&::SSL_CTX_load_verify_locations) SSL_CTX_load_verify_locations;
    decltype(&::SSL_new) SSL_new;
    decltype(&::SSL_free) SSL_free;
    decltype(&::SSL_set_fd) SSL_set_fd;
    decltype(&::SSL_ctrl) SSL_ctrl;
    decltype(&::SSL_set_connect_state) SSL_set_connect_state;
    decltype(&::SSL_get0_param) SSL_get0_param;
    decltype(&::SSL_set1_host) SSL_set1_host;
    decltype(&::SSL_do_handshake) SSL_do_handshake;
    decltype(&::SSL_get_error) SSL_get_error;
    decltype(&::SSL_get_verify_result) SSL_get_verify_result;
    decltype(&::SSL_write_ex) SSL_write_ex;
    decltype(&::SSL_read_ex) SSL_read_ex;
    decltype(&::SSL_is_init_finished) SSL_is_init_finished;
    decltype(&::SSL_shutdown) SSL_shutdown;
};

// Each library, loaded once (thread-safe); null when it cannot be loaded.
const CryptoLibrary* Crypto();
const SslLibrary* Ssl();
// Whether libssl has been loaded by this process so far (for the test that a plain run
// does without it).
bool SslLoaded();

}  // namespace platform
