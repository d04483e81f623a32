#include "engine/response_head.h"

#include <string_view>

#include "platform/ascii.h"
#include "platform/digits.h"

namespace engine {
namespace {

using platform::EqualNoCase;
using platform::TrimSpaces;

// Decimal digits only, up to `max`; false otherwise.
bool ParseNumber(std::string_view s, int64_t max, int64_t* out) {
    return platform::ParseDigits(s, 19, max, out);
}

// Lengths and offsets up to 2^63 - 1; a number beyond is not a length this side can hold.
constexpr int64_t kLongest = INT64_MAX;

// A field given on several lines is one list (RFC 9110 section 5.3).
void Join(std::string* field, const std::string& value) {
    if (!field->empty())
        *field += ", ";
    *field += value;
}

}  // namespace

size_t ResponseHead::Feed(const char* data, size_t size) {
    size_t used = 0;
    while (used < size && (state_ == State::kStatusLine || state_ == State::kHeaders)) {
        if (++total_ > kMaxResponseHead) {
            state_ = State::kError;
            error_ = Error::kTooLong;
            return used;
        }
        char c = data[used++];
        if (c != '\n') {
            line_ += c;
            continue;
        }
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        Line(line_);
        line_.clear();
    }
    return used;
}

void ResponseHead::Line(const std::string& line) {
    if (state_ == State::kStatusLine) {
        // The status is the number after the protocol name: "HTTP/1.1 206 Partial Content".
        size_t sp = line.find(' ');
        int64_t status = 0;
        std::string_view rest = sp == std::string::npos ? std::string_view() : std::string_view(line).substr(sp + 1);
        rest = TrimSpaces(rest);
        std::string_view code = rest.substr(0, rest.find(' '));
        if (line.compare(0, 5, "HTTP/") != 0 || code.size() != 3 || !ParseNumber(code, 999, &status)) {
            state_ = State::kError;
            error_ = Error::kBadStatusLine;
            return;
        }
        status_ = static_cast<int>(status);
        // HTTP/1.1 and later minor versions persist by default; so would a later major one.
        http11_ = line.compare(0, 8, "HTTP/1.0") != 0 && line.compare(0, 8, "HTTP/0.9") != 0;
        state_ = State::kHeaders;
        return;
    }
    if (line.empty()) {
        state_ = State::kDone;
        return;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;  // not a header line; ignored
    Header(line.substr(0, colon), std::string(TrimSpaces(std::string_view(line).substr(colon + 1))));
}

void ResponseHead::Header(const std::string& name, const std::string& value) {
    if (EqualNoCase(name, "Content-Length")) {
        int64_t n = 0;
        if (!ParseNumber(value, kLongest, &n) || (lengthState_ == Length::kValid && length_ != n) ||
            lengthState_ == Length::kMalformed) {
            lengthState_ = Length::kMalformed;
        } else {
            lengthState_ = Length::kValid;
            length_ = static_cast<int64_t>(n);
        }
    } else if (EqualNoCase(name, "Connection")) {
        // A list of options: "close", "keep-alive", or header names.
        std::string_view rest = value;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view option = TrimSpaces(rest.substr(0, comma));
            connectionClose_ = connectionClose_ || EqualNoCase(option, "close");
            connectionKeepAlive_ = connectionKeepAlive_ || EqualNoCase(option, "keep-alive");
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    } else if (EqualNoCase(name, "Location")) {
        location_ = value;
    } else if (EqualNoCase(name, "ETag")) {
        etag_ = value;
    } else if (EqualNoCase(name, "Last-Modified")) {
        lastModified_ = value;
    } else if (EqualNoCase(name, "Date")) {
        date_ = value;
    } else if (EqualNoCase(name, "Repr-Digest")) {
        Join(&reprDigest_, value);
    } else if (EqualNoCase(name, "Digest")) {
        Join(&digest_, value);
    } else if (EqualNoCase(name, "Content-MD5")) {
        Join(&contentMd5_, value);
    } else if (EqualNoCase(name, "Retry-After")) {
        retryAfter_ = value;
    } else if (EqualNoCase(name, "Transfer-Encoding")) {
        if (!EqualNoCase(value, "identity"))
            transferCoded_ = true;
    } else if (EqualNoCase(name, "Content-Range")) {
        hasContentRange_ = true;
        contentRangeValid_ = false;
        std::string_view v = value;
        if (v.size() < 6 || !EqualNoCase(v.substr(0, 6), "bytes "))
            return;
        v = TrimSpaces(v.substr(6));
        size_t dash = v.find('-');
        size_t slash = v.find('/');
        if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
            return;
        int64_t first = 0, last = 0, total = -1;
        if (!ParseNumber(v.substr(0, dash), kLongest, &first) ||
            !ParseNumber(v.substr(dash + 1, slash - dash - 1), kLongest, &last) || last < first)
            return;
        std::string_view t = v.substr(slash + 1);
        if (t != "*" && !ParseNumber(t, kLongest, &total))
            return;
        rangeFirst_ = first;
        rangeLast_ = last;
        rangeTotal_ = total;
        contentRangeValid_ = true;
    }
}

std::optional<StatedDigest> ResponseHead::statedDigest() const {
    // Repr-Digest and Digest are of the whole file, whatever range the answer carries.
    if (auto d = FromReprDigest(reprDigest_))
        return d;
    if (auto d = FromDigest(digest_))
        return d;
    // Content-MD5 is of the answer's body (RFC 1864): the file only when that is all of it.
    const bool whole =
        status_ == 200 || (hasContentRange_ && contentRangeValid_ && rangeFirst_ == 0 && rangeTotal_ == rangeLast_ + 1);
    return whole ? FromContentMd5(contentMd5_) : std::nullopt;
}

}  // namespace engine
