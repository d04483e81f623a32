// The main window of the Win32 runtime, built from its WindowLayout table at the display
// scale of its monitor. Its window procedure and message loop are in window_procedure.cpp,
// the operations on its controls in control_queue.cpp.
//
// Threads: everything here runs on the UI thread.
#include <windows.h>

#include <commctrl.h>

#include <array>

#include "platform/ui_runtime.h"
#include "platform/win32/display_scale.h"
#include "platform/win32/main_window.h"
#include "platform/win32/runtime_state.h"
#include "platform/win32/text_convert.h"

namespace platform {
namespace win32 {

constexpr wchar_t kWindowClass[] = L"QzlnMainWindow";

MainWindow mainWindow;

// ---- the window at a display scale ----

Size OuterSizeAt(int dpi) {
    return ScaledOuterSize(*mainWindow.layout, dpi, FrameForDpi(kWindowStyle, kWindowExStyle, kLayoutDpi),
                           FrameForDpi(kWindowStyle, kWindowExStyle, dpi));
}

void DockStatusBar() {
    for (const auto& [id, control] : mainWindow.controlsById)
        if (control->kind == ControlKind::StatusBar)
            if (HWND bar = ControlWindow(id))
                ::SendMessageW(bar, WM_SIZE, 0, 0);
}

void SetStatusParts(HWND bar, int dpi) {
    const std::array<int, 4> edges = ScaledStatusEdges(*mainWindow.layout, dpi);
    ::SendMessageW(bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void SetIcons(const ScaledLook& look) {
    ::SendMessageW(mainWindow.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(look.BigIcon()));
    ::SendMessageW(mainWindow.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look.SmallIcon()));
}

// ---- building the window from its table ----

namespace {

bool RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(::LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                               ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    wc.hIconSm = static_cast<HICON>(::LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

struct ClassAndStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

ClassAndStyle StyleOf(const ControlLayout& c) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
        case ControlKind::PushButton:
            return {L"BUTTON", child | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER, 0};
        case ControlKind::Edit:
            return {L"EDIT", child | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | (c.readOnly ? ES_READONLY : 0),
                    WS_EX_CLIENTEDGE};
        case ControlKind::Label:
            return {L"STATIC", child | SS_NOPREFIX | SS_CENTERIMAGE | (c.align == HAlign::Centre ? SS_CENTER : SS_LEFT),
                    0};
        case ControlKind::ProgressBar:
            return {PROGRESS_CLASSW, child | PBS_SMOOTH, WS_EX_STATICEDGE};
        case ControlKind::StatusBar:
            return {STATUSCLASSNAMEW, child, 0};  // no SBARS_SIZEGRIP: the window has a fixed size
        default:
            return {nullptr, 0, 0};  // the timer and the common dialog have no window
    }
}

bool CreateControl(const ControlLayout& c, HINSTANCE instance, int dpi, HFONT font) {
    mainWindow.controlsById[c.id] = &c;
    if (c.kind == ControlKind::Timer)
        mainWindow.timerControl = c.id;
    const ClassAndStyle cs = StyleOf(c);
    if (!cs.className)
        return true;
    const Box box = ScaledBox(c, dpi);
    HWND hwnd =
        ::CreateWindowExW(cs.exStyle, cs.className, Widen(c.text ? c.text : "").c_str(), cs.style, box.left, box.top,
                          box.width, box.height, mainWindow.hwnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildIdBase + c.id)), instance, nullptr);
    if (!hwnd)
        return false;
    mainWindow.controls[c.id] = hwnd;
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Each control goes below the ones before it: the table's first control is on top.
    ::SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (c.kind == ControlKind::ProgressBar) {
        ::SendMessageW(hwnd, PBM_SETRANGE32, 0, 100);
        ::SendMessageW(hwnd, PBM_SETPOS, 0, 0);
    } else if (c.kind == ControlKind::StatusBar) {
        SetStatusParts(hwnd, dpi);
        for (int part = 0; part < 4; ++part)
            ::SendMessageW(hwnd, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(L""));
    }
    return true;
}

}  // namespace
}  // namespace win32

void LoadWindow(const WindowLayout& layout) {
    using namespace win32;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance))
        FatalError(Texts().windowNotCreated);
    if (!mainWindow.whiteBrush)
        mainWindow.whiteBrush = ::CreateSolidBrush(kWhite);

    // Centred on the primary screen (not its work area), each division truncated.
    auto centred = [](Size outer) {
        return POINT{(::GetSystemMetrics(SM_CXSCREEN) - outer.width) / 2,
                     (::GetSystemMetrics(SM_CYSCREEN) - outer.height) / 2};
    };
    const POINT at96 = centred({layout.outerWidth, layout.outerHeight});
    HWND hwnd = ::CreateWindowExW(kWindowExStyle, kWindowClass, Widen(layout.caption).c_str(), kWindowStyle, at96.x,
                                  at96.y, layout.outerWidth, layout.outerHeight, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        FatalError(Texts().windowNotCreated);
    mainWindow.layout = &layout;
    mainWindow.hwnd = hwnd;
    mainWindow.timerPeriod = 0;

    // The scale of the monitor the window appears on; the layout's sizes are for 96 DPI.
    const int dpi = WindowDpi(hwnd);
    mainWindow.look = ScaledLook(dpi);
    if (dpi != kLayoutDpi) {
        const Size outer = OuterSizeAt(dpi);
        const POINT at = centred(outer);
        ::SetWindowPos(hwnd, nullptr, at.x, at.y, outer.width, outer.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    HFONT font = mainWindow.look.Font();
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const ControlLayout& c : layout.controls)
        if (!CreateControl(c, instance, dpi, font)) {
            ::DestroyWindow(hwnd);
            FatalError(Texts().windowNotCreated);
        }
    SetIcons(mainWindow.look);
    OpenControlQueue(hwnd);

    if (layout.onCreated)
        layout.onCreated();
    // The move and resize events, once each, before the window is shown.
    RECT client;
    ::GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    ::SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
    ::UpdateWindow(hwnd);
}

}  // namespace platform
