#include "platform/window_layout.h"

#include <cstddef>
#include <cstdint>

namespace platform {

int ScaleToDpi(int value, int dpi) {
    const int64_t product = static_cast<int64_t>(value) * dpi;
    const int64_t half = kLayoutDpi / 2;
    // Integer division truncates toward zero; moving the product half a step away from zero
    // first rounds the halves outward, as MulDiv does for either sign.
    return static_cast<int>((product >= 0 ? product + half : product - half) / kLayoutDpi);
}

Box ScaledBox(const ControlLayout& c, int dpi) {
    return {ScaleToDpi(c.left, dpi), ScaleToDpi(c.top, dpi), ScaleToDpi(c.width, dpi), ScaleToDpi(c.height, dpi)};
}

std::array<int, 4> ScaledStatusEdges(const WindowLayout& window, int dpi) {
    std::array<int, 4> edges{};
    for (std::size_t i = 0; i < edges.size(); ++i)
        edges[i] = ScaleToDpi(window.statusPartRightEdges[i], dpi);
    return edges;
}

Size ScaledOuterSize(const WindowLayout& window, int dpi, Size frameAt96, Size frameAtDpi) {
    return {ScaleToDpi(window.outerWidth - frameAt96.width, dpi) + frameAtDpi.width,
            ScaleToDpi(window.outerHeight - frameAt96.height, dpi) + frameAtDpi.height};
}

}  // namespace platform
