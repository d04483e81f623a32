// The system's code-page conversions, with the contract of the Windows functions of the
// same name: a source length of -1 converts the terminator too; a capacity of 0 measures;
// the result is the count written (or needed), 0 on failure. Code page 0 is the system's
// ANSI code page; 65001 is UTF-8.
// Windows: kernel32's own functions, bound by name at the first call.
// Elsewhere: our own conversion with the same results for an ANSI code page of 936.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

int MultiByteToWideChar(unsigned codePage, uint32_t flags, const char* src, int srcLength, char16_t* dst,
                        int capacity);
int WideCharToMultiByte(unsigned codePage, uint32_t flags, const char16_t* src, int srcLength, char* dst,
                        int capacity, const char* defaultChar, bool* usedDefault);

// The whole of `text` (zero bytes included) from code page `from` to code page `to`, exactly,
// with the system's default character for what `to` lacks; empty when it cannot be read.
// Over the two functions above, on every system (code_page_convert.cpp).
std::string ConvertCodePage(const std::string& text, unsigned from, unsigned to);

}  // namespace platform
