/*
 * Converts between code pages through UTF-16, measuring each step with a zero capacity before
 * filling a buffer of exactly that size.
 */
#include "platform/code_page_api.h"

namespace platform {

std::string ConvertCodePage(const std::string& text, unsigned from, unsigned to) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    int n = MultiByteToWideChar(from, 0, text.data(), length, nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(from, 0, text.data(), length, wide.data(), n);
    // Passing `n` rather than -1 keeps embedded zero bytes and adds no terminator.
    int m = WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (m <= 0)
        return {};
    std::string out(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(to, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}

}  // namespace platform
