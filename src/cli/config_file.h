// qzln-get.conf: the options a user always wants, one long option a line, read before the
// command line, which overrides it.
#pragma once

#include <string>

#include "cli/options.h"

namespace cli {

// The default file, in UTF-8: qzln\qzln-get.conf under %APPDATA% on Windows,
// qzln/qzln-get.conf under $XDG_CONFIG_HOME or ~/.config natively. "" when the system
// names no such folder.
std::string DefaultConfigPath();

// The lines of a config file's text (UTF-8, a byte-order mark skipped, LF or CRLF) into
// the options. On the first bad line false, with *error "FILE:LINE: what is wrong".
bool ApplyConfigText(const std::string& text, const std::string& file, Options* options, std::string* error);

// The file named (`named`, which must be readable), else the default one when it is there.
bool LoadConfig(const std::string& named, Options* options, std::string* error);

}  // namespace cli
