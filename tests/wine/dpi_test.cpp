// The window at the display scale Wine runs at (QZLN_EXPECT_DPI, 96 when not set; ctest runs
// this at 96, 144 and 192 through at_dpi.sh). From outside, the real program: its client
// area, every control within a pixel of the layout scaled, the status-bar parts, the progress
// bar clear of the status bar, Esc ending it with 0. In this process, on the real window
// runtime with the program's layout and resources: each label's and button's text measured in
// the control's own font, the icons at the sizes of the DPI, and WM_DPICHANGED, which Wine
// never sends by itself (it runs every monitor at one scale).
//
// The test calls the DPI functions of Windows 10 directly; the program binds them at run time.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "automation.h"
#include "gui_fixture.h"
#include "platform/ui_runtime.h"
#include "platform/win32/text_convert.h"
#include "ui/controls.h"
#include "ui/main_window_layout.h"

namespace {

using namespace automation;

constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

int ExpectedDpi() {
    const char* dpi = std::getenv("QZLN_EXPECT_DPI");
    return dpi ? std::atoi(dpi) : 96;
}

// The frame (non-client width and height) at dpi.
SIZE Frame(int dpi) {
    RECT r{0, 0, 0, 0};
    ::AdjustWindowRectExForDpi(&r, kStyle, FALSE, 0, static_cast<UINT>(dpi));
    return {r.right - r.left, r.bottom - r.top};
}

// The client area of the 359 by 262 window at 96 DPI, scaled.
SIZE ExpectedClient(int dpi) {
    const SIZE frame = Frame(96);
    return {::MulDiv(359 - frame.cx, dpi, 96), ::MulDiv(262 - frame.cy, dpi, 96)};
}

RECT RectIn(HWND parent, HWND child) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Each edge of the control within a pixel of the layout's box at dpi.
void ExpectScaled(const RECT& got, int left, int top, int width, int height, int dpi) {
    EXPECT_NEAR(got.left, ::MulDiv(left, dpi, 96), 1);
    EXPECT_NEAR(got.top, ::MulDiv(top, dpi, 96), 1);
    EXPECT_NEAR(got.right - got.left, ::MulDiv(width, dpi, 96), 1);
    EXPECT_NEAR(got.bottom - got.top, ::MulDiv(height, dpi, 96), 1);
}

// The status bar docked at the bottom over the full width, its parts at the scaled edges, and
// the progress bar wholly above it.
void ExpectBottomAt(HWND window, HWND status, HWND progress, int dpi) {
    RECT client;
    ::GetClientRect(window, &client);
    const RECT bar = RectIn(window, status);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_LE(RectIn(window, progress).bottom, bar.top) << "the progress bar is fully visible";
    std::vector<int> edges;
    for (int e : {90, 180, 270, 354})
        edges.push_back(::MulDiv(e, dpi, 96));
    EXPECT_EQ(StatusPartEdges(status), edges);
}

struct Placed {
    const wchar_t* name;
    int left, top, width, height;
};

// Every control with a window, as the layout places it at 96 DPI.
const Placed kControls[] = {
    {L"按钮4", 240, 40, 112, 32},     {L"按钮3", 0, 153, 354, 32},  {L"进度条1", 0, 192, 354, 22},
    {L"透明标签3", 0, 126, 64, 24},   {L"按钮2", 312, 127, 41, 20}, {L"编辑框3", 64, 128, 248, 20},
    {L"透明标签2", -8, 104, 376, 20}, {L"透明标签1", 0, 0, 64, 40}, {L"编辑框2", 0, 80, 352, 24},
    {L"按钮1", 0, 40, 232, 32},       {L"编辑框1", 72, 8, 282, 24},
};

TEST_F(GuiTest, TheProgramLaysItsWindowOutAtTheDisplayScale) {
    const int dpi = ExpectedDpi();
    ASSERT_EQ(static_cast<int>(::GetDpiForSystem()), dpi) << "Wine runs at another scale";
    ASSERT_TRUE(Start(L""));
    EXPECT_EQ(static_cast<int>(::GetDpiForWindow(window_)), dpi);

    RECT outer, client;
    ::GetWindowRect(window_, &outer);
    ::GetClientRect(window_, &client);
    const SIZE want = ExpectedClient(dpi);
    EXPECT_EQ(client.right, want.cx);
    EXPECT_EQ(client.bottom, want.cy);
    if (dpi == 96) {
        EXPECT_EQ(outer.right - outer.left, 359);
        EXPECT_EQ(outer.bottom - outer.top, 262);
    }
    EXPECT_EQ(outer.left, (::GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2) << "centred";
    EXPECT_EQ(outer.top, (::GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);

    for (const Placed& c : kControls) {
        SCOPED_TRACE(Utf8(c.name));
        HWND control = automation::Control(window_, c.name);
        ASSERT_NE(control, nullptr);
        ExpectScaled(RectIn(window_, control), c.left, c.top, c.width, c.height, dpi);
    }
    ExpectBottomAt(window_, automation::Control(window_, L"状态条1"), automation::Control(window_, L"进度条1"), dpi);

    PostKey(automation::Control(window_, L"编辑框1"), VK_ESCAPE);
    const std::optional<DWORD> code = process_->WaitExit(10000);
    ASSERT_TRUE(code.has_value()) << "still running after Esc";
    EXPECT_EQ(*code, 0u);
    process_.reset();
}

// ---- in this process: the real runtime with the program's layout ----

HWND Child(HWND window, int id) {
    return ::GetDlgItem(window, kChildIdBase + id);
}

// Every label's and button's text, measured in the font the control draws with, fits the
// control: a label's box, a button's face inside its edges.
void ExpectTextsFit(HWND window, int dpi) {
    HDC dc = ::GetDC(window);
    for (const platform::ControlLayout& c : MainWindowLayout().controls) {
        if (c.kind != platform::ControlKind::Label && c.kind != platform::ControlKind::PushButton)
            continue;
        SCOPED_TRACE(c.name);
        HWND control = Child(window, c.id);
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = ::SelectObject(dc, font);
        const std::wstring text = platform::win32::Widen(c.text);
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        ::SelectObject(dc, old);
        RECT box;
        ::GetClientRect(control, &box);
        const int edges =
            c.kind == platform::ControlKind::PushButton ? 2 * ::GetSystemMetricsForDpi(SM_CXEDGE, dpi) : 0;
        EXPECT_LE(extent.cx + edges, box.right) << "text " << extent.cx << " wide";
        EXPECT_LE(extent.cy, box.bottom) << "text " << extent.cy << " high";
    }
    ::ReleaseDC(window, dc);
}

SIZE IconSize(HWND window, WPARAM which) {
    HICON icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, which, 0));
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return {0, 0};
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

void ExpectIconsAt(HWND window, int dpi) {
    const SIZE big = IconSize(window, ICON_BIG), small = IconSize(window, ICON_SMALL);
    EXPECT_EQ(big.cx, ::GetSystemMetricsForDpi(SM_CXICON, dpi));
    EXPECT_EQ(big.cy, ::GetSystemMetricsForDpi(SM_CYICON, dpi));
    EXPECT_EQ(small.cx, ::GetSystemMetricsForDpi(SM_CXSMICON, dpi));
    EXPECT_EQ(small.cy, ::GetSystemMetricsForDpi(SM_CYSMICON, dpi));
}

void ExpectLayoutAt(HWND window, int dpi) {
    for (const platform::ControlLayout& c : MainWindowLayout().controls) {
        HWND control = Child(window, c.id);
        if (!control || c.kind == platform::ControlKind::StatusBar)
            continue;
        SCOPED_TRACE(c.name);
        ExpectScaled(RectIn(window, control), c.left, c.top, c.width, c.height, dpi);
    }
    ExpectBottomAt(window, Child(window, 状态条1), Child(window, 进度条1), dpi);
    ExpectTextsFit(window, dpi);
    ExpectIconsAt(window, dpi);
}

LONG FontHeight(HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

TEST(DpiRuntimeTest, TextsFitAndAChangeOfScaleRedoesLayoutFontAndIcons) {
    const int dpi = ExpectedDpi();
    ASSERT_TRUE(platform::SetUpRuntime());
    platform::LoadWindow(MainWindowLayout());
    HWND window = ::FindWindowW(L"QzlnMainWindow", nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(static_cast<int>(::GetDpiForWindow(window)), dpi) << "per-monitor aware by the program's manifest";
    {
        SCOPED_TRACE("at the start");
        ExpectLayoutAt(window, dpi);
    }
    const LONG startHeight = FontHeight(Child(window, 按钮1));
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(Child(window, 按钮1), WM_GETFONT, 0, 0)),
              ::GetStockObject(DEFAULT_GUI_FONT))
        << "at the system's DPI the default GUI font itself";

    // As Windows does when the window moves to a monitor at half as much again: it asks for
    // the size, then suggests a rectangle of that size.
    const int next = dpi + 48;
    SIZE asked{0, 0};
    EXPECT_TRUE(::SendMessageW(window, 0x02E4 /* WM_GETDPISCALEDSIZE */, next, reinterpret_cast<LPARAM>(&asked)));
    const SIZE client = ExpectedClient(next), frame = Frame(next);
    EXPECT_EQ(asked.cx, client.cx + frame.cx);
    EXPECT_EQ(asked.cy, client.cy + frame.cy);
    RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(next, next), reinterpret_cast<LPARAM>(&suggested));
    {
        SCOPED_TRACE("after WM_DPICHANGED to " + std::to_string(next));
        RECT now;
        ::GetWindowRect(window, &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        EXPECT_EQ(now.right, suggested.right);
        EXPECT_EQ(now.bottom, suggested.bottom);
        ExpectLayoutAt(window, next);
        EXPECT_EQ(FontHeight(Child(window, 按钮1)), ::MulDiv(startHeight, next, dpi));
        EXPECT_EQ(FontHeight(Child(window, 编辑框1)), ::MulDiv(startHeight, next, dpi));
    }

    // And back: the layout of the start, in the default GUI font again.
    RECT back{0, 0, 0, 0};
    ::SendMessageW(window, 0x02E4, dpi, reinterpret_cast<LPARAM>(&asked));
    back.right = asked.cx;
    back.bottom = asked.cy;
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&back));
    {
        SCOPED_TRACE("back at " + std::to_string(dpi));
        ExpectLayoutAt(window, dpi);
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(Child(window, 按钮1), WM_GETFONT, 0, 0)),
                  ::GetStockObject(DEFAULT_GUI_FONT));
        if (dpi == 96) {
            RECT now;
            ::GetWindowRect(window, &now);
            EXPECT_EQ(now.right - now.left, 359);
            EXPECT_EQ(now.bottom - now.top, 262);
        }
    }

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    platform::RunMessageLoop();
    EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
