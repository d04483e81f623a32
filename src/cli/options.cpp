/*
 * Turns the argument list and config-file lines into one Options, with every option looked up in
 * the shared table and applied through its row's handler. ParseArguments runs after the config
 * file has filled Options, so later values overwrite earlier ones. The one exception is input
 * files: those on the command line replace the config file's. ParseOptions adds the rule that a
 * run needs something to fetch. SplitOutputPath works out where a -o file lands.
 */
#include "cli/options.h"

#include "cli/option_table.h"
#include "platform/ascii.h"

namespace cli {

Parsed ParseArguments(const std::vector<std::string>& args, Options* o, std::string* error) {
    // The input files of the command line take the place of the config file's.
    const size_t configInputs = o->inputFiles.size();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" or any text not starting with '-' is an address, and so is every argument
        // after "--".
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o->addresses.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // "--jobs 3", "--jobs=3", "-j 3", "-j3".
        const OptionRow* row;
        std::string shown, value;
        bool attached = false;
        if (a.compare(0, 2, "--") == 0) {
            const size_t eq = a.find('=');
            shown = a.substr(0, eq);
            // "--=x" gives an empty name, which finds no row and is reported as unknown.
            row = FindLongOption(shown.substr(2));
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                attached = true;
            }
        } else {
            shown = a.substr(0, 2);
            row = FindShortOption(a[1]);
            // Everything after the letter is the value, so "-j3" gives "3". "-qj" gives "j" to -q,
            // which is refused below as a value on a flag.
            if (a.size() > 2) {
                value = a.substr(2);
                attached = true;
            }
        }
        if (!row) {
            *error = Text(Msg::kUnknownOption, {a.substr(0, a.find('='))});
            return Parsed::kUsageError;
        }
        if (row->kind == ValueKind::kFlag) {
            if (attached) {
                *error = Text(Msg::kTakesNoValue, {shown});
                return Parsed::kUsageError;
            }
        } else if (!attached) {
            if (i + 1 >= args.size()) {
                *error = Text(Msg::kNeedsValue, {shown});
                return Parsed::kUsageError;
            }
            // The next argument is taken even when it starts with '-', so "-o -x.mp3" names the
            // file "-x.mp3".
            value = args[++i];
        }
        if (!row->apply(o, shown, value, error))
            return Parsed::kUsageError;
        // Help, version and completion return at once and leave the remaining arguments unread.
        if (row->ends != Parsed::kRun)
            return row->ends;
    }
    // Config ["a.txt"] plus command line "-i b.txt" gives ["a.txt", "b.txt"]. The size 2 > 1, so
    // the first entry is erased and only "b.txt" remains.
    if (o->inputFiles.size() > configInputs)
        o->inputFiles.erase(o->inputFiles.begin(), o->inputFiles.begin() + static_cast<ptrdiff_t>(configInputs));
    return Parsed::kRun;
}

Parsed ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    const Parsed parsed = ParseArguments(args, o, error);
    // Only a run needs an address. Help, version, completion and errors pass through unchanged.
    if (parsed == Parsed::kRun && o->addresses.empty() && o->inputFiles.empty()) {
        *error = Text(Msg::kNoAddress);
        return Parsed::kUsageError;
    }
    return parsed;
}

void SplitOutputPath(const std::string& output, const std::string& folder, std::string* outFolder, std::string* name) {
    const size_t sep = output.find_last_of("/\\");
    if (sep == std::string::npos) {
        *outFolder = folder;
        *name = output;
        return;
    }
    *name = output.substr(sep + 1);
    // "/x.mp3" has its separator at 0, so the folder is "/" rather than "". "out/x.mp3" under
    // folder "dl" gives "dl/out" and "x.mp3".
    const std::string part = output.substr(0, sep == 0 ? 1 : sep);
    // "C:\a\x.mp3" counts as absolute through its drive colon and keeps "C:\a". A folder of "." is
    // not prefixed, so "out/x.mp3" stays "out".
    const bool absolute = output[0] == '/' || output[0] == '\\' || (output.size() > 1 && output[1] == ':');
    *outFolder = absolute || folder == "." ? part : folder + "/" + part;
}

bool ApplyConfigLine(const std::string& raw, Options* o, std::string* error) {
    const std::string line(platform::TrimBlanks(raw));
    if (line.empty() || line[0] == '#')
        return true;
    const size_t eq = line.find('=');
    std::string name(platform::TrimBlanks(std::string_view(line).substr(0, eq)));
    std::string value = eq == std::string::npos
                            ? std::string()
                            : std::string(platform::TrimBlanks(std::string_view(line).substr(eq + 1)));
    // "--dir = x" as it stands on a command line is taken too.
    if (name.compare(0, 2, "--") == 0)
        name.erase(0, 2);
    // A name with a blank inside, such as "max wait = 3", is refused rather than looked up.
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
        *error = Text(Msg::kConfigNoName);
        return false;
    }
    const OptionRow* row = FindLongOption(name);
    if (!row) {
        *error = Text(Msg::kUnknownOption, {name});
        return false;
    }
    if (row->where != Where::kEverywhere) {
        *error = Text(Msg::kConfigNotHere, {name});
        return false;
    }
    // A value in double quotes is the text between them: proxy = "" says "none".
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    // A flag set to a false word is ignored, which leaves it at its earlier value. A bare name, or
    // one of the true words, sets it.
    if (row->kind == ValueKind::kFlag) {
        if (value == "false" || value == "no" || value == "off" || value == "0")
            return true;
        // "quiet =" with nothing after it reaches here with an empty value and is refused.
        if (eq != std::string::npos && value != "true" && value != "yes" && value != "on" && value != "1") {
            *error = Text(Msg::kConfigFlagValue, {name, value});
            return false;
        }
        value.clear();
    } else if (eq == std::string::npos) {
        *error = Text(Msg::kNeedsValue, {name});
        return false;
    }
    return row->apply(o, name, value, error);
}

}  // namespace cli
