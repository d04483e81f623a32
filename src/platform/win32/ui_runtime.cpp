// The main window of the Win32 runtime: built from its WindowLayout table at the display scale
// of its monitor, its window procedure (a thin dispatcher to the On... functions below), the
// message loop with the dialog keys, and the operations on the controls.
//
// Threads: everything here runs on the UI thread. Control changes asked for on another
// thread go through a queue that the UI thread drains in the order of the calls; they are
// posted, never sent, so a thread that waits in a message box cannot deadlock the window.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "platform/ui_runtime.h"
#include "platform/win32/display_scale.h"
#include "platform/win32/runtime_state.h"
#include "platform/win32/text_convert.h"

namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"QzlnMainWindow";
constexpr int kChildIdBase = 1000;  // child ids stay clear of IDOK and IDCANCEL
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kRunQueued = WM_APP + 1;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE, Windows 10 1703 and later
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;

// The window and what the runtime keeps beside its controls. UI thread only.
struct MainWindow {
    const WindowLayout* layout = nullptr;
    HWND hwnd = nullptr;
    std::map<int, HWND> controls;  // by ControlLayout id
    std::map<int, const ControlLayout*> controlsById;
    int timerControl = -1;
    int timerPeriod = 0;
    HWND lastFocus = nullptr;
    HBRUSH whiteBrush = nullptr;
    win32::ScaledLook look;  // the font and icons of the window's current DPI
} window;

std::atomic<int> progressStored{0};
std::atomic<bool> windowAlive{false};

// Work for the UI thread, in the order of the calls; cleared when the window goes.
std::mutex queueMutex;
std::deque<std::function<void()>> queue;
HWND liveWindow = nullptr;  // guarded by queueMutex

const ControlLayout* LayoutOfChild(HWND child) {
    auto it = window.controlsById.find(::GetDlgCtrlID(child) - kChildIdBase);
    return it == window.controlsById.end() ? nullptr : it->second;
}

HWND ControlWindow(int control) {
    auto it = window.controls.find(control);
    return it == window.controls.end() ? nullptr : it->second;
}

// Runs the change now on the UI thread, or queues it for the UI thread.
void OnUi(std::function<void()> work) {
    if (win32::OnUiThread()) {
        if (window.hwnd)
            work();
        return;
    }
    PostToUi(std::move(work));
}

void RunQueued() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(queueMutex);
            if (queue.empty() || !liveWindow)
                return;
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
    }
}

void FocusControl(HWND control) {
    if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        ::SendMessageW(control, EM_SETSEL, 0, -1);
    ::SetFocus(control);
}

HWND FirstTabStop() {
    return ::GetNextDlgTabItem(window.hwnd, nullptr, FALSE);
}

// ---- the display scale ----

// The outer size of the window at dpi: the layout's client area scaled, in the frame of that DPI.
Size OuterSizeAt(int dpi) {
    return ScaledOuterSize(*window.layout, dpi, win32::FrameForDpi(kWindowStyle, kWindowExStyle, kLayoutDpi),
                           win32::FrameForDpi(kWindowStyle, kWindowExStyle, dpi));
}

// The status bar docks itself to the bottom on WM_SIZE, at the height its font gives it.
void DockStatusBar() {
    for (const auto& [id, control] : window.controlsById)
        if (control->kind == ControlKind::StatusBar)
            if (HWND bar = ControlWindow(id))
                ::SendMessageW(bar, WM_SIZE, 0, 0);
}

void SetStatusParts(HWND bar, int dpi) {
    const std::array<int, 4> edges = ScaledStatusEdges(*window.layout, dpi);
    ::SendMessageW(bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void SetIcons(const win32::ScaledLook& look) {
    ::SendMessageW(window.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(look.BigIcon()));
    ::SendMessageW(window.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look.SmallIcon()));
}

// ---- window procedure: one small function per message ----

void OnCommand(HWND, int id, HWND, UINT code) {
    if (code != BN_CLICKED)
        return;
    auto it = window.controlsById.find(id - kChildIdBase);
    if (it != window.controlsById.end() && it->second->kind == ControlKind::PushButton && it->second->onClick)
        it->second->onClick();
}

void OnTimer(HWND, UINT id) {
    if (id != kTimerId)
        return;
    auto it = window.controlsById.find(window.timerControl);
    if (it != window.controlsById.end() && it->second->onClick)
        it->second->onClick();
}

HBRUSH OnCtlColor(HWND hwnd, HDC dc, HWND child, int type) {
    const ControlLayout* c = LayoutOfChild(child);
    if (c && c->kind == ControlKind::Edit) {
        // Read-only edit boxes ask with WM_CTLCOLORSTATIC; they stay white all the same.
        if (c->hasTextColor)
            ::SetTextColor(dc, RGB(c->textColor.r, c->textColor.g, c->textColor.b));
        ::SetBkColor(dc, kWhite);
        return window.whiteBrush;
    }
    if (c && c->kind == ControlKind::Label) {
        if (c->hasTextColor)
            ::SetTextColor(dc, RGB(c->textColor.r, c->textColor.g, c->textColor.b));
        ::SetBkMode(dc, TRANSPARENT);  // the window's background shows through
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return reinterpret_cast<HBRUSH>(::DefWindowProcW(hwnd, type == CTLCOLOR_EDIT ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)));
}

void OnSize(HWND, UINT, int, int) {
    DockStatusBar();
}

// The focus goes back to the control that had it when the window is activated again.
void OnActivate(HWND hwnd, UINT state, HWND, BOOL minimised) {
    if (state == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(hwnd, focus))
            window.lastFocus = focus;
    } else if (!minimised) {
        HWND target = window.lastFocus && ::IsWindow(window.lastFocus) ? window.lastFocus : FirstTabStop();
        if (target)
            ::SetFocus(target);
    }
}

