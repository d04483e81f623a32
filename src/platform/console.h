// The terminal program's console: texts in UTF-8 out, the live lines redrawn in place, and
// Ctrl+C. Natively the terminal takes UTF-8 and ANSI cursor controls; a Windows console
// gets wide texts through the console API (so Chinese shows whatever its code page), and
// a redirected stream gets the UTF-8 bytes.
#pragma once

#include <string>

#include "platform/waker.h"

namespace platform {

enum class Stream { kOut, kErr };

bool IsTerminal(Stream stream);
// Columns of the terminal behind the stream; 80 when it cannot tell.
int TerminalColumns(Stream stream);

// Writes UTF-8 text as it is; "\n" ends a line.
void WriteText(Stream stream, const std::string& utf8);

// On a terminal: moves to the start of the line `lines` lines up and clears from there to
// the end of the screen, so the live lines can be drawn again.
void ClearLinesAbove(Stream stream, int lines);

// Ctrl+C (SIGINT natively, the console's control handler on Windows) wakes the waker, which
// ends the program's waits at once, and leaves the ending to the program.
void CatchInterrupt(Waker* waker);

}  // namespace platform
