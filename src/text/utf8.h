// The terminal program speaks UTF-8 to its user and code page 936 to the core.
#pragma once

#include <cstddef>
#include <string>

std::string Utf8ToCp936(const std::string& utf8);
std::string Cp936ToUtf8(const std::string& cp936);

// The length of the UTF-8 sequence at byte `i` and its code point; 0 when no valid sequence
// starts there (a stray byte, an overlong form, a surrogate, a cut sequence).
size_t DecodeUtf8(const std::string& s, size_t i, char32_t* cp);

// Bytes that are not UTF-8 become U+FFFD, so that JSON and the terminal get valid text.
std::string ValidUtf8(const std::string& bytes);

// Columns that the text takes on a terminal (East Asian wide characters take two).
int DisplayWidth(const std::string& utf8);
// The text cut to at most `columns` columns, never inside a character.
std::string FitWidth(const std::string& utf8, int columns);

