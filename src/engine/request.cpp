#include "engine/request.h"

#include "engine/proxy_address.h"

namespace engine {

bool BuildRequest(const RequestInput& in, std::string* head) {
    std::string path = EscapePath(in.url.path);
    if (path.size() > kMaxRequestPath)
        return false;
    std::string range;
    if (in.rangeFrom)
        range = "Range: bytes=" + std::to_string(*in.rangeFrom) + "-" +
                (in.rangeTo ? std::to_string(*in.rangeTo) : std::string()) + "\r\n";
    // The range only of the same file, else the whole of the new one (RFC 9110 section 13.1.5).
    if (in.rangeFrom && !in.ifRange.empty())
        range += "If-Range: " + EscapeHeaderValue(in.ifRange) + "\r\n";
    // The address's own credentials, for the server alone (the proxy has its own line).
    const std::string auth =
        in.url.userinfo.empty() ? std::string() : "Authorization: " + BasicAuthorization(in.url.userinfo) + "\r\n";
    std::string h;
    h.reserve(512);
    if (in.viaProxy) {
        // A proxy gets the whole address; the Range line still goes with a block request,
        // or every block would come back whole.
        h += "GET " + in.url.text.substr(0, in.url.text.find("://") + 3) + in.url.hostPort + path + " HTTP/1.1\r\n";
        h += "Host: " + in.url.hostPort + "\r\n";
        h += auth;
        h += std::string("User-Agent: ") + kUserAgent + "\r\n";
        h += range;
        if (!in.proxyAuthorization.empty())
            h += "Proxy-Authorization: " + in.proxyAuthorization + "\r\n";
        h += "Proxy-Connection: Keep-Alive\r\n\r\n";
    } else {
        std::string referer = in.referer ? *in.referer : DefaultReferer(in.url.text);
        h += "GET " + path + " HTTP/1.1\r\n";
        h += "Host: " + in.url.hostPort + "\r\n";
        h += auth;
        h += "Accept: */*\r\n";
        h += "Referer: " + EscapeHeaderValue(referer) + "\r\n";
        h += std::string("User-Agent: ") + kUserAgent + "\r\n";
        h += range;
        h += "Pragma: no-cache\r\n";
        h += "Cache-Control: no-cache\r\n";
        h += in.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    }
    *head = std::move(h);
    return true;
}

}  // namespace engine