void OnSetFocus(HWND, HWND) {
    HWND target = window.lastFocus && ::IsWindow(window.lastFocus) ? window.lastFocus : FirstTabStop();
    if (target)
        ::SetFocus(target);
}

// The window moved to a monitor of another scale, or the scale changed: every control, the
// font, the status-bar parts and the icons at the new DPI, in the rectangle Windows suggests.
void OnDpiChanged(HWND hwnd, int dpi, const RECT& suggested) {
    win32::ScaledLook look(dpi);
    ::SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(look.Font()), FALSE);
    for (const auto& [id, child] : window.controls) {
        const ControlLayout& c = *window.controlsById[id];
        const Box box = ScaledBox(c, dpi);
        ::SetWindowPos(child, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(look.Font()), TRUE);
        if (c.kind == ControlKind::StatusBar)
            SetStatusParts(child, dpi);
    }
    DockStatusBar();
    SetIcons(look);
    window.look = std::move(look);  // the old font and icons go now that nothing uses them
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Asked before a change of scale: the size that OnDpiChanged will get suggested, so that the
// client area is the layout's at the new DPI, not the old outer size stretched.
bool OnGetDpiScaledSize(int dpi, SIZE* size) {
    if (!window.layout)
        return false;
    const Size outer = OuterSizeAt(dpi);
    size->cx = outer.width;
    size->cy = outer.height;
    return true;
}

void OnDestroy(HWND hwnd) {
    windowAlive = false;
    ::KillTimer(hwnd, kTimerId);
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(queueMutex);
        liveWindow = nullptr;
        dropped.swap(queue);
    }
    window.hwnd = nullptr;
    window.controls.clear();
    window.lastFocus = nullptr;
    ::PostQuitMessage(0);
}

// The controls are gone by now: their font and the window's icons can go too.
void OnNcDestroy(HWND) {
    window.look = win32::ScaledLook();
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        HANDLE_MSG(hwnd, WM_COMMAND, OnCommand);
        HANDLE_MSG(hwnd, WM_TIMER, OnTimer);
        HANDLE_MSG(hwnd, WM_CTLCOLOREDIT, OnCtlColor);
        HANDLE_MSG(hwnd, WM_CTLCOLORSTATIC, OnCtlColor);
        HANDLE_MSG(hwnd, WM_SIZE, OnSize);
        HANDLE_MSG(hwnd, WM_ACTIVATE, OnActivate);
        HANDLE_MSG(hwnd, WM_SETFOCUS, OnSetFocus);
        HANDLE_MSG(hwnd, WM_DESTROY, OnDestroy);
        HANDLE_MSG(hwnd, WM_NCDESTROY, OnNcDestroy);
        case WM_DPICHANGED:
            OnDpiChanged(hwnd, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case kGetDpiScaledSize:
            return OnGetDpiScaledSize(LOWORD(wParam), reinterpret_cast<SIZE*>(lParam));
        case kRunQueued:
            RunQueued();
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// ---- building the window from its table ----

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
    window.controlsById[c.id] = &c;
    if (c.kind == ControlKind::Timer)
        window.timerControl = c.id;
    const ClassAndStyle cs = StyleOf(c);
    if (!cs.className)
        return true;
    const Box box = ScaledBox(c, dpi);
    HWND hwnd = ::CreateWindowExW(
        cs.exStyle, cs.className, win32::Widen(c.text ? c.text : "").c_str(), cs.style, box.left, box.top, box.width,
        box.height, window.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildIdBase + c.id)), instance, nullptr);
    if (!hwnd)
        return false;
    window.controls[c.id] = hwnd;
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

