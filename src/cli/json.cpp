#include "cli/json.h"

#include <cmath>
#include <cstdio>

#include "text/shown_text.h"
#include "text/utf8.h"

namespace cli {

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8(bytes, i, &cp);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD: JSON holds text, not bytes
            ++i;
            continue;
        }
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (SteersTerminal(cp)) {
            // A reader that prints the value unescaped still gets nothing that steers its terminal.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
            out += escaped;
        } else {
            out.append(bytes, i, n);
        }
        i += n;
    }
    return out + "\"";
}

void JsonObject::Key(const std::string& key) {
    if (!body_.empty())
        body_ += ",";
    body_ += JsonString(key) + ":";
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& text) {
    Key(key);
    body_ += JsonString(text);
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, int64_t number) {
    Key(key);
    body_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::AddFlag(const std::string& key, bool value) {
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, double number) {
    Key(key);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::isfinite(number) ? number : 0.0);
    body_ += text;
    return *this;
}

}  // namespace cli
