// The CONNECT tunnel through an HTTP proxy (RFC 9110 section 9.3.6): the request that asks
// for it, and a push parser of the proxy's answer. Pure logic, safe on any input.
#pragma once

#include <cstddef>
#include <string>

#include "engine/response_head.h"

namespace engine {

// "CONNECT host:port HTTP/1.1" with its Host line, the Proxy-Authorization line when
// `authorization` is not empty, and the tool's User-Agent.
std::string BuildConnectRequest(const std::string& authority, const std::string& authorization);

// The proxy's answer to CONNECT, fed as it arrives. The tunnel is open after a 2xx
// answer's head; nothing may follow it before the client speaks (TLS does first).
class TunnelAnswer {
  public:
    enum class State {
        kReading,  // the head is not complete yet
        kOpen,     // a 2xx answer: the bytes from here on are the server's
        kRefused,  // any other status: status() says which
        kBroken,   // not an HTTP answer, or its head is too long
    };

    // Consumes bytes up to the end of the head; returns how many it took. Nothing more is
    // taken once the state is not kReading.
    size_t Feed(const char* data, size_t size);
    State state() const { return state_; }
    int status() const { return head_.status(); }

  private:
    ResponseHead head_;
    State state_ = State::kReading;
};

}  // namespace engine
