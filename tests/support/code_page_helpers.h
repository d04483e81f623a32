// Small helpers of the tests of the code page conversions, natively and under Wine.
#pragma once

#include <string>

#include "platform/code_page_api.h"

namespace testsupport {

// "D6 D0": the bytes in hexadecimal, for messages that show what differs.
inline std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// UTF-16 code units as the byte string the conversions take and give.
inline std::string Wide(std::u16string units) {
    return std::string(reinterpret_cast<const char*>(units.data()), 2 * units.size());
}

// The ANSI-dependent cases need the ANSI code page to be 936 (under Wine: LC_ALL=zh_CN.UTF-8).
inline bool AnsiIs936() {
    char16_t out[2] = {};
    return platform::MultiByteToWideChar(0, 0, "\xD6\xD0", 2, out, 2) == 1 && out[0] == 0x4E2D;
}

}  // namespace testsupport
