/*
 * Writes a completion script for each supported shell from the rows of the option table that are
 * not hidden. Spellings gives every name of a row, Words splits its space-separated aliases and
 * value words, and Quoted wraps text in single quotes using each shell's own escape for a quote.
 * Each script builder walks the shown rows once, choosing what to offer after an option by its
 * value kind. ShortDescription supplies the menu text for zsh, fish and PowerShell.
 */
#include "cli/completion.h"

#include <vector>

#include "cli/help.h"
#include "cli/option_table.h"

namespace cli {
namespace {

// The width handed to WrapText; help longer than one wrapped line is cut to the first line.
constexpr int kDescriptionColumns = 60;

// Runs of spaces give no empty words: "a  b " yields "a" and "b".
std::vector<std::string> Words(const char* spaced) {
    std::vector<std::string> out;
    std::string word;
    for (const char* p = spaced;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
            if (*p == '\0')
                return out;
        } else {
            word += *p;
        }
    }
}

// Every spelling of the option: "-d", "--dir", "--directory-prefix".
std::vector<std::string> Spellings(const OptionRow& row) {
    std::vector<std::string> out;
    if (row.shortName)
        out.push_back(std::string("-") + row.shortName);
    out.push_back(std::string("--") + row.name);
    for (const std::string& alias : Words(row.aliases))
        out.push_back("--" + alias);
    return out;
}

// The separator goes before a part only once out holds something, so empty leading parts add
// nothing.
std::string Join(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : between) + p;
    return out;
}

// In single quotes for sh, zsh and fish: a quote as '\'' (sh, zsh) or \' (fish).
std::string Quoted(const std::string& s, const std::string& quote) {
    // For sh, "it's" becomes 'it'\''s': the quote is closed, an escaped quote follows, and the
    // quote is reopened.
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? quote : std::string(1, c);
    return out + "'";
}

// The pointers point into the table that OptionTable returns.
std::vector<const OptionRow*> Shown() {
    std::vector<const OptionRow*> rows;
    for (const OptionRow& row : OptionTable())
        if (row.where != Where::kHidden)
            rows.push_back(&row);
    return rows;
}

// Builds a case on the previous word: file and folder options complete paths, each word option
// gets its own arm with its own word list, and text options offer nothing. Outside those arms, a
// word that starts with "-" completes from every spelling. Flags appear only in that last list.
std::string Bash() {
    std::string files, folders, words, others, all;
    for (const OptionRow* row : Shown()) {
        // Spellings joined by "|" form one case pattern, such as -d|--dir.
        const std::string spelled = Join(Spellings(*row), "|");
        // Appended piece by piece: GCC 12 misreads a literal plus a temporary (-Wrestrict).
        all.append(all.empty() ? "" : " ").append(Join(Spellings(*row), " "));
        if (row->kind == ValueKind::kFile)
            files += (files.empty() ? "" : "|") + spelled;
        else if (row->kind == ValueKind::kFolder)
            folders += (folders.empty() ? "" : "|") + spelled;
        else if (row->kind == ValueKind::kWords)
            words += "        " + spelled + ")\n            mapfile -t COMPREPLY < <(compgen -W " +
                     Quoted(row->words, "'\\''") + " -- \"$cur\")\n            return ;;\n";
        else if (row->kind == ValueKind::kText)
            others += (others.empty() ? "" : "|") + spelled;
    }
    // The file, folder and text arms are written even when they have no patterns; each word
    // option's arm is already complete in words.
    return "# bash completion for qzln-get (qzln-get --completion bash)\n"
           "_qzln_get() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n"
           "        " + files + ")\n"
           "            compopt -o filenames\n"
           "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "            return ;;\n"
           "        " + folders + ")\n"
           "            compopt -o filenames\n"
           "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
           "            return ;;\n" +
           words +
           "        " + others + ")\n"
           "            COMPREPLY=()\n"
           "            return ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W '" + all + "' -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -F _qzln_get qzln-get\n";
}

