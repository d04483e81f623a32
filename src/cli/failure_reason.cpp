/*
 * Turns an engine task report into one line for the user. Detail gives a short phrase for each
 * engine failure. AudioFailureReason handles a few failures on their own: a full disk and an
 * interruption without a prefix, a missing host with the host's name, and an HTTP failure with its
 * status. Every other failure gets "audio download failed: " and its phrase.
 */
#include "cli/failure_reason.h"

namespace cli {
namespace {

using engine::Failure;

// The return after the switch covers values outside the enumerators listed.
const char* Detail(Failure f) {
    switch (f) {
        case Failure::kNone:
            // A report that records no failure is described as incomplete.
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
    }
    return "failed";
}

}  // namespace

std::string AudioFailureReason(const engine::TaskReport& report) {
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
    // A time-out, for example, gives "audio download failed: timed out".
    return std::string("audio download failed: ") + Detail(report.failure);
}

}  // namespace cli
