// The terminal program's command line, in the conventions of curl, wget and aria2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/polite_options.h"

namespace cli {

struct Options {
    std::vector<std::string> addresses;   // from the command line, in order (UTF-8)
    std::vector<std::string> inputFiles;  // -i, "-" for standard input
    std::string folder = ".";             // -d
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
    Politeness polite;                    // --retry, --max-wait, --limit-rate, --wait, ...
};

enum class Parsed { kRun, kHelp, kVersion, kUsageError };

// The arguments after the program name. On kUsageError *error says what is wrong.
Parsed ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

std::string HelpText();

}  // namespace cli
