// The Windows program under Wine against the local test server: one play page whose track
// has a Chinese name and one direct address, its output read, the files by bytes; and on a
// console of its own, the live line read from the screen and Ctrl+C.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/http_test_server.h"
#include "support/system_proxy_setting.h"
#include "support/wine_env.h"
#include "wine_program.h"

namespace {

namespace fs = std::filesystem;
using winetest::Narrow;
using winetest::Output;
using winetest::ProgramPath;
using winetest::ReadFile;
using winetest::RunProgram;
using winetest::Widen;

// The language the program speaks here: the user's display language, which Wine takes from
// the locale as the C library ranks it (LC_ALL, LC_MESSAGES, LANG).
bool Chinese() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    const bool chinese = locale.rfind("zh", 0) == 0;
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE, chinese) << locale;
    return chinese;
}

// The same text in both languages, as the program writes it.
std::string Say(const std::string& english, const std::string& chinese) {
    return Chinese() ? chinese : english;
}

// Every line of the console as one: a line longer than the screen goes on in the next row.
std::wstring Flat(std::wstring text) {
    text.erase(std::remove(text.begin(), text.end(), L'\n'), text.end());
    return text;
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
    // In the user's language, UTF-8 whatever the code page (完成 …，用时: done … in).
    EXPECT_NE(o.err.find(Say("done ", "\xE5\xAE\x8C\xE6\x88\x90 ") + folderUtf8 + chinese + ".mp3  195 KiB" +
                         Say(" in ", "\xEF\xBC\x8C\xE7\x94\xA8\xE6\x97\xB6 ")),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(Say("done ", "\xE5\xAE\x8C\xE6\x88\x90 ") + folderUtf8 + "direct.mp3  29.3 KiB"),
              std::string::npos)
        << o.err;
    // A list of two ends with its summary (汇总：完成 2 个).
    EXPECT_NE(o.err.find(Say("Summary: 2 complete, 0 skipped, 0 failed; ",
                             "\xE6\xB1\x87\xE6\x80\xBB\xEF\xBC\x9A\xE5\xAE\x8C\xE6\x88\x90 2 \xE4\xB8\xAA")),
              std::string::npos)
        << o.err;
    std::string folderJson;  // backslashes escaped
    for (char c : folderUtf8)
        folderJson += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(o.out.find("\"file\":\"" + folderJson + chinese + ".mp3\",\"bytes\":200000,"), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\"outcome\":\"complete\""), std::string::npos) << o.out;

    // -h and a usage error, redirected: UTF-8 bytes in the user's language (用法：, 没有给出).
    // Each run writes into a folder of its own: the files of the one before may still be
    // open for a moment (Wine's console host holds the handles it inherited).
    fs::create_directories(scratch / "help");
    fs::create_directories(scratch / "usage");
    Output help = RunProgram(L"-h", scratch / "help");
    EXPECT_EQ(help.out.rfind(Say("Usage: qzln-get [options] ADDRESS...\n",
                                 "\xE7\x94\xA8\xE6\xB3\x95\xEF\xBC\x9Aqzln-get [\xE9\x80\x89\xE9\xA1\xB9] "
                                 "\xE5\x9C\xB0\xE5\x9D\x80...\n"),
                             0),
              0u)
        << help.out;
    Output usage = RunProgram(L"", scratch / "usage");
    EXPECT_EQ(usage.exitCode, 2u);
    EXPECT_EQ(usage.err.rfind(Say("qzln-get: no address given\n",
                                  "qzln-get\xEF\xBC\x9A\xE6\xB2\xA1\xE6\x9C\x89\xE7\xBB\x99\xE5\x87\xBA"),
                              0),
              0u)
        << usage.err;
    fs::remove_all(folder, ignored);
    fs::remove_all(scratch, ignored);
}

// Without options or variables, the user's system proxy (tinyproxy on the host,
// QZLN_WINE_PROXY): the page and the audio both reach the site through it.
TEST(QzlnGetWindows, SystemProxyCarriesThePageAndTheAudio) {
    if (ProgramPath().empty())
        GTEST_SKIP() << "QZLN_GET_EXE not set";
    const fs::path proxyDir = testsupport::EnvPath(L"QZLN_WINE_PROXY");
    ASSERT_FALSE(proxyDir.empty()) << "ctest starts the proxy";
    std::string port;
    std::ifstream(proxyDir / "port") >> port;
    ASSERT_FALSE(port.empty());
    const std::wstring run = std::to_wstring(GetCurrentProcessId());
    const fs::path folder = L"C:\\users\\Public\\qzln-get proxy " + run;
    const fs::path scratch = L"C:\\users\\Public\\qzln-get proxy scratch " + run;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(scratch);

    testsupport::HttpTestServer server;
    server.Route("/play/3.html", testsupport::Respond(200, "<script>var l=[{u:s_str+\"routed.m4a\"}];</script>"));
    auto song = testsupport::MakeContent(300000, 24);
    server.Route("/mp3/routed.mp3", testsupport::ServeFile(song));
    Output o;
    {
        // Loopback is proxied too, so that the local site stands for a remote one.
        SystemProxySetting setting("127.0.0.1:" + port, "<-loopback>");
        o = RunProgram(L"-d \"" + folder.wstring() + L"\" --media-host " + Widen(server.HostPort()) + L" " +
                           Widen(server.BaseUrl() + "/play/3.html"),
                       scratch);
    }
    server.Stop();
    EXPECT_EQ(o.exitCode, 0u) << o.err;
    EXPECT_EQ(ReadFile(folder / L"routed.mp3"), *song);
    int pages = 0, audio = 0;
    for (const testsupport::Request& r : server.Requests()) {
        SCOPED_TRACE(r.raw);
        pages += r.target == "/play/3.html";
        audio += r.target == "/mp3/routed.mp3";
        EXPECT_NE(r.Header("Via").value_or("").find("tinyproxy"), std::string::npos);
    }
    EXPECT_EQ(pages, 1);
    EXPECT_GE(audio, 1);
    fs::remove_all(folder, ignored);
    fs::remove_all(scratch, ignored);
}

