// Why a connection attempt ended, and whether that is worth another try.
#pragma once

namespace engine {

enum class Failure {
    kNone,
    // The network: worth another try after the pause.
    kResolve,
    kHostNotFound,  // the resolver's definite answer; retried unless the front end asks otherwise
    kConnect,
    kSend,
    kReceive,
    kTimedOut,
    kClosedEarly,  // the answer ended before the block did
    // The server or the task: no retry.
    kStopped,
    kBadStatusLine,
    kHttpStatus,         // a status other than 200, 206, 301 and 302
    kUnsupportedScheme,  // an address (or a redirect's target) that is not http nor https
    kNoLength,
    kBadLength,  // malformed, negative, beyond 2^63 - 1, or not the length known before
    kTooLarge,   // longer than the front end can hold (the window: 2^31 - 1 bytes)
    kHeadTooLong,
    kRangeIgnored,     // a block request answered with the whole file
    kBadContentRange,  // a 206 that does not start at the byte asked for
    kTransferCoded,    // a body in a transfer coding other than identity
    kBadLocation,
    kTooManyRedirects,
    kPathTooLong,
    kFile,       // the target file could not be created or written
    kDiskFull,   // ... because the disk is full
    kAbandoned,  // event 18 answered with anything but 0 and 2, or no free name
    kChanged,    // the server's file is another version than the one the task began on
    kAskAgain,   // not a failure: the answer is of no use, the next request will be (asked at once)

    // TLS, not retried either: the same server would answer the same way.
    kTls,          // no TLS 1.2 or later in common with the server, or a broken handshake
    kCertificate,  // the server's certificate is not trusted for its host

    // Through a proxy; the report names the proxy. Its status or SOCKS5 reply goes with it.
    kProxyConnect,   // the proxy cannot be reached: retried, as the network
    kProxyTarget,    // the proxy could not reach the server (502, 504, a SOCKS5 network reply): retried
    kProxyAuth,      // the proxy wants a user and password (407), or refused the ones given
    kProxyRefused,   // the proxy will not connect there (403, another status, a SOCKS5 rule)
    kProxyProtocol,  // the proxy's answer is not of its protocol
};

// Network failures are retried; what the server said or the task decided is final.
constexpr bool ShouldRetry(Failure f) {
    switch (f) {
        case Failure::kResolve:
        case Failure::kHostNotFound:
        case Failure::kConnect:
        case Failure::kSend:
        case Failure::kReceive:
        case Failure::kTimedOut:
        case Failure::kClosedEarly:
        case Failure::kProxyConnect:
        case Failure::kProxyTarget:
            return true;
        default:
            return false;
    }
}

}  // namespace engine
