// The fixture of the GUI tests: starts the real program with a command line, finds its
// window, and closes or kills it afterwards. The program is the one the build made
// (QZLN_EXE, a Unix path under Wine); the shell's "open" is recorded in QZLN_BROWSER_LOG.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "automation.h"
#include "support/wine_env.h"

class GuiTest : public ::testing::Test {
  protected:
    static constexpr const wchar_t* kCaption = L"青梧QZLN网高品质音乐下载";

    void TearDown() override { Close(); }

    // The program under test: QZLN_EXE, or what the fixture's user names instead.
    std::wstring ProgramPath() const {
        const std::string name = programVariable_;
        return testsupport::EnvPath(std::wstring(name.begin(), name.end()).c_str()).wstring();
    }

    // A copy of the program in a folder of the temp folder: one whose name holds a space, or
    // one without, for an unquoted path (the build's own may hold spaces too).
    std::wstring ProgramCopy(bool spacedFolder) const {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const std::wstring dir = std::wstring(temp) + (spacedFolder ? L"qzln gui test" : L"qzln-gui-test");
        ::CreateDirectoryW(dir.c_str(), nullptr);
        const std::wstring program = ProgramPath();
        const std::wstring copy = dir + program.substr(program.find_last_of(L'\\'));
        ::CopyFileW(program.c_str(), copy.c_str(), FALSE);
        return copy;
    }

    // Starts the program: its path (quoted when asked, from a folder with a space in its
    // name), a space, then the arguments as given.
    bool Start(const std::wstring& arguments, bool quotedPathWithSpace = true, int timeoutMs = 20000) {
        Close();
        const std::wstring program = ProgramCopy(quotedPathWithSpace);
        std::wstring line = quotedPathWithSpace ? L"\"" + program + L"\"" : program;
        if (!arguments.empty())
            line += L" " + arguments;
        process_ = automation::Process::Start(program, line);
        if (!process_) {
            ADD_FAILURE() << "cannot start " << automation::Utf8(program);
            return false;
        }
        window_ = automation::WaitForWindow(kCaption, process_->Id(), timeoutMs);
        if (!window_)
            ADD_FAILURE() << "no window";
        return window_ != nullptr;
    }

    // Asks the window to close and waits for the program; kills it when it hangs.
    void Close() {
        if (!process_)
            return;
        if (window_ && ::IsWindow(window_))
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
        if (!process_->WaitExit(10000))
            process_->Kill();
        process_.reset();
        window_ = nullptr;
    }

    static std::string BrowserLog() {
        const std::filesystem::path path = testsupport::EnvPath(L"QZLN_BROWSER_LOG");
        if (path.empty())
            return {};
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    const char* programVariable_ = "QZLN_EXE";
    std::optional<automation::Process> process_;
    HWND window_ = nullptr;
};
