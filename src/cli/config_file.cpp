/*
 * Locates and reads the config file. Its text goes line by line to ApplyConfigLine, which sets the
 * options, and line numbers are counted from 1 for error messages. The file is read before the
 * command line, so options given there override these.
 */
#include "cli/config_file.h"

#include "cli/messages.h"
#include "platform/file_system.h"
#include "platform/user_profile.h"

namespace cli {

std::string DefaultConfigPath() {
    const std::string folder = platform::UserConfigFolder();
    if (folder.empty())
        return std::string();
    // The folder's own separator: a Windows folder has backslashes, a native one none.
    const char sep = folder.find('\\') != std::string::npos ? '\\' : '/';
    return folder + sep + "qzln" + sep + "qzln-get.conf";
}

bool ApplyConfigText(const std::string& text, const std::string& file, Options* o, std::string* error) {
    // A UTF-8 byte-order mark at the start is skipped so that the first line reads as an option.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (int number = 1; pos < text.size(); ++number) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string problem;
        // Each line goes to ApplyConfigLine as it stands, with the CR of a CRLF ending still on
        // it. The first refusal stops the read, and the options set by earlier lines stay in *o.
        if (!ApplyConfigLine(text.substr(pos, end - pos), o, &problem)) {
            *error = Text(Msg::kConfigLine, {file, std::to_string(number), problem});
            return false;
        }
        pos = end + 1;
    }
    return true;
}

bool LoadConfig(const std::string& named, Options* o, std::string* error) {
    const std::string file = named.empty() ? DefaultConfigPath() : named;
    std::string text;
    // An unreadable file is an error only when it was named; when no default path exists or the
    // default file cannot be read, nothing is loaded and the call succeeds.
    if (file.empty() || !platform::ReadInputFile(file, &text)) {
        if (named.empty())
            return true;  // no config file is the usual case
        *error = Text(Msg::kConfigUnreadable, {file});
        return false;
    }
    return ApplyConfigText(text, file, o, error);
}

}  // namespace cli
