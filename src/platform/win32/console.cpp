/*
 * Console output, console width and Ctrl+C handling for a terminal program on Windows. WriteText
 * converts UTF-8 to UTF-16 for WriteConsoleW when the stream is a console, so the text shows
 * whatever the console's code page, and writes the raw bytes otherwise, as to a pipe or file.
 * CatchInterrupt installs OnControl, which wakes the given waker on Ctrl+C or Ctrl+Break instead
 * of ending the process.
 */
#include "platform/console.h"

#include <windows.h>

#include <string>

namespace platform {
namespace {

// Set by CatchInterrupt before the handler is registered, so OnControl finds it already in place.
Waker* interruptWaker = nullptr;

HANDLE Handle(Stream s) {
    return GetStdHandle(s == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

BOOL WINAPI OnControl(DWORD type) {
    // Close, logoff and shutdown events go on to the next handler.
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    if (interruptWaker)
        interruptWaker->Wake();
    return TRUE;  // the program ends on its own once it has cleaned up
}

}  // namespace

bool IsTerminal(Stream stream) {
    DWORD mode;
    return GetConsoleMode(Handle(stream), &mode) != 0;
}

int TerminalColumns(Stream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(Handle(stream), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    // 80 columns when the stream is no console, e.g. redirected to a file.
    return 80;
}

void WriteText(Stream stream, const std::string& utf8) {
    if (utf8.empty())
        return;
    HANDLE h = Handle(stream);
    DWORD mode;
    if (GetConsoleMode(h, &mode)) {
        // This first call only measures the UTF-16 length; when it is 0 the conversion failed and
        // nothing is written.
        int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        if (n <= 0)
            return;
        std::wstring w(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
        DWORD written = 0;
        WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
        return;
    }
    const char* p = utf8.data();
    DWORD left = static_cast<DWORD>(utf8.size());
    // WriteFile may take fewer bytes than asked, so it loops. A failure or a zero-byte write stops
    // it, which would otherwise spin forever.
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(h, p, left, &written, nullptr) || written == 0)
            return;
        p += written;
        left -= written;
    }
}

void ClearLinesAbove(Stream stream, int lines) {
    HANDLE h = Handle(stream);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(h, &info))
        return;
    COORD at{0, static_cast<SHORT>(info.dwCursorPosition.Y > lines ? info.dwCursorPosition.Y - lines : 0)};
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y - at.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(h, L' ', cells, at, &done);
    FillConsoleOutputAttribute(h, info.wAttributes, cells, at, &done);
    SetConsoleCursorPosition(h, at);
}

void CatchInterrupt(Waker* waker) {
    interruptWaker = waker;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace platform
