/*
 * Holds the single table of options and the handlers its rows point to. A handler checks one value
 * and writes it into Options only once the value is accepted. Otherwise it returns false with a
 * message in the user's language that names the option as the user wrote it. The command-line
 * parser and the config-file reader find rows with FindLongOption or FindShortOption, call the
 * row's apply, and stop when the row's ends is not kRun. The rationing options hand their value to
 * ApplyPoliteOption under their canonical long name, whatever alias or spelling the user chose.
 */
#include "cli/option_table.h"

#include "cli/polite_options.h"
#include "job/checksum.h"
#include "job/no_proxy.h"
#include "job/proxy_choice.h"
#include "platform/digits.h"

namespace cli {
namespace {

// Only the lower bound is checked here; high goes to platform::ParseDigits. *value is written only
// when the text is accepted, so a refused value leaves the earlier setting in place.
bool ParseInt(const std::string& text, int low, int high, int* value) {
    int64_t v = 0;
    if (!platform::ParseDigits(text, 5, high, &v) || v < low)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// HOST or HOST:PORT, as it goes between "http://" and "/mp3/".
bool ValidHost(const std::string& host) {
    if (host.empty())
        return false;
    for (char c : host) {
        unsigned char u = static_cast<unsigned char>(c);
        // Rejects control bytes, space, DEL and every non-ASCII byte, plus the characters that
        // would end or change the host part of a URL: path, query, fragment and user-info
        // separators.
        if (u <= 0x20 || u >= 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@')
            return false;
    }
    // A port after the last ":", unless that ":" is inside an IPv6 address in brackets.
    size_t colon = host.rfind(':');
    // "[::1]" passes without a port check. "[::1]:8080" does not end in ']', so it still gets its
    // port checked after the last colon. "example.org:8080" has "8080" checked by ParsePort.
    if (colon == std::string::npos || (host.front() == '[' && host.back() == ']'))
        return true;
    int port = 0;
    // colon > 0 refuses a value that is only a port, such as ":80".
    return colon > 0 && platform::ParsePort(std::string_view(host).substr(colon + 1), &port);
}

// Returns false so a handler can write `return parsed || Refuse(...)` and fill the error in the
// same expression.
bool Refuse(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
}

using S = const std::string&;

bool InputFile(Options* o, S, S v, std::string*) {
    o->inputFiles.push_back(v);
    return true;
}
bool Dir(Options* o, S shown, S v, std::string* e) {
    if (v.empty())
        return Refuse(e, Text(Msg::kNeedsFolder, {shown}));
    o->folder = v;
    return true;
}
bool Output(Options* o, S shown, S v, std::string* e) {
    if (v.empty())
        return Refuse(e, Text(Msg::kNeedsFile, {shown}));
    o->output = v;
    return true;
}
bool Connections(Options* o, S shown, S v, std::string* e) {
    return ParseInt(v, 1, 16, &o->connections) || Refuse(e, Text(Msg::kBadConnections, {shown, v}));
}
bool Jobs(Options* o, S shown, S v, std::string* e) {
    return ParseInt(v, 1, 16, &o->jobs) || Refuse(e, Text(Msg::kBadJobs, {shown, v}));
}
bool Exists(Options* o, S shown, S v, std::string* e) {
    if (v != "skip" && v != "rename")
        return Refuse(e, Text(Msg::kBadExists, {shown, v}));
    o->rename = v == "rename";
    return true;
}
bool MediaHost(Options* o, S shown, S v, std::string* e) {
    if (!ValidHost(v))
        return Refuse(e, Text(Msg::kBadMediaHost, {shown, v}));
    o->mediaHost = v;
    return true;
}
bool CaFile(Options* o, S shown, S v, std::string* e) {
    if (v.empty())
        return Refuse(e, Text(Msg::kNeedsFile, {shown}));
    o->caFile = v;
    return true;
}
bool NoContinue(Options* o, S, S, std::string*) {
    o->noContinue = true;
    return true;
}
bool Checksum(Options* o, S shown, S v, std::string* e) {
    // Parsed into a local first so a refused checksum leaves any earlier one untouched.
    engine::StatedDigest c;
    if (!job::ParseChecksum(v, &c))
        return Refuse(e, Text(Msg::kBadChecksum, {shown, v}));
    o->checksum = std::move(c);
    return true;
}
bool Proxy(Options* o, S shown, S v, std::string* e) {
    // The value itself is never echoed: it may hold a password.
    if (!job::ReadableProxyOption(v))
        return Refuse(e, Text(Msg::kBadProxy, {shown}));
    o->proxy = v;
    return true;
}
bool NoProxy(Options* o, S shown, S v, std::string* e) {
    // The list is parsed only to check it. Options keeps the text as written.
    job::NoProxyList list;
    if (!list.Parse(v))
        return Refuse(e, Text(Msg::kBadNoProxy, {shown, v}));
    o->noProxy = v;
    return true;
}
// The options for hosts that ration their clients; their values are read in polite_options.cpp.
bool Polite(Options* o, const char* name, Msg bad, S shown, S v, std::string* e) {
    std::string english;
    // ApplyPoliteOption's own English message is dropped in favour of `bad` in the user's
    // language. The canonical name is passed, so "-x" style spellings, aliases and config names
    // all reach the same branch there.
    return ApplyPoliteOption(name, v, &o->polite, &english) || Refuse(e, Text(bad, {shown, v}));
}
bool Retry(Options* o, S shown, S v, std::string* e) {
    return Polite(o, "--retry", Msg::kBadRetry, shown, v, e);
}
bool MaxWait(Options* o, S shown, S v, std::string* e) {
    return Polite(o, "--max-wait", Msg::kBadMaxWait, shown, v, e);
}
bool LimitRate(Options* o, S shown, S v, std::string* e) {
    return Polite(o, "--limit-rate", Msg::kBadLimitRate, shown, v, e);
}
bool Wait(Options* o, S shown, S v, std::string* e) {
    return Polite(o, "--wait", Msg::kBadWait, shown, v, e);
}
bool RandomWait(Options* o, S, S, std::string*) {
    // Set directly: a flag has no value to check.
    o->polite.randomWait = true;
    return true;
}
bool MaxPerHost(Options* o, S shown, S v, std::string* e) {
    return Polite(o, "--max-per-host", Msg::kBadMaxPerHost, shown, v, e);
}
bool Quiet(Options* o, S, S, std::string*) {
    o->quiet = true;
    return true;
}
bool Json(Options* o, S, S, std::string*) {
    o->json = true;
    return true;
}
bool Config(Options* o, S shown, S v, std::string* e) {
    if (v.empty())
        return Refuse(e, Text(Msg::kNeedsFile, {shown}));
    o->configFile = v;
    return true;
}
bool NoConfig(Options* o, S, S, std::string*) {
    o->noConfig = true;
    return true;
}
// For help and version: the row's ends field, not the handler, tells the parser what to do.
bool Nothing(Options*, S, S, std::string*) {
    return true;
}
bool Completion(Options* o, S shown, S v, std::string* e) {
    // These words must match the row's words field, "bash zsh fish powershell", which the
    // completions offer.
    if (v != "bash" && v != "zsh" && v != "fish" && v != "powershell")
        return Refuse(e, Text(Msg::kBadShell, {shown, v}));
    o->completionShell = v;
    return true;
}

constexpr Where kAll = Where::kEverywhere;
constexpr Where kCli = Where::kCommandLineOnly;
constexpr Parsed kGo = Parsed::kRun;

// In the order -h shows them.
constexpr OptionRow kRows[] = {
    {"input-file", 'i', "", "FILE", ValueKind::kFile, "", Msg::kHelpInputFile, kAll, InputFile, kGo},
    {"dir", 'd', "directory-prefix", "DIR", ValueKind::kFolder, "", Msg::kHelpDir, kAll, Dir, kGo},
    {"output", 'o', "output-document", "FILE", ValueKind::kFile, "", Msg::kHelpOutput, kCli, Output, kGo},
    {"max-connection-per-server", 'n', "connections", "N", ValueKind::kText, "", Msg::kHelpConnections, kAll,
     Connections, kGo},
    {"jobs", 'j', "max-concurrent-downloads", "N", ValueKind::kText, "", Msg::kHelpJobs, kAll, Jobs, kGo},
    {"exists", '\0', "", "skip|rename", ValueKind::kWords, "skip rename", Msg::kHelpExists, kAll, Exists, kGo},
    {"media-host", '\0', "", "HOST[:PORT]", ValueKind::kText, "", Msg::kHelpMediaHost, kAll, MediaHost, kGo},
    {"ca-file", '\0', "cacert ca-certificate", "FILE", ValueKind::kFile, "", Msg::kHelpCaFile, kAll, CaFile, kGo},
    {"no-continue", '\0', "", "", ValueKind::kFlag, "", Msg::kHelpNoContinue, kAll, NoContinue, kGo},
    {"checksum", '\0', "", "ALGO=HEX", ValueKind::kText, "", Msg::kHelpChecksum, kCli, Checksum, kGo},
    {"proxy", '\0', "all-proxy", "URL", ValueKind::kText, "", Msg::kHelpProxy, kAll, Proxy, kGo},
    {"noproxy", '\0', "no-proxy", "LIST", ValueKind::kText, "", Msg::kHelpNoProxy, kAll, NoProxy, kGo},
    {"retry", '\0', "", "N", ValueKind::kText, "", Msg::kHelpRetry, kAll, Retry, kGo},
    {"max-wait", '\0', "", "SECONDS", ValueKind::kText, "", Msg::kHelpMaxWait, kAll, MaxWait, kGo},
    {"limit-rate", '\0', "", "RATE", ValueKind::kText, "", Msg::kHelpLimitRate, kAll, LimitRate, kGo},
    {"wait", '\0', "", "SECONDS", ValueKind::kText, "", Msg::kHelpWait, kAll, Wait, kGo},
    {"random-wait", '\0', "", "", ValueKind::kFlag, "", Msg::kHelpRandomWait, kAll, RandomWait, kGo},
    {"max-per-host", '\0', "", "N", ValueKind::kText, "", Msg::kHelpMaxPerHost, kAll, MaxPerHost, kGo},
    {"quiet", 'q', "", "", ValueKind::kFlag, "", Msg::kHelpQuiet, kAll, Quiet, kGo},
    {"json", '\0', "", "", ValueKind::kFlag, "", Msg::kHelpJson, kAll, Json, kGo},
    {"config", '\0', "conf-path", "FILE", ValueKind::kFile, "", Msg::kHelpConfig, kCli, Config, kGo},
    {"no-config", '\0', "no-conf", "", ValueKind::kFlag, "", Msg::kHelpNoConfig, kCli, NoConfig, kGo},
    {"help", 'h', "", "", ValueKind::kFlag, "", Msg::kHelpHelp, kCli, Nothing, Parsed::kHelp},
    {"version", 'V', "", "", ValueKind::kFlag, "", Msg::kHelpVersion, kCli, Nothing, Parsed::kVersion},
    {"completion", '\0', "", "SHELL", ValueKind::kWords, "bash zsh fish powershell", Msg::kHelpCompletion,
     Where::kHidden, Completion, Parsed::kCompletion},
};

bool AliasOf(const OptionRow& row, const std::string& name) {
    // Padding with spaces makes only whole words match. With aliases "cacert ca-certificate", the
    // padded text contains " cacert " but not " ca ". Empty aliases become "  ", which an empty
    // name would match.
    const std::string aliases = std::string(" ") + row.aliases + " ";
    return aliases.find(" " + name + " ") != std::string::npos;
}

}  // namespace

std::span<const OptionRow> OptionTable() {
    return kRows;
}

const OptionRow* FindLongOption(const std::string& name) {
    // Without this guard, an empty name would match every row with no aliases, as AliasOf shows.
    if (name.empty())
        return nullptr;
    for (const OptionRow& row : kRows)
        if (name == row.name || AliasOf(row, name))
            return &row;
    return nullptr;
}

const OptionRow* FindShortOption(char letter) {
    for (const OptionRow& row : kRows)
        if (letter != '\0' && row.shortName == letter)
            return &row;
    return nullptr;
}

}  // namespace cli
