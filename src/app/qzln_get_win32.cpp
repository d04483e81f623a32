// The terminal program on Windows: the wide command line, whatever the code page, in UTF-8.
#include <string>
#include <vector>

#include "cli/run.h"
#include "platform/code_page_api.h"

namespace {

std::string ToUtf8(const wchar_t* arg) {
    const auto* wide = reinterpret_cast<const char16_t*>(arg);
    int n = platform::WideCharToMultiByte(65001, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    platform::WideCharToMultiByte(65001, 0, wide, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(ToUtf8(argv[i]));
    return cli::RunCli(args);
}
