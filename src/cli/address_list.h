// The addresses of an input file (-i): one a line, UTF-8, each maybe with option lines
// under it, indented, as aria2's input files have them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/content_digest.h"

namespace cli {

struct ListEntry {
    std::string address;
    std::optional<engine::StatedDigest> checksum;  // "  checksum=ALGO=HEX" under it
};

// A byte-order mark at the start is skipped; each line loses its line end and the blanks
// around it; blank lines and lines that start with "#" are skipped. An indented line
// NAME=VALUE, NAME of letters, digits and "-", is an option of the address above it; the
// only one is checksum=ALGO=HEX. Any other indented line is an address, as it always was.
// False, with *error in the user's language, for an option line that is unknown,
// malformed or has no address above it; `source` names the list there.
bool EntriesFromText(const std::string& content,
                     const std::string& source,
                     std::vector<ListEntry>* entries,
                     std::string* error);

}  // namespace cli
