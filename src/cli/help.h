// -h, made from the option table and the catalogue, in the user's language.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The text wrapped to lines of at most `columns` columns: between words, and between Chinese
// characters (never before a closing mark such as "，" or "）", nor after an opening one).
std::vector<std::string> WrapText(const std::string& utf8, int columns);

// The whole -h text, lines of at most 79 columns.
std::string HelpText();

}  // namespace cli
