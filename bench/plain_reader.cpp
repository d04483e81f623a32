// plain_reader http://HOST[:PORT]/PATH TARGET [CONNECTIONS [READ_BYTES]]: the least a
// download on that many connections (five by default) can do, as a yardstick for the engine
// in bench/run and for qzln-get in bench/get.sh: the first answer gives the length and
// serves the first block, one more connection per further block asks for it with a Range,
// each reads READ_BYTES (10240 by default, the engine's reads) at a time and writes them at
// their offset. No retries, no events, no locks. Exit code 0 when every byte arrived.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plain_io.h"

namespace {

size_t readSize = 10240;

struct Target {
    std::string host, hostPort, path;
    int port = 80;
};

bool ParseAddress(const std::string& a, Target* t) {
    const std::string scheme = "http://";
    if (a.compare(0, scheme.size(), scheme) != 0)
        return false;
    size_t slash = a.find('/', scheme.size());
    if (slash == std::string::npos)
        return false;
    t->hostPort = a.substr(scheme.size(), slash - scheme.size());
    t->path = a.substr(slash);
    size_t colon = t->hostPort.find(':');
    t->host = t->hostPort.substr(0, colon);
    if (colon != std::string::npos)
        t->port = std::atoi(t->hostPort.c_str() + colon + 1);
    return true;
}

// Sends the request and reads up to the end of the answer head; the body bytes read with
// it are left in `rest`. -1 when the connection failed, else the Content-Length (0 if none).
int64_t Open(const Target& t, intptr_t* s, const char* range, std::string* rest) {
    *s = plain::Connect(t.host, t.port);
    if (*s < 0)
        return -1;
    std::string request =
        "GET " + t.path + " HTTP/1.1\r\nHost: " + t.hostPort + "\r\n" + range + "Connection: close\r\n\r\n";
    if (!plain::SendAll(*s, request.data(), request.size()))
        return -1;
    std::string head;
    std::vector<char> buffer(readSize);
    size_t end;
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
        long n = plain::Receive(*s, buffer.data(), buffer.size());
        if (n <= 0)
            return -1;
        head.append(buffer.data(), static_cast<size_t>(n));
    }
    *rest = head.substr(end + 4);
    head.resize(end);
    size_t at = head.find("\r\nContent-Length: ");
    return at == std::string::npos ? 0 : std::atoll(head.c_str() + at + 18);
}

// Reads the block [from, to) from the open answer into the file; false on a short answer.
bool Fetch(intptr_t s, intptr_t file, int64_t from, int64_t to, const std::string& rest) {
    std::vector<char> buffer(readSize);
    size_t first = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(rest.size()), to - from));
    if (first > 0 && !plain::WriteAt(file, from, rest.data(), first))
        return false;
    from += static_cast<int64_t>(first);
    while (from < to) {
        long n = plain::Receive(s, buffer.data(),
                                static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(readSize), to - from)));
        if (n <= 0 || !plain::WriteAt(file, from, buffer.data(), static_cast<size_t>(n)))
            return false;
        from += n;
    }
    plain::CloseSocket(s);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Target t;
    if (argc < 3 || !ParseAddress(argv[1], &t) || !plain::Startup()) {
        std::fprintf(stderr, "usage: plain_reader http://HOST[:PORT]/PATH TARGET [CONNECTIONS [READ_BYTES]]\n");
        return 2;
    }
    const int n = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (argc > 4)
        readSize = static_cast<size_t>(std::max(1, std::atoi(argv[4])));
    intptr_t first = -1;
    std::string rest;
    const int64_t length = Open(t, &first, "", &rest);
    if (length <= 0)
        return 1;
    const intptr_t file = plain::OpenTarget(argv[2], length);
    if (file < 0)
        return 1;
    const int64_t each = length / n;
    std::vector<std::thread> workers;
    std::vector<char> ok(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const int64_t from = each * i, to = i == n - 1 ? length : each * (i + 1);
        workers.emplace_back([&, i, from, to, first] {
            if (i == 0) {
                ok[0] = Fetch(first, file, from, to, rest);
                return;
            }
            intptr_t s = -1;
            std::string range = "Range: bytes=" + std::to_string(from) + "-" + std::to_string(to - 1) + "\r\n";
            std::string body;
            ok[static_cast<size_t>(i)] =
                Open(t, &s, range.c_str(), &body) == to - from && Fetch(s, file, from, to, body);
        });
    }
    for (auto& w : workers)
        w.join();
    plain::CloseFile(file);
    for (char k : ok)
        if (!k)
            return 1;
    return 0;
}
