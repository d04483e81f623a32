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
