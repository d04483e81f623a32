// What the parts of the Win32 window runtime share about the main window: building it from
// its layout (ui_runtime.cpp), its window procedure and message loop (window_procedure.cpp),
// and the control operations with their queue to the UI thread (control_queue.cpp).
#pragma once

#include <windows.h>

#include <map>

#include "platform/ui_runtime.h"
#include "platform/win32/display_scale.h"

namespace platform::win32 {

constexpr int kChildIdBase = 1000;  // child ids stay clear of IDOK and IDCANCEL
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kRunQueued = WM_APP + 1;  // the UI thread drains the control queue
constexpr COLORREF kWhite = RGB(255, 255, 255);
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
    ScaledLook look;  // the font and icons of the window's current DPI
};
extern MainWindow mainWindow;

inline HWND ControlWindow(int control) {
    auto it = mainWindow.controls.find(control);
    return it == mainWindow.controls.end() ? nullptr : it->second;
}

// ---- the window at a display scale (ui_runtime.cpp) ----

// The outer size of the window at dpi: the layout's client area scaled, in the frame of that DPI.
Size OuterSizeAt(int dpi);
// The status bar docks itself to the bottom on WM_SIZE, at the height its font gives it.
void DockStatusBar();
void SetStatusParts(HWND bar, int dpi);
void SetIcons(const ScaledLook& look);

// ---- the window procedure (window_procedure.cpp) ----

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the control queue (control_queue.cpp) ----

// The window is up: control changes from other threads are queued to it from now on, and
// WindowAlive says true. The stored progress starts at 0.
void OpenControlQueue(HWND hwnd);
// The window is going: WindowAlive says false, and queued changes are dropped, as are later ones.
void CloseControlQueue();
// Runs the queued changes in the order of the calls. UI thread, on kRunQueued.
void RunQueued();

}  // namespace platform::win32
