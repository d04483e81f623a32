// changing_server PORT FILE_A FILE_B MODE RATE: a file that changes on the server during a
// download, for bench/changing.sh. The first answer is FILE_A, every later one FILE_B (of
// the same length), each paced at RATE bytes a second. MODE: "tag" (a strong ETag and a
// Last-Modified), "date" (Last-Modified only), "none" (no validator), "tag-ignored" (tags,
// If-Range not looked at), "new-tag" (FILE_A's bytes always, a new ETag on every answer).
// Prints "ready" once it serves; runs until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/http_test_server.h"
#include "support/versioned_file.h"

namespace {

std::shared_ptr<const std::string> Load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: changing_server PORT FILE_A FILE_B MODE RATE\n");
        return 2;
    }
    using O = testsupport::VersionedFileOptions;
    O o;
    const std::string mode = argv[4];
    if (mode == "date")
        o.validators = O::Validators::kLastModifiedOnly;
    else if (mode == "none")
        o.validators = O::Validators::kNone;
    else if (mode == "tag-ignored")
        o.ifRange = O::IfRange::kIgnored;
    else if (mode == "new-tag")
        o.newTagEveryAnswer = true;
    else if (mode != "tag") {
        std::fprintf(stderr, "changing_server: unknown mode %s\n", argv[4]);
        return 2;
    }
    o.bytesPerSecond = std::atoi(argv[5]);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    testsupport::HttpTestServer server(std::atoi(argv[1]));
    server.SetDefault(testsupport::ServeVersions(Load(argv[2]), Load(argv[3]), o));
    // Only now does every request get the file: before, the server would answer 404.
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
