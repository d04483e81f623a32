/*
 * Windows counterpart of the child-process runner. RunProgram makes inheritable handles to files
 * for stdout and stderr, hands them to CreateProcessW through STARTF_USESTDHANDLES, and waits for
 * the child. After the wait it closes the handles and reads the files. Widen and Narrow convert
 * between UTF-8 and UTF-16.
 */
#include "wine_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/wine_env.h"

namespace winetest {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::wstring Widen(const std::string& utf8) {
    // The first call only measures the result length; the second fills a buffer of exactly that
    // size.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string Narrow(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring ProgramPath() {
    return testsupport::EnvPath(L"QZLN_GET_EXE").wstring();
}

Output RunProgram(const std::wstring& arguments, const fs::path& scratch) {
    Output o;
    // Inheritable handles, together with bInheritHandles TRUE below, are what let the child write
    // to these files.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path outPath = scratch / "stdout", errPath = scratch / "stderr";
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const std::wstring program = ProgramPath();
    // The child receives this whole string as its command line, so the quoted program path stands
    // in as its own first argument.
    std::wstring line = L"\"" + program + L"\" " + arguments;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        // After 120 s the child is terminated, and its exit code then reads 99.
        if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 99);
        GetExitCodeProcess(pi.hProcess, &o.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        ADD_FAILURE() << "cannot start the program";
    }
    CloseHandle(out);
    CloseHandle(err);
    o.out = ReadFile(outPath);
    o.err = ReadFile(errPath);
    return o;
}

}  // namespace winetest
