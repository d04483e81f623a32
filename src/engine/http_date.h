// HTTP-date (RFC 9110 section 5.6.7) as seconds since 1970-01-01 UTC: the preferred
// IMF-fixdate and the two obsolete forms that recipients must still accept. Pure logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" or
// "Sun Nov  6 08:49:37 1994"; nothing for anything else. `nowUnix` places a two-digit
// year: one that would be more than 50 years ahead is taken from the past century.
std::optional<int64_t> ParseHttpDate(std::string_view text, int64_t nowUnix);

// The IMF-fixdate of a time, for servers and tests.
std::string FormatHttpDate(int64_t unix);

}  // namespace engine
