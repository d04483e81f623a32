// The shells' completions for qzln-get, written from the option table: bash, zsh, fish and
// PowerShell. `qzln-get --completion SHELL` prints them; packaging puts them where each
// shell looks.
#pragma once

#include <string>

namespace cli {

// "bash", "zsh", "fish" or "powershell"; "" for another name.
std::string CompletionScript(const std::string& shell);

// An option's help text cut short for a completion menu: up to the first " (" or ";", at
// most about 60 columns, ending at a word.
std::string ShortDescription(const std::string& help);

}  // namespace cli
