#include "cli/address_list.h"

namespace cli {

std::vector<std::string> AddressesFromText(const std::string& content) {
    std::vector<std::string> out;
    size_t pos = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        const char* blanks = " \t\r\f\v";
        size_t first = line.find_first_not_of(blanks);
        if (first == std::string::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(blanks) - first + 1);
        if (line[0] == '#')
            continue;
        out.push_back(line);
    }
    return out;
}

}  // namespace cli
