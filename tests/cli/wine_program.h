// Runs the Windows qzln-get (QZLN_GET_EXE, a Unix path from ctest) from a test program
// under Wine, with its output in files, and the small conversions such tests need.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace winetest {

std::string ReadFile(const std::filesystem::path& path);
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& w);

// The program's path as Windows names it; empty when QZLN_GET_EXE is not set.
std::wstring ProgramPath();

struct Output {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};

// Runs the program with stdout and stderr in files under `scratch` (not a console).
Output RunProgram(const std::wstring& arguments, const std::filesystem::path& scratch);

}  // namespace winetest
