// The Windows program under Wine against the local test server: one play page whose track
// has a Chinese name and one direct address, its output read, the files by bytes; and on a
// console of its own, the live line read from the screen and Ctrl+C.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/http_test_server.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::wstring Widen(const std::string& utf8) {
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

// The program path comes from ctest as a Unix path.
std::wstring ProgramPath() {
    const char* exe = std::getenv("QZLN_GET_EXE");
    if (!exe)
        return L"";
    std::wstring unix = Widen(exe);
    wchar_t* (*toDos)(const char*) = nullptr;
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        toDos = reinterpret_cast<wchar_t* (*)(const char*)>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (!toDos || unix.empty() || unix[0] != L'/')
        return unix;
    wchar_t* dos = toDos(exe);
    std::wstring out = dos ? dos : unix;
    HeapFree(GetProcessHeap(), 0, dos);
    return out;
}

struct Output {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};

// Runs the program with stdout and stderr in files (not a console).
Output RunProgram(const std::wstring& arguments, const fs::path& scratch) {
    Output o;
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
    std::wstring line = L"\"" + program + L"\" " + arguments;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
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

TEST(QzlnGetWindows, PageAndDirectAddress) {
    if (ProgramPath().empty())
        GTEST_SKIP() << "QZLN_GET_EXE not set";
    // Folders of this run's own: the two ctest entries of this program may follow closely.
    const std::wstring run = std::to_wstring(GetCurrentProcessId());
    const fs::path folder = L"C:\\users\\Public\\qzln-get test " + run;
    const fs::path scratch = L"C:\\users\\Public\\qzln-get scratch " + run;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(scratch);

    testsupport::HttpTestServer server;
    // The track 中文歌: UTF-8 in the page, code page 936 in the request the engine sends.
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C";
    server.Route("/play/1.html",
                 testsupport::Respond(200, "<script>var l=[{u:s_str+\"" + chinese + ".m4a\"}];</script>"));
    auto song = testsupport::MakeContent(200000, 21);
    auto direct = testsupport::MakeContent(30000, 22);
    server.Route("/mp3/\xD6\xD0\xCE\xC4\xB8\xE8.mp3", testsupport::ServeFile(song));
    server.Route("/files/direct.mp3", testsupport::ServeFile(direct));

    const std::wstring page = Widen(server.BaseUrl() + "/play/1.html");
    const std::wstring directUrl = Widen(server.BaseUrl() + "/files/direct.mp3");
    Output o = RunProgram(L"--json -d \"" + folder.wstring() + L"\" --media-host " + Widen(server.HostPort()) + L" " +
                              page + L" " + directUrl,
                          scratch);
    server.Stop();
    EXPECT_EQ(o.exitCode, 0u) << o.err;
    EXPECT_EQ(ReadFile(folder / L"\u4E2D\u6587\u6B4C.mp3"), *song);
    EXPECT_EQ(ReadFile(folder / L"direct.mp3"), *direct);
    EXPECT_FALSE(fs::exists(folder / L"\u4E2D\u6587\u6B4C.mp3.part"));

    // Redirected output is UTF-8, the Chinese name whole.
    const std::string folderUtf8 = "C:\\users\\Public\\qzln-get test " + std::to_string(GetCurrentProcessId()) + "\\";
    EXPECT_NE(o.err.find("done " + folderUtf8 + chinese + ".mp3  195 KiB in "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("done " + folderUtf8 + "direct.mp3  29.3 KiB in "), std::string::npos) << o.err;
    std::string folderJson;  // backslashes escaped
    for (char c : folderUtf8)
        folderJson += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(o.out.find("\"file\":\"" + folderJson + chinese + ".mp3\",\"bytes\":200000,"), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\"outcome\":\"complete\""), std::string::npos) << o.out;
    fs::remove_all(folder, ignored);
    fs::remove_all(scratch, ignored);
}

// The console's text, line by line. A wide character may fill two cells; a run of the same
// character is read as one, so the names compare.
std::wstring ConsoleText(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info))
        return L"";
    std::wstring text;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &got);
        row.resize(got);
        for (wchar_t c : row)
            if (c < 0x80 || text.empty() || text.back() != c)
                text += c;
        text += L"\n";
    }
    return text;
}

TEST(QzlnGetWindows, ConsoleLiveLineAndCtrlC) {
    if (ProgramPath().empty())
        GTEST_SKIP() << "QZLN_GET_EXE not set";
    const fs::path folder = L"C:\\users\\Public\\qzln-get console " + std::to_wstring(GetCurrentProcessId());
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    testsupport::HttpTestServer server;
    server.Route(
        "/play/2.html",
        testsupport::Respond(200, "<script>var l=[{u:s_str+\"\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C.m4a\"}];</script>"));
    testsupport::FileOptions slow;
    slow.bytesPerSecond = 64 * 1024;
    server.Route("/mp3/\xD6\xD0\xCE\xC4\xB8\xE8.mp3",
                 testsupport::ServeFile(testsupport::MakeContent(4000000, 23), slow));

    // A console of our own, shared with the program.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    std::wstring line = L"\"" + ProgramPath() + L"\" -d \"" + folder.wstring() + L"\" --media-host " +
                        Widen(server.HostPort()) + L" " + Widen(server.BaseUrl()) + L"/play/2.html";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Ctrl+C is for the program alone (set only now: a child would inherit it).
    SetConsoleCtrlHandler(nullptr, TRUE);

    const fs::path file = folder / L"\u4E2D\u6587\u6B4C.mp3";
    const fs::path part = folder / L"\u4E2D\u6587\u6B4C.mp3.part";
    for (int i = 0; i < 200 && !fs::exists(part); ++i)
        Sleep(50);
    EXPECT_TRUE(fs::exists(part));
    Sleep(800);  // a few redraws
    const std::wstring during = ConsoleText(console);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    DWORD exitCode = 0xFFFFFFFF;
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const std::wstring after = ConsoleText(console);
    CloseHandle(console);
    FreeConsole();
    server.Stop();

    // The live line: the Chinese name whatever the code page, the bar, the amounts.
    const size_t name = during.find(L"\u4E2D\u6587\u6B4C.mp3 ");  // the file's name leads its line
    EXPECT_TRUE(name != std::wstring::npos && (name == 0 || during[name - 1] == L'\n')) << Narrow(during);
    EXPECT_NE(during.find(L"/3.81 MiB "), std::wstring::npos);
    EXPECT_NE(during.find(L" left"), std::wstring::npos);
    EXPECT_EQ(exitCode, 130u) << Narrow(after);
    EXPECT_NE(after.find(L"fail " + Widen(server.BaseUrl()) + L"/play/2.html: interrupted  ("), std::wstring::npos);
    EXPECT_NE(after.find(L".mp3.part kept: run again to continue)"), std::wstring::npos);
    EXPECT_EQ(after.find(L" left"), std::wstring::npos);  // the live line is gone
    EXPECT_FALSE(fs::exists(file));
    // Kept for the next run, with its record (written and renamed with the system's calls).
    EXPECT_TRUE(fs::exists(part));
    EXPECT_TRUE(fs::exists(folder / L"\u4E2D\u6587\u6B4C.mp3.part.resume"));
    fs::remove_all(folder, ignored);
}

}  // namespace
