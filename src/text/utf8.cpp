/*
 * Decodes UTF-8 one sequence at a time and builds three text tools on that decoder: replacing bad
 * bytes with U+FFFD, counting terminal columns, and cutting text to a column limit. Walk is the
 * loop shared by DisplayWidth and FitWidth. The two code-page conversions only hand the text to
 * the platform converter.
 */
#include "text/utf8.h"

#include "platform/code_page_api.h"

size_t DecodeUtf8(const std::string& s, size_t i, char32_t* cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    char32_t v;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    // Checked before any trail byte is read, so a sequence cut off by the end of the string reads
    // nothing past it.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        // Example E2 82 AC: v starts at 0x02, becomes 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        v = (v << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return n;
}

namespace {

bool Wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// How many bytes of the text fit into `columns`; *used is the columns they take.
size_t Walk(const std::string& utf8, int columns, int* used) {
    size_t i = 0;
    while (i < utf8.size()) {
        // An invalid byte counts as U+FFFD (one column) and advances one byte, as in ValidUtf8.
        char32_t cp = 0xFFFD;
        size_t n = DecodeUtf8(utf8, i, &cp);
        if (n == 0)
            n = 1;
        int w = cp < 0x20 ? 0 : Wide(cp) ? 2 : 1;
        // A character that does not fit stops the walk whole. With 3 columns and "a" followed by
        // two wide characters, used ends at 3 and the second wide character is left out.
        if (*used + w > columns)
            break;
        *used += w;
        i += n;
    }
    return i;
}

}  // namespace

std::string Utf8ToCp936(const std::string& utf8) {
    return platform::ConvertCodePage(utf8, 65001, 936);
}

std::string Cp936ToUtf8(const std::string& cp936) {
    return platform::ConvertCodePage(cp936, 936, 65001);
}

std::string ValidUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        size_t n = DecodeUtf8(bytes, i, &cp);
        if (n == 0) {
            // One replacement per bad byte, then the scan resumes at the next byte. So E2 82 at
            // the end becomes two replacements.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

int DisplayWidth(const std::string& utf8) {
    int used = 0;
    // A limit of 2^30 columns acts as none, so Walk runs through the whole text unless it is wider
    // than that.
    Walk(utf8, 1 << 30, &used);
    return used;
}

std::string FitWidth(const std::string& utf8, int columns) {
    int used = 0;
    // Walk's byte count always ends on a character boundary, so the substring never splits a
    // sequence.
    return utf8.substr(0, Walk(utf8, columns, &used));
}

