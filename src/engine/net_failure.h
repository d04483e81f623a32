// A socket's status as the engine's failure kind.
#pragma once

#include "engine/failure.h"
#include "platform/tcp_socket.h"

namespace engine {

// `onFailure` names what broke when the socket says only that something did.
inline Failure FromNet(platform::NetStatus s, Failure onFailure) {
    switch (s) {
        case platform::NetStatus::kOk:
            return Failure::kNone;
        case platform::NetStatus::kHostNotFound:
            return Failure::kHostNotFound;
        case platform::NetStatus::kResolveFailed:
            return Failure::kResolve;
        case platform::NetStatus::kConnectFailed:
            return Failure::kConnect;
        case platform::NetStatus::kTimedOut:
            return Failure::kTimedOut;
        case platform::NetStatus::kClosed:
            return Failure::kClosedEarly;
        case platform::NetStatus::kStopped:
            return Failure::kStopped;
        case platform::NetStatus::kTlsFailed:
            return Failure::kTls;
        case platform::NetStatus::kCertificate:
            return Failure::kCertificate;
        case platform::NetStatus::kFailed:
            break;
    }
    return onFailure;
}

}  // namespace engine