void LoadWindow(const WindowLayout& layout) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance))
        FatalError(win32::Texts().windowNotCreated);
    if (!window.whiteBrush)
        window.whiteBrush = ::CreateSolidBrush(kWhite);

    // Centred on the primary screen (not its work area), each division truncated.
    auto centred = [](Size outer) {
        return POINT{(::GetSystemMetrics(SM_CXSCREEN) - outer.width) / 2,
                     (::GetSystemMetrics(SM_CYSCREEN) - outer.height) / 2};
    };
    const POINT at96 = centred({layout.outerWidth, layout.outerHeight});
    HWND hwnd =
        ::CreateWindowExW(kWindowExStyle, kWindowClass, win32::Widen(layout.caption).c_str(), kWindowStyle, at96.x,
                          at96.y, layout.outerWidth, layout.outerHeight, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        FatalError(win32::Texts().windowNotCreated);
    window.layout = &layout;
    window.hwnd = hwnd;
    progressStored = 0;
    window.timerPeriod = 0;

    // The scale of the monitor the window appears on; the layout's sizes are for 96 DPI.
    const int dpi = win32::WindowDpi(hwnd);
    window.look = win32::ScaledLook(dpi);
    if (dpi != kLayoutDpi) {
        const Size outer = OuterSizeAt(dpi);
        const POINT at = centred(outer);
        ::SetWindowPos(hwnd, nullptr, at.x, at.y, outer.width, outer.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    HFONT font = window.look.Font();
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const ControlLayout& c : layout.controls)
        if (!CreateControl(c, instance, dpi, font)) {
            ::DestroyWindow(hwnd);
            FatalError(win32::Texts().windowNotCreated);
        }
    SetIcons(window.look);
    {
        std::lock_guard lock(queueMutex);
        liveWindow = hwnd;
    }
    windowAlive = true;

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

namespace {

// The dialog keys for a window that is not a dialog: Esc closes it from any control, Tab
// and Shift+Tab move the focus, Enter does nothing (no control is a default button).
bool HandleDialogKey(const MSG& msg) {
    HWND hwnd = window.hwnd;
    if (!hwnd || msg.message != WM_KEYDOWN)
        return false;
    if (msg.hwnd != hwnd && !::IsChild(hwnd, msg.hwnd))
        return false;
    switch (msg.wParam) {
        case VK_ESCAPE:
            ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return true;
        case VK_TAB: {
            HWND focus = ::GetFocus();
            HWND from = focus && ::IsChild(hwnd, focus) ? focus : nullptr;
            HWND next = ::GetNextDlgTabItem(hwnd, from, ::GetKeyState(VK_SHIFT) < 0);
            if (next)
                FocusControl(next);
            return true;
        }
        case VK_RETURN:
            return true;
        default:
            return false;
    }
}

}  // namespace

void RunMessageLoop() {
    if (!window.hwnd)
        return;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (HandleDialogKey(msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void PostToUi(std::function<void()> work) {
    std::lock_guard lock(queueMutex);
    if (!liveWindow)
        return;  // the window has gone: nothing left to update
    queue.push_back(std::move(work));
    ::PostMessageW(liveWindow, kRunQueued, 0, 0);
}

std::string GetControlText(int control) {
    HWND hwnd = ControlWindow(control);
    if (!hwnd)
        return {};
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return win32::Narrow(text);
}

void SetControlText(int control, const std::string& text) {
    OnUi([control, text] {
        if (HWND hwnd = ControlWindow(control))
            ::SetWindowTextW(hwnd, win32::Widen(text).c_str());
    });
}

void StatusBarSetText(int control, int part, const std::string& text) {
    OnUi([control, part, text] {
        HWND hwnd = ControlWindow(control);
        if (!hwnd || part < 0 || part >= static_cast<int>(::SendMessageW(hwnd, SB_GETPARTS, 0, 0)))
            return;
        ::SendMessageW(hwnd, SB_SETTEXTW, static_cast<WPARAM>(part),  // style 0: the ordinary sunken part
                       reinterpret_cast<LPARAM>(win32::Widen(text).c_str()));
    });
}

void SetProgressPos(int control, int pos) {
    OnUi([control, pos] {
        progressStored = std::clamp(pos, 0, 32767);
        if (HWND hwnd = ControlWindow(control))
            ::SendMessageW(hwnd, PBM_SETPOS, std::clamp(pos, 0, 100), 0);
    });
}

int GetProgressPos(int) {
    return progressStored.load();
}

bool WindowAlive() {
    return windowAlive.load();
}

void SetTimerPeriod(int, int periodMs) {
    OnUi([periodMs] {
        const int period = std::max(0, periodMs);
        if (period == window.timerPeriod || !window.hwnd)
            return;
        ::KillTimer(window.hwnd, kTimerId);
        window.timerPeriod = period;
        if (period > 0)
            ::SetTimer(window.hwnd, kTimerId, static_cast<UINT>(period), nullptr);
    });
}

}  // namespace platform
