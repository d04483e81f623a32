// The file name that an audio address gives, for both front ends.
#pragma once

#include <string>

// Every byte after the last "/" or "\" of the address (code page 936: the second byte of a
// double-byte character is never taken for one), the whole address without either. Empty
// when that name could address something other than a new file in the chosen folder:
// nothing, ".", "..", or a ":" (a drive, or a stream of an existing file).
std::string FileNameOf(const std::string& address);

// Whether the text (UTF-8 or code page 936) holds a control byte (below 0x20, or DEL): no
// byte of a multi-byte character of either is one, so a byte scan finds exactly those.
bool HoldsControl(const std::string& text);
