/*
 * Turns an engine Failure into one line of English for a download or a page. A single table gives
 * each failure its text and says whether a page shows that text or just "network error". Proxy
 * failures are not in the table; ProxyDetail words them from the failure, the proxy's kind and its
 * reply code, naming the proxy in full or briefly. AudioFailureReason and PageFailureReason check
 * special cases first and fall back to the table.
 */
#include "job/failure_reason.h"

#include "engine/socks5.h"

namespace job {
namespace {

using engine::Failure;

struct Reason {
    Failure failure;
    const char* text;
    // When false, PageDetail reports "network error" instead of this text.
    bool onPage;  // a page's failure says so too; the others are a "network error" there
};

// The proxy failures are worded by ProxyDetail, with the proxy named.
constexpr Reason kReasons[] = {
    {Failure::kNone, "incomplete", false},
    {Failure::kResolve, "name resolution failed", false},
    {Failure::kHostNotFound, "host not found", true},
    {Failure::kConnect, "cannot connect", false},
    {Failure::kSend, "sending failed", false},
    {Failure::kReceive, "receiving failed", false},
    {Failure::kTimedOut, "timed out", true},
    {Failure::kClosedEarly, "connection closed early", false},
    {Failure::kStopped, "interrupted", true},
    {Failure::kBadStatusLine, "not an HTTP answer", false},
    {Failure::kHttpStatus, "HTTP status", false},
    {Failure::kUnsupportedScheme, "the address's scheme is not supported", false},
    {Failure::kNoLength, "no length", false},
    {Failure::kBadLength, "the server's length is malformed, negative or beyond 2^63 - 1 bytes", false},
    {Failure::kTooLarge, "the file is longer than this program can hold", false},
    {Failure::kHeadTooLong, "answer head too long", false},
    {Failure::kRangeIgnored, "server ignored the range", false},
    {Failure::kBadContentRange, "wrong range in the answer", false},
    {Failure::kTransferCoded, "unsupported transfer coding", false},
    {Failure::kBadLocation, "bad redirect", false},
    {Failure::kTooManyRedirects, "too many redirects", true},
    {Failure::kPathTooLong, "address or path too long", false},
    {Failure::kFile, "cannot create or write the file", false},
    {Failure::kDiskFull, "the disk is full", false},
    {Failure::kAbandoned, "a file is in the way", false},
    {Failure::kChanged, "the file changed on the server during the download", false},
    {Failure::kTls, "TLS handshake failed", true},
    {Failure::kCertificate, "the server's certificate is not trusted", true},
};

// Linear search: a failure not in the table, such as any proxy failure, gives nullptr.
const Reason* Find(Failure f) {
    for (const Reason& r : kReasons)
        if (r.failure == f)
            return &r;
    return nullptr;
}

const char* Detail(Failure f) {
    const Reason* r = Find(f);
    // A failure missing from the table reads as "failed".
    return r ? r->text : "failed";
}

const char* PageDetail(Failure f) {
    const Reason* r = Find(f);
    return r && r->onPage ? r->text : "network error";
}

bool IsProxyFailure(Failure f) {
    return f == Failure::kProxyConnect || f == Failure::kProxyTarget || f == Failure::kProxyAuth ||
           f == Failure::kProxyRefused || f == Failure::kProxyProtocol;
}

// How much of the proxy a line names: the page's line has named it before.
enum class Naming {
    kFull,  // "the proxy socks5://host:1080 ... (SOCKS5 reply 2: not allowed by its rules)"
    kBare,  // "the proxy ... (SOCKS5 reply 2)"
};

// The proxy's code as the user can look it up: "HTTP 403" or "SOCKS5 reply 2, ...".
std::string ProxyCode(const engine::ProxyAddress& proxy, int code, Naming naming) {
    // A code of zero or below adds nothing to the line.
    if (code <= 0)
        return std::string();
    // An HTTP proxy's code is its status. Otherwise the code is a SOCKS5 reply number, and only
    // the full form adds its description.
    if (proxy.http())
        return " (HTTP " + std::to_string(code) + ")";
    const std::string reply = " (SOCKS5 reply " + std::to_string(code);
    return naming == Naming::kFull ? reply + ": " + engine::DescribeSocksReply(code).text + ")" : reply + ")";
}

std::string ProxyDetail(Failure f, const engine::ProxyAddress& proxy, int code, Naming naming) {
    const std::string name = naming == Naming::kFull ? "the proxy " + engine::ProxyForDisplay(proxy) : "the proxy";
    const std::string shown = ProxyCode(proxy, code, naming);
    switch (f) {
        case Failure::kProxyConnect:
            return "cannot connect to " + name;
        case Failure::kProxyTarget:
            return name + " could not reach the server" + shown;
        case Failure::kProxyAuth:
            // Whether a user was configured chooses between "refused" and "wants" credentials.
            return name + (proxy.user ? " refused the user name and password" : " wants a user name and password") +
                   shown;
        case Failure::kProxyRefused:
            return name + " refused the connection" + shown;
        // This covers kProxyProtocol and any other failure passed in.
        default:
            return name + (proxy.http() ? " did not answer as an HTTP proxy" : " did not answer as a SOCKS5 proxy");
    }
}

}  // namespace

std::string AudioFailureReason(const engine::TaskReport& report, const engine::ProxyAddress* proxy) {
    // These first cases read the same with or without a proxy, so they are checked before the
    // proxy wording.
    if (report.failure == Failure::kDiskFull)
        return "the disk is full";
    if (report.failure == Failure::kStopped)
        return "interrupted";
    if (report.failure == Failure::kHostNotFound)
        return "host not found: " + report.host;
    // An HTTP failure without a status falls through to the table's "HTTP status".
    if (report.failure == Failure::kHttpStatus && report.httpStatus > 0)
        return "audio download failed: HTTP " + std::to_string(report.httpStatus);
    if (proxy && IsProxyFailure(report.failure))
        return "audio download failed: " + ProxyDetail(report.failure, *proxy, report.httpStatus, Naming::kFull);
    // For failures where ShouldRetry holds, the proxy is named alongside the table's text.
    if (proxy && ShouldRetry(report.failure))
        return "audio download failed through the proxy " + engine::ProxyForDisplay(*proxy) + ": " +
               Detail(report.failure);
    return std::string("audio download failed: ") + Detail(report.failure);
}

std::string PageFailureReason(const PageFetched& page, const engine::ProxyAddress* proxy) {
    // The proxy is named here in full, so ProxyDetail below uses the bare form.
    const std::string through = proxy ? " through the proxy " + engine::ProxyForDisplay(*proxy) : std::string();
    if (proxy && IsProxyFailure(page.failure))
        return "page could not be fetched" + through + ": " +
               ProxyDetail(page.failure, *proxy, page.code, Naming::kBare);
    const bool broken = page.failure != Failure::kNone || !page.clientError.empty();
    // A 200 that came with a failure or a client error counts as not fetched, as does no status at
    // all. The client error wins over the failure's text.
    if (page.status == 0 || (page.status == 200 && broken)) {
        const std::string detail = !page.clientError.empty()        ? page.clientError
                                   : page.failure != Failure::kNone ? PageDetail(page.failure)
                                                                    : "no answer";
        return "page could not be fetched" + through + ": " + detail;
    }
    // Any other status is reported by its number alone.
    if (page.status != 200)
        return "page could not be fetched: HTTP " + std::to_string(page.status);
    return std::string();
}

}  // namespace job
