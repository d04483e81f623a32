// The addresses of an input file (-i): one a line, UTF-8.
#pragma once

#include <string>
#include <vector>

namespace cli {

// A byte-order mark at the start is skipped; each line loses its line end and the blanks
// around it; blank lines and lines that start with "#" are skipped.
std::vector<std::string> AddressesFromText(const std::string& content);

}  // namespace cli
