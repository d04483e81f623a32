// Numbers as they are written in addresses, headers and records: decimal digits and nothing
// else. Plain logic, shared by every layer above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Decimal digits only (no sign, no space), at most `maxDigits` of them, of a value up to `max`.
bool ParseDigits(std::string_view s, size_t maxDigits, int64_t max, int64_t* out);

// A port as written after a host: 1 to 65535 in at most five decimal digits, nothing else.
bool ParsePort(std::string_view s, int* port);

}  // namespace platform
