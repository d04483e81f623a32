// The description of a window and its controls, as data. The tool's main window is one
// table of these (ui/main_window_layout.cpp); the window runtime builds the real window from it.
// The table is in pixels of a 96-DPI screen; the Scaled... functions give it at another
// display scale, rounded as Windows' MulDiv rounds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

enum class ControlKind { PushButton, Edit, Label, ProgressBar, StatusBar, Timer, CommonDialog };
enum class HAlign { Left, Centre };

struct Rgb {
    uint8_t r, g, b;
};

using Handler = void (*)();

struct ControlLayout {
    int id;            // the tool addresses the control by this number
    const char* name;  // the layout's name, UTF-8, for diagnostics and automation
    ControlKind kind;
    int left, top, width, height;
    const char* text;  // code page 936 bytes
    Rgb textColor;
    bool hasTextColor;
    HAlign align;
    bool readOnly;    // edit boxes
    bool takesFocus;  // buttons and edit boxes
    Handler onClick;  // push buttons: clicked; timer: periodic event
};

struct WindowLayout {
    const char* caption;  // code page 936 bytes
    int outerWidth, outerHeight;
    int statusPartRightEdges[4];
    std::vector<ControlLayout> controls;  // in stacking order, the first on top
    Handler onCreated;
};

inline constexpr int kLayoutDpi = 96;

struct Box {
    int left, top, width, height;
    bool operator==(const Box&) const = default;
};
struct Size {
    int width, height;
    bool operator==(const Size&) const = default;
};

// value * dpi / 96, halves rounded away from zero, as MulDiv(value, dpi, 96) gives it.
int ScaleToDpi(int value, int dpi);

// The control's place and size at dpi, each of the four scaled on its own.
Box ScaledBox(const ControlLayout& control, int dpi);

// The right edges of the status-bar parts at dpi.
std::array<int, 4> ScaledStatusEdges(const WindowLayout& window, int dpi);

// The window's outer size at dpi: the client area that the outer size leaves at 96 DPI,
// scaled, plus the frame and title bar at dpi (frames are the non-client width and height,
// as the system measures them at that DPI). At 96 DPI this is the table's outer size.
Size ScaledOuterSize(const WindowLayout& window, int dpi, Size frameAt96, Size frameAtDpi);

}  // namespace platform
