// What the system tells about display scale, and the window's font and icons at one scale.
//
// The calls that give the scale per window or per monitor, and the metrics at a given DPI,
// came with Windows 8.1 and 10 and are missing from older systems (Wine has some of them), so
// they are bound at run time; where one is missing, the screen's system DPI stands in.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/window_layout.h"

namespace platform::win32 {

int SystemDpi();
// The DPI of the monitor the window is on (per-monitor aware), else the system DPI.
int WindowDpi(HWND window);
// GetSystemMetrics at dpi.
int MetricForDpi(int index, int dpi);
// The non-client width and height of a window of this style at dpi.
Size FrameForDpi(DWORD style, DWORD exStyle, int dpi);

struct FontFree {
    void operator()(HFONT font) const { ::DeleteObject(font); }
};
struct IconFree {
    void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontFree>;
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconFree>;

// The main window's font and its big and small icons at one DPI. The font is the system's
// default GUI font, which the system makes at its own DPI: at that DPI it serves as it is,
// at another one a copy of it with the height scaled is made and owned here. The icons come
// from the program's icon group at the sizes the system asks for at that DPI. UI thread.
class ScaledLook {
  public:
    ScaledLook() = default;
    explicit ScaledLook(int dpi);

    int Dpi() const { return dpi_; }
    HFONT Font() const { return ownFont_ ? ownFont_.get() : stockFont_; }
    HICON BigIcon() const { return bigIcon_.get(); }
    HICON SmallIcon() const { return smallIcon_.get(); }

  private:
    int dpi_ = kLayoutDpi;
    HFONT stockFont_ = nullptr;
    OwnedFont ownFont_;
    OwnedIcon bigIcon_, smallIcon_;
};

}  // namespace platform::win32