// Escapes the characters that delimit an _arguments spec, so "a:b" becomes "a\:b".
std::string ZshDescription(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Writes one _arguments spec for each shown row, ending with the positional addresses completed by
// _urls.
std::string Zsh() {
    std::string out =
        "#compdef qzln-get\n"
        "# zsh completion for qzln-get (qzln-get --completion zsh)\n"
        "_arguments -s -S \\\n";
    for (const OptionRow* row : Shown()) {
        std::vector<std::string> spellings = Spellings(*row);
        // The -i file option may be given more than once; "*" lets zsh offer it again after it is
        // used.
        const bool repeats = row->kind == ValueKind::kFile && row->shortName == 'i';
        std::string names;
        for (std::string s : spellings) {
            if (row->kind != ValueKind::kFlag)
                s += s.size() == 2 ? "+" : "=";
            names += (names.empty() ? "" : ",") + s;
        }
        std::string action;
        switch (row->kind) {
            case ValueKind::kFlag:
                break;
            case ValueKind::kFile:
                action = ":" + std::string(row->valueName) + ":_files";
                break;
            case ValueKind::kFolder:
                action = ":" + std::string(row->valueName) + ":_files -/";
                break;
            case ValueKind::kWords:
                action = std::string(":") + row->valueName + ":(" + row->words + ")";
                break;
            case ValueKind::kText:
                action = std::string(":") + ZshDescription(row->valueName) + ": ";
                break;
        }
        // Every other option lists all of its spellings as excluded, so zsh offers none of them
        // once one is typed.
        const std::string exclusion = repeats ? "*" : "(" + Join(spellings, " ") + ")";
        std::string description = "[";
        description.append(ZshDescription(ShortDescription(Text(row->help)))).append("]");
        // With several spellings, the brace form lets zsh expand one spec for each name.
        out += "  " + Quoted(exclusion, "'\\''") + (spellings.size() > 1 ? "{" + names + "}" : names) +
               Quoted(description + action, "'\\''") + " \\\n";
    }
    return out + "  '*:address:_urls'\n";
}

// "complete -c qzln-get -f" turns off file completion by default, so only file options (-r -F)
// offer paths. Folder, word and text options use -x, which needs a value and offers no files.
std::string Fish() {
    std::string out =
        "# fish completion for qzln-get (qzln-get --completion fish)\n"
        "complete -c qzln-get -f\n";
    for (const OptionRow* row : Shown()) {
        std::string value;
        switch (row->kind) {
            case ValueKind::kFlag:
                break;
            case ValueKind::kFile:
                value = " -r -F";
                break;
            case ValueKind::kFolder:
                value = " -x -a '(__fish_complete_directories)'";
                break;
            case ValueKind::kWords:
                // Fish takes \' for a quote inside single quotes.
                value = " -x -a " + Quoted(row->words, "\\'");
                break;
            case ValueKind::kText:
                value = " -x";
                break;
        }
        const std::string description = " -d " + Quoted(ShortDescription(Text(row->help)), "\\'");
        // One line for each long name, the short letter on the first.
        bool first = true;
        for (const std::string& name : Spellings(*row)) {
            // Two-character spellings are the short names, which go on a line with -s instead.
            if (name.size() == 2)
                continue;
            out += "complete -c qzln-get";
            if (first && row->shortName)
                out += std::string(" -s ") + row->shortName;
            out += " -l " + name.substr(2) + value + description + "\n";
            first = false;
        }
    }
    return out;
}

// Writes a completer with two tables: the options array holds pairs of a spelling and its
// description, and the values table maps each spelling of a word option to its words. In the
// script, the word before the one being typed selects a value list; otherwise a word starting with
// "-" completes option names.
std::string PowerShell() {
    std::string options, words;
    for (const OptionRow* row : Shown()) {
        for (const std::string& name : Spellings(*row))
            options += "        ,@(" + Quoted(name, "''") + ", " + Quoted(ShortDescription(Text(row->help)), "''") +
                       ")\n";
        if (row->kind == ValueKind::kWords)
            for (const std::string& name : Spellings(*row))
            {
                std::vector<std::string> quoted;
                for (const std::string& w : Words(row->words))
                    quoted.push_back(Quoted(w, "''"));
                words += "        " + Quoted(name, "''") + " = @(" + Join(quoted, ", ") + ")\n";
            }
    }
    return "# PowerShell completion for qzln-get (qzln-get --completion powershell).\n"
           "# Load it from your profile ($PROFILE), e.g. for the installed program:\n"
           "#   . \"$env:LOCALAPPDATA\\Programs\\QZLN\\qzln-get-completion.ps1\"\n"
           "Register-ArgumentCompleter -Native -CommandName 'qzln-get', 'qzln-get.exe' -ScriptBlock {\n"
           "    param($wordToComplete, $commandAst, $cursorPosition)\n"
           "    $options = @(\n" +
           options +
           "    )\n"
           "    $values = @{\n" +
           words +
           "    }\n"
           "    $typed = @($commandAst.CommandElements | ForEach-Object { $_.Extent.Text })\n"
           "    $previous = if ($wordToComplete) { $typed[-2] } else { $typed[-1] }\n"
           "    if ($previous -and $values.ContainsKey($previous)) {\n"
           "        $values[$previous] | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
           "            [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
           "        }\n"
           "        return\n"
           "    }\n"
           "    if ($wordToComplete -like '-*') {\n"
           "        $options | Where-Object { $_[0] -like \"$wordToComplete*\" } | ForEach-Object {\n"
           "            [System.Management.Automation.CompletionResult]::new($_[0], $_[0], 'ParameterName', $_[1])\n"
           "        }\n"
           "    }\n"
           "}\n";
}

}  // namespace

std::string ShortDescription(const std::string& help) {
    // Both find calls give npos when the mark is absent, so min picks the earlier mark that is
    // present, or keeps the whole text: "Save files in DIR (default: here)" becomes "Save files in
    // DIR".
    std::string cut = help.substr(0, std::min(help.find(" ("), help.find(';')));
    // The same cut for the full-width parenthesis and semicolon of texts in other languages.
    for (const char* mark : {"（", "；"})
        cut = cut.substr(0, cut.find(mark));
    const std::vector<std::string> lines = WrapText(cut, kDescriptionColumns);
    if (lines.size() <= 1)
        return cut;
    std::string first = lines.front();
    // Trailing commas and spaces are dropped before the ellipsis, so "a, b," ends as "a, b...".
    while (!first.empty() && (first.back() == ',' || first.back() == ' '))
        first.pop_back();
    return first + "...";
}

// Any other name, including an empty one, gives the empty string for the caller to act on.
std::string CompletionScript(const std::string& shell) {
    if (shell == "bash")
        return Bash();
    if (shell == "zsh")
        return Zsh();
    if (shell == "fish")
        return Fish();
    if (shell == "powershell")
        return PowerShell();
    return std::string();
}

}  // namespace cli
