// The terminal program's command line and config file, in the conventions of curl, wget
// and aria2: one table of options (option_table.h) drives both, -h and the completions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/polite_options.h"
#include "engine/content_digest.h"

namespace cli {

struct Options {
    std::vector<std::string> addresses;   // from the command line, in order (UTF-8)
    std::vector<std::string> inputFiles;  // -i, "-" for standard input
    std::string folder = ".";             // -d
    std::string output;                   // -o: the file of the one address; empty: its own name
    int connections = 5;                  // -n, per file
    int jobs = 1;                         // -j, files at once
    bool rename = false;                  // --exists rename (else skip)
    bool noContinue = false;              // --no-continue: never continue an earlier .part
    std::string mediaHost;                // --media-host; empty: the built-in one
    std::string caFile;                   // --ca-file: one more CA to trust over https
    std::optional<std::string> proxy;     // --proxy, "" for none; nothing: the environment's
    std::optional<std::string> noProxy;   // --noproxy; nothing: the environment's
    bool quiet = false;                   // -q
    bool json = false;                    // --json
    std::string configFile;               // --config; empty: the default one
    bool noConfig = false;                // --no-config
    std::string completionShell;          // --completion
    Politeness polite;                    // --retry, --max-wait, --limit-rate, --wait, ...

    // --checksum: the digest the file of the one address is held to.
    std::optional<engine::StatedDigest> checksum;
};

enum class Parsed { kRun, kHelp, kVersion, kCompletion, kUsageError };

// The arguments after the program name, over what `options` holds already (the config
// file's). On kUsageError *error says what is wrong, in the user's language.
Parsed ParseArguments(const std::vector<std::string>& args, Options* options, std::string* error);
// The same, and a run needs an address or an input file.
Parsed ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// Where -o FILE goes: a FILE with a folder part keeps it, under `folder` unless it is
// absolute ("/x", "\\x", "C:..."); a bare name goes into `folder`. *name is "" when FILE
// ends in a separator.
void SplitOutputPath(const std::string& output, const std::string& folder, std::string* outFolder, std::string* name);

// One line of a config file, without its line end: "name = value", "name=value", "name"
// alone for a flag, blank or a "#" comment. False with *error when it is none of these or
// its value is refused.
bool ApplyConfigLine(const std::string& line, Options* options, std::string* error);

}  // namespace cli
