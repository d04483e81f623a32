// The one table of qzln-get's options: the parser, the config file's names, -h and the
// shells' completions all read it, so that they cannot drift apart. Adding an option is
// adding a row (and its help text in help_texts.cpp).
#pragma once

#include <span>
#include <string>

#include "cli/messages.h"
#include "cli/options.h"

namespace cli {

// What the value is, for the completions: none (a flag), free text, a file, a folder, or
// one of a few words.
enum class ValueKind { kFlag, kText, kFile, kFolder, kWords };

enum class Where {
    kEverywhere,       // the command line and the config file
    kCommandLineOnly,  // not in a config file
    kHidden,           // the command line alone, neither in -h nor in the completions
};

struct OptionRow {
    const char* name;       // the long name without "--"; also the config file's name
    char shortName;         // '\0' when none
    const char* aliases;    // further long names, after curl, wget and aria2, space-separated
    const char* valueName;  // as -h shows the value ("FILE"); "" for a flag
    ValueKind kind;
    const char* words;  // kWords: the values, space-separated
    Msg help;
    Where where;
    // Takes the value ("" for a flag). `shown` is the option as the user wrote it ("-j",
    // "--jobs", "jobs" in a config file), for the error.
    bool (*apply)(Options* o, const std::string& shown, const std::string& value, std::string* error);
    // Help, version and completion end the parse at once with this; kRun for the others.
    Parsed ends;
};

std::span<const OptionRow> OptionTable();

// By long name or alias (without "--"), or by short letter; nullptr when none.
const OptionRow* FindLongOption(const std::string& name);
const OptionRow* FindShortOption(char letter);

}  // namespace cli
