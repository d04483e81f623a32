// HttpFetch over libcurl with the contract of the Windows client: one blocking GET,
// HTTP/1.0, our user agent and "Accept: */*" and no other header of our own, no cache,
// redirects followed, the environment's proxy settings, certificates checked.
#include "platform/http_fetch.h"
#include "platform/posix/curl_library.h"
#include "platform/posix/openssl_library.h"
#include "platform/request_path.h"
#include "platform/tls_stream.h"

#include <cstdlib>
#include <memory>

namespace platform {
namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr int kMaxRedirects = 30;

struct EasyCloser {
    void operator()(CURL* c) const { Curl()->easy_cleanup(c); }
};
struct ListCloser {
    void operator()(curl_slist* l) const { Curl()->slist_free_all(l); }
};

size_t Append(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// Only http and https addresses with a "scheme://" are fetched; libcurl would guess a
// scheme for a bare host name, which must send nothing.
bool HasHttpScheme(const std::string& address) {
    size_t colon = address.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i)
        scheme += static_cast<char>(address[i] | 0x20);
    return scheme == "http" || scheme == "https";
}

// The request target as the Windows client sends it: the path and query as typed, dot
// segments resolved, a space as %20 (which it escapes) and every other byte unchanged.
// libcurl would percent-encode bytes of 0x80 and above in the path.
std::string RequestTarget(const std::string& url) {
    size_t start = url.find("://") + 3;
    size_t end = url.find_first_of("/?", start);
    std::string pathQuery = end == std::string::npos ? std::string() : url.substr(end);
    size_t q = pathQuery.find('?');
    std::string path = RemoveDotSegments(pathQuery.substr(0, q));
    if (path.empty() || path[0] != '/')
        path = "/" + path;  // (insert(0, ...) trips a false -Wrestrict in GCC 12 at -O2)
    return path + (q == std::string::npos ? std::string() : pathQuery.substr(q));
}

std::string EscapeSpaces(const std::string& s) {
    std::string out;
    for (char c : s)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// The extra CA file of the engine's TLS (a terminal program's --ca-file) is trusted here too,
// beside libcurl's system bundle.
CURLcode AddExtraCa(CURL*, void* sslCtx, void* file) {
    const auto* path = static_cast<const std::string*>(file);
    // libcurl has loaded libssl already: this only finds it.
    const SslLibrary* ssl = Ssl();
    return ssl && ssl->SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(sslCtx), path->c_str(), nullptr) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

// A proxy wants the absolute address in the request line; then libcurl builds it itself.
bool ProxyConfigured() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    return false;
}

// Aborts the transfer once the caller's cancel flag is set.
int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancel && static_cast<const Waker*>(cancel)->woken() ? 1 : 0;
}

}  // namespace

bool HttpGetTakesSocks5() {
    return true;
}

std::string HttpFetch(const std::string& address) {
    return HttpGet(address).body;
}

FetchResult HttpGet(const std::string& address, const Waker* cancel, const std::string* proxy) {
    FetchResult result;
    if (address.empty() || !HasHttpScheme(address)) {
        result.error = "not an http or https address";
        return result;
    }
    const CurlLibrary* lib = Curl();
    if (!lib) {
        result.error = "libcurl.so.4 could not be loaded";
        return result;
    }
    std::unique_ptr<CURL, EasyCloser> curl(lib->easy_init());
    if (!curl) {
        result.error = "no HTTP client";
        return result;
    }
    CURL* c = curl.get();
    std::string& body = result.body;
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    lib->easy_setopt(c, CURLOPT_HTTPGET, 1L);
    lib->easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    std::unique_ptr<curl_slist, ListCloser> headers(lib->slist_append(nullptr, "Accept: */*"));
    lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, Append);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, &body);
    if (cancel) {
        lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
        lib->easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<Waker*>(cancel));
        lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    // A route of the caller's replaces libcurl's reading of the environment, no_proxy included.
    if (proxy) {
        lib->easy_setopt(c, CURLOPT_PROXY, proxy->c_str());
        lib->easy_setopt(c, CURLOPT_NOPROXY, "");
    }
    const bool ownTarget = proxy ? proxy->empty() || proxy->compare(0, 5, "socks") == 0 : !ProxyConfigured();
    const std::string extraCa = ExtraCaFile();
    if (!extraCa.empty()) {
        lib->easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, AddExtraCa);
        lib->easy_setopt(c, CURLOPT_SSL_CTX_DATA, &extraCa);
    }

    // The fragment is never sent. Redirects are followed here, hop by hop, so that each
    // request line carries its path as typed; a loop ends after a bounded number of hops.
    std::string url = EscapeSpaces(address.substr(0, address.find('#')));
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const std::string target = RequestTarget(url);
        lib->easy_setopt(c, CURLOPT_URL, url.c_str());
        lib->easy_setopt(c, CURLOPT_REQUEST_TARGET, ownTarget ? target.c_str() : nullptr);
        body.clear();
        // Whatever the outcome, the body holds what arrived: empty when the failure came
        // before it, the bytes received so far when reading broke off.
        CURLcode code = lib->easy_perform(c);
        long status = 0;
        lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        result.status = static_cast<int>(status);
        long tunnel = 0;
        lib->easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &tunnel);
        if (tunnel >= 300)
            result.tunnelStatus = static_cast<int>(tunnel);
        if (code != CURLE_OK) {
            result.error = code == CURLE_ABORTED_BY_CALLBACK ? "interrupted" : lib->easy_strerror(code);
            return result;
        }
        char* next = nullptr;
        lib->easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
        bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || !next || !HasHttpScheme(next))
            return result;
        url = EscapeSpaces(std::string(next).substr(0, std::string(next).find('#')));
    }
    body.clear();
    result.error = "too many redirects";
    return result;
}

}  // namespace platform
