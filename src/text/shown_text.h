// Text from outside (a list line, an address, a page, a server's answer) on its way to the
// user's terminal: nothing in it may steer the terminal or reorder what the reader sees
// (CWE-150). Every printer of the terminal program passes such text through here.
#pragma once

#include <string>

// Control characters (C0, DEL, C1) and the bidirectional overrides and isolates
// (U+202A..U+202E, U+2066..U+2069): what a terminal acts on instead of showing.
bool SteersTerminal(char32_t cp);

// The bytes as printable UTF-8: a control byte or DEL as \xHH ("\x1B"), a C1 character or a
// bidirectional override as \uHHHH ("\u202E"), a byte that is not UTF-8 as \xHH ("\xFF").
// Tab and newline too: a field is one line. Printable UTF-8 (Chinese included) stays as it
// is, and so does a backslash: the text is for the eyes, not to be read back.
std::string ShownText(const std::string& bytes);