// A SOCKS5 proxy (microsocks on the host, QZLN_WINE_PROXY): WinINet cannot take it, so the
// page goes over the engine's own route like the audio; the proxy connects once for each.
TEST(QzlnGetWindows, Socks5ProxyCarriesThePageToo) {
    if (ProgramPath().empty())
        GTEST_SKIP() << "QZLN_GET_EXE not set";
    const fs::path proxyDir = testsupport::EnvPath(L"QZLN_WINE_PROXY");
    ASSERT_FALSE(proxyDir.empty()) << "ctest starts the proxies";
    std::string port;
    std::ifstream(proxyDir / "socks_port") >> port;
    ASSERT_FALSE(port.empty());
    const std::wstring run = std::to_wstring(GetCurrentProcessId());
    const fs::path folder = L"C:\\users\\Public\\qzln-get socks " + run;
    const fs::path scratch = L"C:\\users\\Public\\qzln-get socks scratch " + run;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(scratch);

    testsupport::HttpTestServer server;
    server.Route("/play/4.html", testsupport::Respond(200, "<script>var l=[{u:s_str+\"socks.m4a\"}];</script>"));
    auto song = testsupport::MakeContent(100000, 25);
    server.Route("/mp3/socks.mp3", testsupport::ServeFile(song));
    const fs::path log = proxyDir / "microsocks.log";
    const std::string before = ReadFile(log);
    Output o = RunProgram(L"-n 1 --proxy socks5://127.0.0.1:" + Widen(port) + L" -d \"" + folder.wstring() +
                              L"\" --media-host " + Widen(server.HostPort()) + L" " +
                              Widen(server.BaseUrl() + "/play/4.html"),
                          scratch);
    server.Stop();
    EXPECT_EQ(o.exitCode, 0u) << o.err;
    EXPECT_EQ(ReadFile(folder / L"socks.mp3"), *song);
    const std::string made = ReadFile(log).substr(before.size());
    const std::string line = "connected to " + server.HostPort();
    int connections = 0;
    for (size_t at = made.find(line); at != std::string::npos; at = made.find(line, at + 1))
        ++connections;
    EXPECT_EQ(connections, 2) << made;
    EXPECT_EQ(server.RequestCount(), 2u);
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
    // The live line is drawn once a second: wait for a full one (a loaded machine may take longer).
    std::wstring during;
    for (int i = 0; i < 100; ++i, Sleep(100)) {
        during = ConsoleText(console);
        if (during.find(L"/3.81 MiB ") != std::wstring::npos)
            break;
    }
    // Ctrl+C once bytes are in the file and their record is written: before the first byte
    // there is nothing to keep, and the run rightly leaves no .part.
    for (int i = 0; i < 200 && !fs::exists(part.wstring() + L".resume"); ++i)
        Sleep(50);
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
    // In the user's language whatever the console's code page: 剩余 (left), 失败 (fail), 已中断
    // (interrupted), 已保留 (kept).
    const bool chinese = Chinese();
    const std::wstring left = chinese ? L" \u5269\u4F59 " : L" left";
    EXPECT_NE(during.find(left), std::wstring::npos) << Narrow(during);
    EXPECT_EQ(exitCode, 130u) << Narrow(after);
    const std::wstring url = Widen(server.BaseUrl()) + L"/play/2.html";
    EXPECT_NE(Flat(after).find(chinese ? L"\u5931\u8D25 " + url + L"\uFF1A\u5DF2\u4E2D\u65AD\uFF08\u5DF2\u4FDD\u7559 "
                                       : L"fail " + url + L": interrupted  ("),
              std::wstring::npos)
        << Narrow(after);
    EXPECT_NE(Flat(after).find(chinese ? L".mp3.part\uFF0C" : L".mp3.part kept: run again to continue)"),
              std::wstring::npos);
    EXPECT_EQ(after.find(left), std::wstring::npos);  // the live line is gone
    EXPECT_FALSE(fs::exists(file));
    // Kept for the next run, with its record (written and renamed with the system's calls).
    EXPECT_TRUE(fs::exists(part));
    EXPECT_TRUE(fs::exists(folder / L"\u4E2D\u6587\u6B4C.mp3.part.resume"));
    fs::remove_all(folder, ignored);
}

}  // namespace
