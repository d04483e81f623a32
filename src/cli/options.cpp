#include "cli/options.h"

#include "job/no_proxy.h"
#include "job/proxy_choice.h"

namespace cli {
namespace {

bool ParseInt(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text.size() > 5)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high)
        return false;
    *value = v;
    return true;
}

// HOST or HOST:PORT, as it goes between "http://" and "/mp3/".
bool ValidHost(const std::string& host) {
    if (host.empty())
        return false;
    for (char c : host) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@')
            return false;
    }
    // A port after the last ":", unless that ":" is inside an IPv6 address in brackets.
    size_t colon = host.rfind(':');
    if (colon == std::string::npos || (host.front() == '[' && host.back() == ']'))
        return true;
    int port = 0;
    return colon > 0 && ParseInt(host.substr(colon + 1), 1, 65535, &port);
}

}  // namespace

Parsed ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o->addresses.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h" || a == "--help")
            return Parsed::kHelp;
        if (a == "--version")
            return Parsed::kVersion;
        if (a == "-q" || a == "--quiet") {
            o->quiet = true;
            continue;
        }
        if (a == "--json") {
            o->json = true;
            continue;
        }
        if (a == "--no-continue") {
            o->noContinue = true;
            continue;
        }
        bool takesValue = true;
        if (IsPoliteOption(a, &takesValue) && !takesValue) {
            ApplyPoliteOption(a, std::string(), &o->polite, error);
            continue;
        }
        // The options that take a value: "-j 3", "-j3", "--exists rename", "--exists=rename".
        std::string name, value;
        bool attached = false;
        if (a.compare(0, 2, "--") == 0) {
            size_t eq = a.find('=');
            name = a.substr(0, eq);
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                attached = true;
            }
        } else {
            name = a.substr(0, 2);
            if (a.size() > 2) {
                value = a.substr(2);
                attached = true;
            }
        }
        if (name != "-i" && name != "-d" && name != "-n" && name != "-j" && name != "--exists" &&
            name != "--media-host" && name != "--ca-file" && name != "--proxy" && name != "--noproxy" &&
            !(IsPoliteOption(name, &takesValue) && takesValue)) {
            *error = "unknown option " + a;
            return Parsed::kUsageError;
        }
        if (!attached) {
            if (i + 1 >= args.size()) {
                *error = "option " + name + " needs a value";
                return Parsed::kUsageError;
            }
            value = args[++i];
        }
        if (name == "-i") {
            o->inputFiles.push_back(value);
        } else if (name == "-d") {
            if (value.empty()) {
                *error = "-d needs a folder";
                return Parsed::kUsageError;
            }
            o->folder = value;
        } else if (name == "-n") {
            if (!ParseInt(value, 1, 16, &o->connections)) {
                *error = "-n takes a number of connections from 1 to 16, not \"" + value + "\"";
                return Parsed::kUsageError;
            }
        } else if (name == "-j") {
            if (!ParseInt(value, 1, 4, &o->jobs)) {
                *error = "-j takes a number of files at once from 1 to 4, not \"" + value + "\"";
                return Parsed::kUsageError;
            }
        } else if (name == "--exists") {
            if (value != "skip" && value != "rename") {
                *error = "--exists takes skip or rename, not \"" + value + "\"";
                return Parsed::kUsageError;
            }
            o->rename = value == "rename";
        } else if (name == "--ca-file") {
            if (value.empty()) {
                *error = "--ca-file needs a file";
                return Parsed::kUsageError;
            }
            o->caFile = value;
        } else if (name == "--proxy") {
            // The value itself is never echoed: it may hold a password.
            if (!job::ReadableProxyOption(value)) {
                *error = "--proxy takes http://, socks5:// or socks5h:// [USER:PASSWORD@]HOST[:PORT], or \"\" for none";
                return Parsed::kUsageError;
            }
            o->proxy = value;
        } else if (name == "--noproxy") {
            job::NoProxyList list;
            if (!list.Parse(value)) {
                *error = "--noproxy takes host names, addresses and \"*\", separated by commas, not \"" + value + "\"";
                return Parsed::kUsageError;
            }
            o->noProxy = value;
        } else if (IsPoliteOption(name, &takesValue)) {
            if (!ApplyPoliteOption(name, value, &o->polite, error))
                return Parsed::kUsageError;
        } else {
            if (!ValidHost(value)) {
                *error = "--media-host takes HOST or HOST:PORT, not \"" + value + "\"";
                return Parsed::kUsageError;
            }
            o->mediaHost = value;
        }
    }
    if (o->addresses.empty() && o->inputFiles.empty()) {
        *error = "no address given";
        return Parsed::kUsageError;
    }
    return Parsed::kRun;
}

