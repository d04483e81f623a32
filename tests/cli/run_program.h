// Runs the real qzln-get as a child process, its output read from files (not a terminal),
// or on a pseudo-terminal through script(1).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace clitest {

struct Finished {
    int exitCode = -1;  // -1 when it did not end in time (it is killed then)
    std::string out, err;
};

// Starts the program with the arguments; stdout and stderr go to files under `scratch`.
pid_t Start(const std::vector<std::string>& args, const std::string& scratch, const std::string& input = "");
// Waits at most `seconds` for it to end and reads what it wrote.
Finished Wait(pid_t pid, const std::string& scratch, int seconds = 60);
Finished Run(const std::vector<std::string>& args, const std::string& scratch, const std::string& input = "");

// The program on a pseudo-terminal: what the terminal received, stdout and stderr together.
Finished RunOnTerminal(const std::vector<std::string>& args, const std::string& scratch);

// The program with its stdout and stderr into one pipe: what came through it.
Finished RunThroughPipe(const std::vector<std::string>& args, const std::string& scratch);

// The value of a string or number field of a flat one-line JSON object; "" when absent.
std::string JsonField(const std::string& object, const std::string& key);
// The lines of the text.
std::vector<std::string> Lines(const std::string& text);

// A file's bytes (empty when it cannot be read), and a file written with these bytes.
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace clitest
