// One JSON object on one line, for --json.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

class JsonObject {
  public:
    // Any bytes: what is not UTF-8 becomes U+FFFD; quotes, backslashes, controls (C0, DEL,
    // C1) and bidirectional overrides escaped.
    JsonObject& Add(const std::string& key, const std::string& text);
    JsonObject& Add(const std::string& key, int64_t number);
    JsonObject& Add(const std::string& key, double number);
    JsonObject& AddFlag(const std::string& key, bool value);  // true or false
    // "{...}" without a line end.
    std::string Text() const { return "{" + body_ + "}"; }

  private:
    void Key(const std::string& key);
    std::string body_;
};

std::string JsonString(const std::string& bytes);

}  // namespace cli
