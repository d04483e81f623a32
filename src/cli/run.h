// The terminal program from its arguments (UTF-8, without the program name) to its exit
// code: 0 every address complete or skipped, 1 any failed, 2 a usage error, 130 Ctrl+C.
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunCli(const std::vector<std::string>& args);

}  // namespace cli
