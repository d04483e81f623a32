#include "cli/json.h"

#include <cmath>
#include <cstdio>

#include "text/utf8.h"

namespace cli {

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    for (char c : ValidUtf8(bytes)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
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
