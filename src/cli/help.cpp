#include "cli/help.h"

#include "cli/config_file.h"
#include "cli/option_table.h"
#include "text/utf8.h"

namespace cli {
namespace {

constexpr int kWidth = 79;
constexpr int kHelpColumn = 24;  // where the options' texts start

struct Token {
    std::string text;
    int width = 0;
    bool spaceBefore = false;
    bool wideEnd = false;   // ends in a wide character: the next may follow without a space
    bool opensEnd = false;  // ends in an opening mark that keeps to what follows
};

size_t CharLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

bool Among(const std::string& c, const char* const* set) {
    for (; *set; ++set)
        if (c == *set)
            return true;
    return false;
}

// Marks that never start a line, and marks that never end one.
const char* const kClosing[] = {"，", "。", "；", "：", "、", "）", "”", "！", "？", "…", "》", nullptr};
const char* const kOpening[] = {"（", "“", "《", nullptr};

std::vector<Token> Tokens(const std::string& text) {
    std::vector<Token> tokens;
    bool space = false;
    for (size_t i = 0; i < text.size();) {
        const std::string c = text.substr(i, CharLength(static_cast<unsigned char>(text[i])));
        i += c.size();
        if (c == " ") {
            space = true;
            continue;
        }
        const int w = DisplayWidth(c);
        const bool wide = w >= 2;
        Token* last = tokens.empty() ? nullptr : &tokens.back();
        const bool joins = last && !space &&
                           (last->opensEnd || (wide && Among(c, kClosing)) || (!wide && !last->wideEnd));
        if (!joins) {
            tokens.push_back(Token{std::string(), 0, space && !tokens.empty()});
            last = &tokens.back();
        }
        last->text += c;
        last->width += w;
        last->wideEnd = wide;
        last->opensEnd = Among(c, kOpening);
        space = false;
    }
    return tokens;
}

// Preformatted lines (starting with a space) as they are, the others wrapped.
std::string Format(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line[0] == ' ') {
            out += line + "\n";
            continue;
        }
        const std::vector<std::string> lines = WrapText(line, kWidth);
        if (lines.empty())
            out += "\n";
        for (const std::string& l : lines)
            out += l + "\n";
    }
    return out;
}

std::string OptionLines(const OptionRow& row) {
    std::string left = "  ";
    left += row.shortName ? std::string("-") + row.shortName + ", " : std::string("    ");
    left += std::string("--") + row.name;
    if (*row.valueName)
        left += std::string(" ") + row.valueName;
    std::string help = Text(row.help);
    if (*row.aliases) {
        std::string also;
        for (const char* p = row.aliases; *p;) {
            const char* space = p;
            while (*space && *space != ' ')
                ++space;
            also += (also.empty() ? "--" : ", --") + std::string(p, space);
            p = *space ? space + 1 : space;
        }
        help.append(CurrentLanguage() == Language::kChinese ? "" : " ").append(Text(Msg::kHelpAlso, {also}));
    }
    const std::string indent(kHelpColumn, ' ');
    std::string out;
    std::vector<std::string> lines = WrapText(help, kWidth - kHelpColumn);
    if (DisplayWidth(left) <= kHelpColumn - 2) {
        out = left + std::string(static_cast<size_t>(kHelpColumn - DisplayWidth(left)), ' ') + lines.front() + "\n";
        lines.erase(lines.begin());
    } else {
        out = left + "\n";
    }
    for (const std::string& l : lines)
        out += indent + l + "\n";
    return out;
}

}  // namespace

std::vector<std::string> WrapText(const std::string& utf8, int columns) {
    std::vector<std::string> lines;
    std::string line;
    int width = 0;
    for (const Token& t : Tokens(utf8)) {
        const int gap = t.spaceBefore && !line.empty() ? 1 : 0;
        if (!line.empty() && width + gap + t.width > columns) {
            lines.push_back(line);
            line.clear();
            width = 0;
        }
        if (!line.empty() && gap) {
            line += ' ';
            ++width;
        }
        line += t.text;
        width += t.width;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string HelpText() {
    std::string text = Format(Text(Msg::kHelpIntro)) + "\n" + Text(Msg::kHelpOptions);
    for (const OptionRow& row : OptionTable())
        if (row.where != Where::kHidden)
            text += OptionLines(row);
    const std::string config = DefaultConfigPath();
    return text + "\n" + Format(Text(Msg::kHelpOutro, {config.empty() ? "qzln-get.conf" : config}));
}

}  // namespace cli
