// The terminal program natively: its arguments are UTF-8 already.
#include <string>
#include <vector>

#include "cli/run.h"

int main(int argc, char** argv) {
    return cli::RunCli(std::vector<std::string>(argv + 1, argv + argc));
}