std::string HelpText() {
    return "Usage: qzln-get [options] ADDRESS...\n"
           "Downloads the high-quality audio file of QZLN tracks.\n"
           "\n"
           "Each ADDRESS is a track's play page, which is fetched for the track's audio\n"
           "address, or the direct address of an audio file (its path ends in \".mp3\"),\n"
           "which is downloaded as it is. The file is named after the last part of the\n"
           "audio address and written as NAME.part until it is complete. A download that\n"
           "fails or is interrupted keeps NAME.part and its record NAME.part.resume; the\n"
           "next run continues it, asking only for the missing bytes.\n"
           "\n"
           "Options:\n"
           "  -i FILE             read addresses from FILE, one a line (\"-\": standard input);\n"
           "                      blank lines and lines starting with # are skipped\n"
           "  -d DIR              save folder, created when missing (default: the current one)\n"
           "  -n N                connections per file at most, 1 to 16 (default 5): one per MiB\n"
           "  -j N                files at once, 1 to 4 (default 1)\n"
           "  --exists skip|rename\n"
           "                      when the file exists: skip it (default) or save under a new\n"
           "                      name, NAME(1).mp3, NAME(2).mp3, ...\n"
           "  --media-host HOST[:PORT]\n"
           "                      host of the audio files instead of the built-in one\n"
           "  --ca-file FILE      trust the CA certificates of FILE (PEM) besides the system's\n"
           "                      for https downloads; verification stays on\n"
           "  --no-continue       start every download over, even where a .part was left\n"
           "  --proxy URL         send every request through this proxy: http://HOST[:PORT]\n"
           "                      (port 80), socks5://HOST[:PORT] (port 1080; names resolved\n"
           "                      here) or socks5h://HOST[:PORT] (names resolved by the proxy),\n"
           "                      with an optional USER:PASSWORD@ before the host;\n"
           "                      --proxy \"\" for none\n"
           "  --noproxy LIST      hosts that go direct: names (covering the names under them),\n"
           "                      IPv4 addresses with an optional /BITS, IPv6 addresses, \"*\"\n"
           "                      for all; separated by commas\n"
           "  -q, --quiet         no progress; only failures are reported\n" +
           PoliteHelp() +
           "  --json              one JSON object per address on standard output when it ends,\n"
           "                      with the keys address, audio_address, file, bytes, seconds,\n"
           "                      outcome (complete, skipped or failed), reason,\n"
           "                      resumed_bytes, part_kept and retries\n"
           "  -h, --help          this text\n"
           "  --version           the version\n"
           "\n"
           "Progress goes to standard error: on a terminal one live line per running\n"
           "download, else one line when a download starts and one when it ends.\n"
           "\n"
           "Without --proxy, the environment gives the proxy as curl reads it: http_proxy\n"
           "(lower case only) for http addresses, https_proxy or HTTPS_PROXY for https,\n"
           "else all_proxy or ALL_PROXY; no_proxy or NO_PROXY as --noproxy. On Windows,\n"
           "without either, the user's system proxy. A play page and its audio each take\n"
           "the proxy chosen for their own address.\n"
           "\n"
           "Exit status: 0 when every address ended complete or skipped, 1 when any\n"
           "failed, 2 for a usage error, 130 after Ctrl+C.\n"
           "\n"
           "Examples:\n"
           "  qzln-get -d ~/Music http://www.qzln.com/play/12345.html\n"
           "  qzln-get -j 4 -i tracks.txt --json > results.jsonl\n";
}

}  // namespace cli
