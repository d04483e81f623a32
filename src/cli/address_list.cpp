/*
 * Turns the text of an input file into address entries, line by line, and attaches each indented
 * checksum line to the entry above it. OptionName decides whether an indented line is an option at
 * all. EntriesFromText builds a local list and writes *entries only after every line was accepted,
 * so a refused file leaves the caller's list as it was.
 */
#include "cli/address_list.h"

#include "cli/messages.h"
#include "job/checksum.h"

namespace cli {
namespace {

// The name of an option line: letters, digits and "-" before the first "="; empty when the
// line is not of that form (an address such as "http://a/x?b=c" is not).
std::string OptionName(const std::string& line) {
    const size_t eq = line.find('=');
    // A line whose "=" comes first has no name and so stays an address.
    if (eq == std::string::npos || eq == 0)
        return std::string();
    for (size_t i = 0; i < eq; ++i) {
        const char c = line[i];
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!word)
            return std::string();
    }
    return line.substr(0, eq);
}

}  // namespace

bool EntriesFromText(const std::string& content,
                     const std::string& source,
                     std::vector<ListEntry>* entries,
                     std::string* error) {
    std::vector<ListEntry> out;
    size_t pos = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (int number = 1; pos < content.size(); ++number) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        const char* blanks = " \t\r\f\v";
        size_t first = line.find_first_not_of(blanks);
        if (first == std::string::npos)
            continue;
        const bool indented = first > 0;
        // Trimmed on both sides; find_last_not_of cannot fail here, because find_first_not_of
        // already found a non-blank.
        line = line.substr(first, line.find_last_not_of(blanks) - first + 1);
        if (line[0] == '#')
            continue;
        // Only indented lines can be options: "checksum=..." at the left margin is taken as an
        // address.
        const std::string name = indented ? OptionName(line) : std::string();
        if (name.empty()) {
            out.push_back({line, std::nullopt});
            continue;
        }
        auto refuse = [&](const std::string& why) {
            *error = Text(Msg::kListLine, {source, std::to_string(number), why});
            return false;
        };
        if (out.empty())
            return refuse(Text(Msg::kListOptionFirst));
        if (name != "checksum")
            return refuse(Text(Msg::kListUnknownOption, {name}));
        engine::StatedDigest checksum;
        const std::string value = line.substr(name.size() + 1);
        if (!job::ParseChecksum(value, &checksum))
            return refuse(Text(Msg::kBadChecksum, {name, value}));
        // A second checksum line under the same address replaces the first.
        out.back().checksum = std::move(checksum);
    }
    *entries = std::move(out);
    return true;
}

}  // namespace cli
