/*
 * Runs the qzln-get executable named by QZLN_GET_EXE as a child process, with its stdin fed from a
 * file and its stdout and stderr sent to files under the scratch folder. Start and Spawn launch
 * the child, and Wait reaps it and then reads those files back. Run is Start followed by Wait,
 * while RunOnTerminal and RunThroughPipe spawn script or bash around a quoted command line
 * instead. Each spawn rewrites scratch/stdin, stdout and stderr, so only one child at a time can
 * use a given scratch folder.
 */
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace clitest {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The input is written and its stream closed before the fork, so the child opens a complete file.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& scratch, const std::string& input) {
    { std::ofstream(scratch + "/stdin", std::ios::binary) << input; }
    pid_t pid = fork();
    if (pid == 0) {
        int in = open((scratch + "/stdin").c_str(), O_RDONLY);
        int out = open((scratch + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((scratch + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so args[0] must be a full path.
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the parent's atexit handlers and stdio
        // buffers copied into the child.
        _exit(127);
    }
    return pid;
}

}  // namespace

pid_t Start(const std::vector<std::string>& args, const std::string& scratch, const std::string& input) {
    std::vector<std::string> argv{QZLN_GET_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, scratch, input);
}

// Polls every 20 ms without blocking; past the deadline the child is killed and reaped, and
// exitCode stays -1.
Finished Wait(pid_t pid, const std::string& scratch, int seconds) {
    Finished f;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A death by signal maps to 128 plus its number, so SIGKILL gives 137.
            f.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    f.out = ReadAll(scratch + "/stdout");
    f.err = ReadAll(scratch + "/stderr");
    return f;
}

Finished Run(const std::vector<std::string>& args, const std::string& scratch, const std::string& input) {
    return Wait(Start(args, scratch, input), scratch);
}

namespace {

// Each argument is wrapped in single quotes with no escaping, so an argument holding a quote would
// break the command.
std::string CommandLine(const std::vector<std::string>& args) {
    std::string command = "'" QZLN_GET_EXE "'";
    for (const std::string& a : args)
        command += " '" + a + "'";  // the tests' arguments hold no quote
    return command;
}

}  // namespace

Finished RunOnTerminal(const std::vector<std::string>& args, const std::string& scratch) {
    // script gives the program a terminal of its own; -e passes its exit code on.
    return Wait(Spawn({"/usr/bin/script", "-qfec", CommandLine(args), "/dev/null"}, scratch, ""), scratch);
}

Finished RunThroughPipe(const std::vector<std::string>& args, const std::string& scratch) {
    // pipefail makes the program's exit status, not cat's, the exit status of bash.
    return Wait(Spawn({"/bin/bash", "-c", "set -o pipefail; " + CommandLine(args) + " 2>&1 | cat"}, scratch, ""),
                scratch);
}

std::string JsonField(const std::string& object, const std::string& key) {
    std::string needle = "\"" + key + "\":";
    size_t at = object.find(needle);
    if (at == std::string::npos)
        return "";
    at += needle.size();
    if (object[at] != '"') {
        size_t end = object.find_first_of(",}", at);
        return object.substr(at, end - at);
    }
    std::string value;
    for (size_t i = at + 1; i < object.size() && object[i] != '"'; ++i) {
        if (object[i] == '\\' && i + 1 < object.size())
            ++i;
        value += object[i];
    }
    return value;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace clitest
