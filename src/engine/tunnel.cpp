/*
 * Builds the CONNECT request head for an HTTP proxy and reads the proxy's answer by pushing its
 * bytes into a ResponseHead, whose outcome becomes the tunnel's state.
 */
#include "engine/tunnel.h"

#include "engine/request.h"

namespace engine {

std::string BuildConnectRequest(const std::string& authority, const std::string& authorization) {
    std::string h = "CONNECT " + authority + " HTTP/1.1\r\n";
    h += "Host: " + authority + "\r\n";
    if (!authorization.empty())
        h += "Proxy-Authorization: " + authorization + "\r\n";
    h += std::string("User-Agent: ") + kUserAgent + "\r\n\r\n";
    return h;
}

size_t TunnelAnswer::Feed(const char* data, size_t size) {
    if (state_ != State::kReading)
        return 0;
    size_t used = head_.Feed(data, size);
    switch (head_.state()) {
        case ResponseHead::State::kDone:
            // Only 200 to 299 opens the tunnel: 200 gives kOpen, while 407 or 502 gives kRefused.
            // Bytes past the head are not taken, so the caller keeps them for the server.
            state_ = head_.status() >= 200 && head_.status() < 300 ? State::kOpen : State::kRefused;
            break;
        case ResponseHead::State::kError:
            state_ = State::kBroken;
            break;
        default:
            break;
    }
    return used;
}

}  // namespace engine
