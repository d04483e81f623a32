// The client's side of a SOCKS5 handshake (RFC 1928), with user and password (RFC 1929)
// when the proxy asks for them. A push parser: it is fed the proxy's bytes as they arrive
// and says what to send back. Pure logic, safe on any input (fuzzed directly).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/failure.h"

namespace engine {

struct Socks5Target {
    // Either a name for the proxy to resolve (socks5h), or the raw bytes of an address
    // resolved here: 4 for IPv4, 16 for IPv6.
    std::string name;
    std::string address;
    int port = 0;
};

class Socks5Handshake {
  public:
    enum class State {
        kChoosing,        // greeting sent; awaiting the proxy's choice of method (2 bytes)
        kAuthenticating,  // user and password sent; awaiting the verdict (2 bytes)
        kConnecting,      // CONNECT sent; awaiting the reply up to its address type (4 bytes)
        kBound,           // awaiting the rest of the reply: the bound address and port
        kOpen,            // the proxy connected: the bytes from here on are the server's
        kFailed,          // error() says why
    };
    enum class Error {
        kNone,
        kNotSocks5,     // an answer of another version or protocol
        kNoMethod,      // the proxy accepts none of the methods offered (it wants a password)
        kAuthRejected,  // the proxy refused the user and password
        kReply,         // the proxy could not or would not connect: reply() holds its code
    };

    // The user, when given, is offered besides no authentication.
    Socks5Handshake(Socks5Target target, std::optional<std::string> user, std::string password);

    // The greeting, the first bytes to send; empty when the target cannot be asked for
    // (a name of more than 255 bytes, or an address of neither size).
    std::string Start() const;
    // Consumes the proxy's bytes up to the end of the handshake and appends what to send
    // next to *send; returns how many bytes it took.
    size_t Feed(const char* data, size_t size, std::string* send);

    State state() const { return state_; }
    Error error() const { return error_; }
    int reply() const { return reply_; }

  private:
    void Step(std::string* send);
    void Fail(Error e) {
        state_ = State::kFailed;
        error_ = e;
    }

    Socks5Target target_;
    std::optional<std::string> user_;
    std::string password_;
    State state_ = State::kChoosing;
    Error error_ = Error::kNone;
    int reply_ = 0;
    std::string got_;  // bytes of the current step so far
    size_t need_ = 2;  // bytes the current step takes in all
};

// A SOCKS5 proxy's refusal (RFC 1928 section 6): how the engine takes it (a network reply
// is worth another try, a rule's is not) and its name for the user.
struct SocksReply {
    Failure failure;
    const char* text;
};
SocksReply DescribeSocksReply(int reply);

}  // namespace engine
