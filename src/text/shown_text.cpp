/*
 * Copies bytes through, escaping each byte that does not decode as UTF-8 and each code point that
 * steers a terminal, so that none reaches the output raw.
 */
#include "text/shown_text.h"

#include <cstdio>

#include "text/utf8.h"

bool SteersTerminal(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string ShownText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8(bytes, i, &cp);
        char escaped[8];
        if (n == 0 || (n == 1 && SteersTerminal(cp))) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(bytes[i]));
            out += escaped;
            ++i;
        } else if (SteersTerminal(cp)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(cp));
            out += escaped;
            i += n;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}
