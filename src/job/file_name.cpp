#include "job/file_name.h"

#include <algorithm>
#include <optional>

#include "text/text_ops.h"

std::string FileNameOf(const std::string& address) {
    const int length = TextLength(address);
    // After the last "/" or "\": a "\" in the name would lead out of the chosen folder.
    const int slash = std::max(FindTextReverse(address, "/", std::nullopt, false),
                               FindTextReverse(address, "\\", std::nullopt, false));
    std::string name = TextRight(address, length - slash);
    if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos)
        return {};
    return name;
}

bool HoldsControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}
