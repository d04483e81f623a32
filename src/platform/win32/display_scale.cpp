/*
 * Finds the DPI of the system and of a window, and the system metrics, frame size, font and icons
 * for a given DPI. It uses the per-DPI functions of newer Windows where they exist and otherwise
 * scales the system-DPI values with MulDiv. Each optional function is looked up once, on first
 * use, into a function-local static through Bind, which loads its library if the process lacks it.
 * ScaledLook gathers the GUI font and the program's big and small icons for one DPI.
 */
#include "platform/win32/display_scale.h"

namespace platform::win32 {
namespace {

// A function of a system library, or nullptr where this system lacks it.
template <class Function>
Function Bind(const wchar_t* library, const char* name) {
    HMODULE module = ::GetModuleHandleW(library);
    if (!module)
        module = ::LoadLibraryW(library);  // shcore is not loaded by itself; it stays for the run
    if (!module)
        return nullptr;
    // Through a function pointer of no type: FARPROC and the real signature do not match.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

using GetDpiForSystemFn = UINT(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI of GetDpiForMonitor

}  // namespace

int SystemDpi() {
    static const auto getDpiForSystem = Bind<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem");
    if (getDpiForSystem)
        return static_cast<int>(getDpiForSystem());
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    // When GetDC or the device caps fail, kLayoutDpi stands in.
    return dpi > 0 ? dpi : kLayoutDpi;
}

int WindowDpi(HWND window) {
    static const auto getDpiForWindow = Bind<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    static const auto getDpiForMonitor = Bind<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    if (getDpiForWindow) {
        // A zero answer, e.g. for an invalid window, falls through to the system DPI.
        if (const UINT dpi = getDpiForWindow(window))
            return static_cast<int>(dpi);
    } else if (getDpiForMonitor) {
        UINT x = 0, y = 0;
        // Uses the horizontal effective DPI of the nearest monitor, only where GetDpiForWindow is
        // missing.
        if (SUCCEEDED(getDpiForMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y)) &&
            x > 0)
            return static_cast<int>(x);
    }
    return SystemDpi();
}

int MetricForDpi(int index, int dpi) {
    static const auto getSystemMetricsForDpi = Bind<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi)
        return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
    // e.g. a 32-pixel metric at a system DPI of 96 becomes MulDiv(32, 144, 96) = 48 at 144 DPI.
    return ::MulDiv(::GetSystemMetrics(index), dpi, SystemDpi());
}

Size FrameForDpi(DWORD style, DWORD exStyle, int dpi) {
    static const auto adjustForDpi = Bind<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    RECT r{0, 0, 0, 0};
    if (adjustForDpi) {
        adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi));
        // r starts as an empty rectangle, so the adjusted width and height are the frame alone,
        // with no client area.
        return {r.right - r.left, r.bottom - r.top};
    }
    // Older systems measure the frame at their own DPI only.
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
    const int system = SystemDpi();
    return {::MulDiv(r.right - r.left, dpi, system), ::MulDiv(r.bottom - r.top, dpi, system)};
}

ScaledLook::ScaledLook(int dpi) : dpi_(dpi) {
    stockFont_ = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    const int system = SystemDpi();
    LOGFONTW font;
    // Only a DPI other than the system's needs a font of its own; otherwise ownFont_ stays empty
    // and the stock font serves. MulDiv keeps the sign of a negative lfHeight, so a
    // character-height font stays one.
    if (dpi != system && ::GetObjectW(stockFont_, sizeof font, &font) == sizeof font) {
        font.lfHeight = ::MulDiv(font.lfHeight, dpi, system);
        font.lfWidth = ::MulDiv(font.lfWidth, dpi, system);
        ownFont_.reset(::CreateFontIndirectW(&font));
    }
    HINSTANCE program = ::GetModuleHandleW(nullptr);
    auto load = [&](int cxIndex, int cyIndex) {
        // Asks for the icon resource at this DPI's icon size; the result may be null when the
        // image cannot be loaded.
        return OwnedIcon(
            static_cast<HICON>(::LoadImageW(program, L"DEFAULT_ICON", IMAGE_ICON, MetricForDpi(cxIndex, dpi),
                                            MetricForDpi(cyIndex, dpi), LR_DEFAULTCOLOR)));
    };
    bigIcon_ = load(SM_CXICON, SM_CYICON);
    smallIcon_ = load(SM_CXSMICON, SM_CYSMICON);
}

}  // namespace platform::win32
