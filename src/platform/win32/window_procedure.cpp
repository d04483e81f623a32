// The main window's procedure, a thin dispatcher to one small On... function per message,
// and the message loop with the dialog keys. UI thread only.
#include <windows.h>

#include <windowsx.h>

#include "platform/ui_runtime.h"
#include "platform/win32/main_window.h"

namespace platform {
namespace win32 {
namespace {

constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE, Windows 10 1703 and later

const ControlLayout* LayoutOfChild(HWND child) {
    auto it = mainWindow.controlsById.find(::GetDlgCtrlID(child) - kChildIdBase);
    return it == mainWindow.controlsById.end() ? nullptr : it->second;
}

void FocusControl(HWND control) {
    if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        ::SendMessageW(control, EM_SETSEL, 0, -1);
    ::SetFocus(control);
}

HWND FirstTabStop() {
    return ::GetNextDlgTabItem(mainWindow.hwnd, nullptr, FALSE);
}

// ---- one small function per message ----

void OnCommand(HWND, int id, HWND, UINT code) {
    if (code != BN_CLICKED)
        return;
    auto it = mainWindow.controlsById.find(id - kChildIdBase);
    if (it != mainWindow.controlsById.end() && it->second->kind == ControlKind::PushButton && it->second->onClick)
        it->second->onClick();
}

void OnTimer(HWND, UINT id) {
    if (id != kTimerId)
        return;
    auto it = mainWindow.controlsById.find(mainWindow.timerControl);
    if (it != mainWindow.controlsById.end() && it->second->onClick)
        it->second->onClick();
}

HBRUSH OnCtlColor(HWND hwnd, HDC dc, HWND child, int type) {
    const ControlLayout* c = LayoutOfChild(child);
    if (c && c->kind == ControlKind::Edit) {
        // Read-only edit boxes ask with WM_CTLCOLORSTATIC; they stay white all the same.
        if (c->hasTextColor)
            ::SetTextColor(dc, RGB(c->textColor.r, c->textColor.g, c->textColor.b));
        ::SetBkColor(dc, kWhite);
        return mainWindow.whiteBrush;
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
            mainWindow.lastFocus = focus;
    } else if (!minimised) {
        HWND target = mainWindow.lastFocus && ::IsWindow(mainWindow.lastFocus) ? mainWindow.lastFocus : FirstTabStop();
        if (target)
            ::SetFocus(target);
    }
}

void OnSetFocus(HWND, HWND) {
    HWND target = mainWindow.lastFocus && ::IsWindow(mainWindow.lastFocus) ? mainWindow.lastFocus : FirstTabStop();
    if (target)
        ::SetFocus(target);
}

// The window moved to a monitor of another scale, or the scale changed: every control, the
// font, the status-bar parts and the icons at the new DPI, in the rectangle Windows suggests.
void OnDpiChanged(HWND hwnd, int dpi, const RECT& suggested) {
    ScaledLook look(dpi);
    ::SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(look.Font()), FALSE);
    for (const auto& [id, child] : mainWindow.controls) {
        const ControlLayout& c = *mainWindow.controlsById[id];
        const Box box = ScaledBox(c, dpi);
        ::SetWindowPos(child, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(look.Font()), TRUE);
        if (c.kind == ControlKind::StatusBar)
            SetStatusParts(child, dpi);
    }
    DockStatusBar();
    SetIcons(look);
    mainWindow.look = std::move(look);  // the old font and icons go now that nothing uses them
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Asked before a change of scale: the size that OnDpiChanged will get suggested, so that the
// client area is the layout's at the new DPI, not the old outer size stretched.
bool OnGetDpiScaledSize(int dpi, SIZE* size) {
    if (!mainWindow.layout)
        return false;
    const Size outer = OuterSizeAt(dpi);
    size->cx = outer.width;
    size->cy = outer.height;
    return true;
}

void OnDestroy(HWND hwnd) {
    CloseControlQueue();
    ::KillTimer(hwnd, kTimerId);
    mainWindow.hwnd = nullptr;
    mainWindow.controls.clear();
    mainWindow.lastFocus = nullptr;
    ::PostQuitMessage(0);
}

// The controls are gone by now: their font and the window's icons can go too.
void OnNcDestroy(HWND) {
    mainWindow.look = ScaledLook();
}

// The dialog keys for a window that is not a dialog: Esc closes it from any control, Tab
// and Shift+Tab move the focus, Enter does nothing (no control is a default button).
bool HandleDialogKey(const MSG& msg) {
    HWND hwnd = mainWindow.hwnd;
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

}  // namespace win32

void RunMessageLoop() {
    if (!win32::mainWindow.hwnd)
        return;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (win32::HandleDialogKey(msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace platform
