// Fuzzes what qzln-get makes of an input list (-i) and of each address in it: the lines
// kept, the kind of address, the file name, and the JSON text of the address. Checks: a
// kept line is one line without surrounding blanks and not a comment; the JSON text is
// valid UTF-8 in quotes with no raw control byte; a file name never names the folder, its
// parent or a stream, and holds no separator at a character start.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/address_list.h"
#include "cli/json.h"
#include "job/address_kind.h"
#include "job/file_name.h"
#include "text/utf8.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Whether a "/" or "\" stands at a character start of the code page 936 text.
bool SeparatorAtCharacterStart(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80)
            ++i;
        else if (c == '/' || c == '\\')
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    std::vector<cli::ListEntry> entries;
    std::string error;
    cli::EntriesFromText(content, "list", &entries, &error);
    for (const cli::ListEntry& entry : entries) {
        const std::string& line = entry.address;
        Check(!line.empty() && line[0] != '#' && line.find('\n') == std::string::npos);
        Check(line.front() != ' ' && line.back() != ' ' && line.back() != '\r');
        job::IsDirectAudioAddress(line);

        const std::string json = cli::JsonString(line);
        Check(json.size() >= 2 && json.front() == '"' && json.back() == '"');
        Check(ValidUtf8(json) == json);
        for (char c : json)
            Check(static_cast<unsigned char>(c) >= 0x20);

        const std::string name = FileNameOf(line);
        Check(name != "." && name != ".." && name.find(':') == std::string::npos);
        Check(!SeparatorAtCharacterStart(name));
    }
    return 0;
}
