// The Windows program under Wine against the local test server: one play page whose track
// has a Chinese name and one direct address; its output read, the files by bytes.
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

}  // namespace
