// The operations on the main window's controls, and the queue that brings them to the UI thread.
//
// Threads: a change asked for on the UI thread applies at once; one asked for on another
// thread is queued and the UI thread drains the queue in the order of the calls. Changes are
// posted, never sent, so a thread that waits in a message box cannot deadlock the window.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/ui_runtime.h"
#include "platform/win32/main_window.h"
#include "platform/win32/runtime_state.h"
#include "platform/win32/text_convert.h"

namespace platform {
namespace {

using win32::ControlWindow;
using win32::mainWindow;

std::atomic<int> progressStored{0};
std::atomic<bool> windowAlive{false};

// Work for the UI thread, in the order of the calls; cleared when the window goes.
std::mutex queueMutex;
std::deque<std::function<void()>> queue;
HWND liveWindow = nullptr;  // guarded by queueMutex

// Runs the change now on the UI thread, or queues it for the UI thread.
void OnUi(std::function<void()> work) {
    if (win32::OnUiThread()) {
        if (mainWindow.hwnd)
            work();
        return;
    }
    PostToUi(std::move(work));
}

}  // namespace

namespace win32 {

void OpenControlQueue(HWND hwnd) {
    progressStored = 0;
    {
        std::lock_guard lock(queueMutex);
        liveWindow = hwnd;
    }
    windowAlive = true;
}

void CloseControlQueue() {
    windowAlive = false;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(queueMutex);
        liveWindow = nullptr;
        dropped.swap(queue);
    }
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

}  // namespace win32

void PostToUi(std::function<void()> work) {
    std::lock_guard lock(queueMutex);
    if (!liveWindow)
        return;  // the window has gone: nothing left to update
    queue.push_back(std::move(work));
    ::PostMessageW(liveWindow, win32::kRunQueued, 0, 0);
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
        if (period == mainWindow.timerPeriod || !mainWindow.hwnd)
            return;
        ::KillTimer(mainWindow.hwnd, win32::kTimerId);
        mainWindow.timerPeriod = period;
        if (period > 0)
            ::SetTimer(mainWindow.hwnd, win32::kTimerId, static_cast<UINT>(period), nullptr);
    });
}

}  // namespace platform
