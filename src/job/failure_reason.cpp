#include "job/failure_reason.h"

namespace job {
namespace {

using engine::Failure;

const char* Detail(Failure f) {
    switch (f) {
        case Failure::kNone:
            return "incomplete";
        case Failure::kResolve:
            return "name resolution failed";
        case Failure::kHostNotFound:
            return "host not found";
        case Failure::kConnect:
            return "cannot connect";
        case Failure::kSend:
            return "sending failed";
        case Failure::kReceive:
            return "receiving failed";
        case Failure::kTimedOut:
            return "timed out";
        case Failure::kClosedEarly:
            return "connection closed early";
        case Failure::kStopped:
            return "interrupted";
        case Failure::kBadStatusLine:
            return "not an HTTP answer";
        case Failure::kHttpStatus:
            return "HTTP status";
        case Failure::kNoLength:
            return "no length";
        case Failure::kBadLength:
            return "bad length";
        case Failure::kHeadTooLong:
            return "answer head too long";
        case Failure::kRangeIgnored:
            return "server ignored the range";
        case Failure::kBadContentRange:
            return "wrong range in the answer";
        case Failure::kTransferCoded:
            return "unsupported transfer coding";
        case Failure::kBadLocation:
            return "bad redirect";
        case Failure::kTooManyRedirects:
            return "too many redirects";
        case Failure::kPathTooLong:
            return "address or path too long";
        case Failure::kFile:
            return "cannot create or write the file";
        case Failure::kDiskFull:
            return "the disk is full";
        case Failure::kAbandoned:
            return "a file is in the way";
        case Failure::kChanged:
            return "the file on the server changed";
        case Failure::kTls:
            return "TLS handshake failed";
        case Failure::kCertificate:
            return "the server's certificate is not trusted";
        case Failure::kProxyConnect:
        case Failure::kProxyTarget:
        case Failure::kProxyAuth:
        case Failure::kProxyRefused:
        case Failure::kProxyProtocol:
            break;  // ProxyDetail
    }
    return "failed";
}

const char* SocksReplyText(int reply) {
    switch (reply) {
        case 1:
            return "general failure";
        case 2:
            return "not allowed by its rules";
        case 3:
            return "network unreachable";
        case 4:
            return "host unreachable";
        case 5:
            return "connection refused";
        case 6:
            return "TTL expired";
        case 7:
            return "command not supported";
        case 8:
            return "address type not supported";
    }
    return "unknown reply";
}

// The proxy's code as the user can look it up: "HTTP 403" or "SOCKS5 reply 2, not allowed...".
std::string ProxyCode(const engine::ProxyAddress& proxy, int code) {
    if (code <= 0)
        return std::string();
    if (proxy.http())
        return " (HTTP " + std::to_string(code) + ")";
    return " (SOCKS5 reply " + std::to_string(code) + ": " + SocksReplyText(code) + ")";
}

std::string ProxyDetail(Failure f, const engine::ProxyAddress& proxy, int code) {
    const std::string name = "the proxy " + engine::ProxyForDisplay(proxy);
    switch (f) {
        case Failure::kProxyConnect:
            return "cannot connect to " + name;
        case Failure::kProxyTarget:
            return name + " could not reach the server" + ProxyCode(proxy, code);
        case Failure::kProxyAuth:
            return name + (proxy.user ? " refused the user name and password" : " wants a user name and password") +
                   ProxyCode(proxy, code);
        case Failure::kProxyRefused:
            return name + " refused the connection" + ProxyCode(proxy, code);
        default:
            return name + (proxy.http() ? " did not answer as an HTTP proxy" : " did not answer as a SOCKS5 proxy");
    }
}

bool IsProxyFailure(Failure f) {
    return f == Failure::kProxyConnect || f == Failure::kProxyTarget || f == Failure::kProxyAuth ||
           f == Failure::kProxyRefused || f == Failure::kProxyProtocol;
}

}  // namespace

std::string AudioFailureReason(const engine::TaskReport& report, const engine::ProxyAddress* proxy) {
    if (report.failure == Failure::kDiskFull)
        return "the disk is full";
    if (report.failure == Failure::kStopped)
        return "interrupted";
    if (report.failure == Failure::kHostNotFound)
        return "host not found: " + report.host;
    if (report.failure == Failure::kHttpStatus) {
        // Without a status the connection never asked: the address's scheme is not fetched.
        return report.httpStatus > 0 ? "audio download failed: HTTP " + std::to_string(report.httpStatus)
                                     : "audio download failed: the address's scheme is not supported";
    }
    if (proxy && IsProxyFailure(report.failure))
        return "audio download failed: " + ProxyDetail(report.failure, *proxy, report.httpStatus);
    if (proxy && ShouldRetry(report.failure))
        return "audio download failed through the proxy " + engine::ProxyForDisplay(*proxy) + ": " +
               Detail(report.failure);
    return std::string("audio download failed: ") + Detail(report.failure);
}

}  // namespace job
