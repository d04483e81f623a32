// wan_server PORT FILE LOG [--burst BYTES MS] [--cut MIN MAX]: the test server's file
// answer as a standalone program for the slow-link benchmark. Serves FILE at every path on
// 127.0.0.1:PORT (Range included), in bursts or cut at random, and appends one line per
// answer to LOG: "CONNECTION BYTES_SENT TARGET", the form of the benchmark's nginx log.
// Runs until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "support/http_test_server.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wan_server PORT FILE LOG [--burst BYTES MS] [--cut MIN MAX]\n");
        return 2;
    }
    testsupport::FileOptions options;
    for (int i = 4; i < argc; i += 3) {
        if (i + 2 >= argc) {
            std::fprintf(stderr, "wan_server: %s needs two values\n", argv[i]);
            return 2;
        }
        if (std::strcmp(argv[i], "--burst") == 0) {
            options.burstBytes = std::strtoul(argv[i + 1], nullptr, 10);
            options.burstEveryMs = std::atoi(argv[i + 2]);
        } else if (std::strcmp(argv[i], "--cut") == 0) {
            options.cutMin = std::strtoul(argv[i + 1], nullptr, 10);
            options.cutMax = std::strtoul(argv[i + 2], nullptr, 10);
        } else {
            std::fprintf(stderr, "wan_server: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::ifstream in(argv[2], std::ios::binary);
    auto content = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(stderr, "wan_server: cannot read %s\n", argv[2]);
        return 1;
    }
    std::FILE* log = std::fopen(argv[3], "a");
    if (!log) {
        std::fprintf(stderr, "wan_server: cannot write %s\n", argv[3]);
        return 1;
    }
    // The signals are taken by sigwait below, never by a handler on a server thread.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::mutex logMutex;
    testsupport::Handler file = testsupport::ServeFile(content, options);
    testsupport::HttpTestServer server(std::atoi(argv[1]));
    server.SetDefault([&](const testsupport::Request& req, testsupport::Connection& c) {
        file(req, c);
        std::lock_guard lock(logMutex);
        std::fprintf(log, "%d %llu %s\n", req.connectionIndex, static_cast<unsigned long long>(c.sent()),
                     req.target.c_str());
        std::fflush(log);
    });
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    std::fclose(log);
    return 0;
}
