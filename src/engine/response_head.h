// Push parser of an answer's head (status line and header lines, RFC 9112 section 2-5),
// fed the bytes as they arrive in pieces of any size. It says where the head ends, so
// the rest of the piece is body. Pure logic, safe on any input (fuzzed directly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/content_digest.h"

namespace engine {

// A head longer than this fails the connection.
constexpr size_t kMaxResponseHead = 4097;

class ResponseHead {
  public:
    enum class State {
        kStatusLine,  // reading the first line
        kHeaders,     // reading header lines up to the empty one
        kDone,        // the head is complete; what follows is body
        kError,       // too long or no status on the first line
    };
    enum class Error { kNone, kTooLong, kBadStatusLine };
    enum class Length { kAbsent, kValid, kMalformed };  // malformed: not digits, beyond 2^63 - 1, or conflicting

    // Consumes bytes up to the end of the head; returns how many it took. Once the state
    // is kDone or kError it takes nothing more.
    size_t Feed(const char* data, size_t size);

    State state() const { return state_; }
    Error error() const { return error_; }
    int status() const { return status_; }
    Length lengthState() const { return lengthState_; }
    int64_t length() const { return length_; }  // valid only with Length::kValid
    const std::optional<std::string>& location() const { return location_; }
    // "Content-Range: bytes first-last/total"; total is -1 for "*".
    bool hasContentRange() const { return hasContentRange_; }
    bool contentRangeValid() const { return contentRangeValid_; }
    int64_t rangeFirst() const { return rangeFirst_; }
    int64_t rangeLast() const { return rangeLast_; }
    int64_t rangeTotal() const { return rangeTotal_; }
    // A Transfer-Encoding other than identity: the body is not the file's bytes as they are.
    bool transferCoded() const { return transferCoded_; }
    // The validators of the answer's file (ETag, Last-Modified); empty when absent.
    const std::string& etag() const { return etag_; }
    const std::string& lastModified() const { return lastModified_; }
    // When the server sent the answer (its Date), as sent; empty when absent.
    const std::string& date() const { return date_; }
    // How long a 503, 429 or other temporary answer asks the client to wait, as sent.
    const std::optional<std::string>& retryAfter() const { return retryAfter_; }
    // The digest of the whole file that the answer states, the strongest of a kind this
    // program checks: Repr-Digest, else Digest, else the Content-MD5 of an answer whose body
    // is the whole file. Nothing when it states none that can be checked.
    std::optional<StatedDigest> statedDigest() const;
    // Whether the server keeps the connection open after this answer (RFC 9112 section 9.3):
    // HTTP/1.1 unless "Connection: close", HTTP/1.0 only with "Connection: keep-alive".
    bool keepsConnection() const { return !connectionClose_ && (http11_ || connectionKeepAlive_); }

  private:
    void Line(const std::string& line);
    void Header(const std::string& name, const std::string& value);

    State state_ = State::kStatusLine;
    Error error_ = Error::kNone;
    size_t total_ = 0;
    std::string line_;
    int status_ = 0;
    Length lengthState_ = Length::kAbsent;
    int64_t length_ = 0;
    std::optional<std::string> location_;
    bool hasContentRange_ = false;
    bool contentRangeValid_ = false;
    int64_t rangeFirst_ = 0, rangeLast_ = 0, rangeTotal_ = -1;
    bool transferCoded_ = false;
    std::string etag_, lastModified_, date_;
    std::optional<std::string> retryAfter_;
    std::string reprDigest_, digest_, contentMd5_;  // the field lines of each, joined with ", "
    bool http11_ = false;
    bool connectionClose_ = false;
    bool connectionKeepAlive_ = false;
};

}  // namespace engine
