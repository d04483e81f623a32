/*
 * POSIX side of plain_io: a blocking TCP client over getaddrinfo and a target file sized up front
 * and written with pwrite. Socket and file descriptors travel as intptr_t, so -1 marks failure,
 * and calls interrupted by a signal (EINTR) are simply retried.
 */
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "plain_io.h"

namespace plain {

bool Startup() {
    return true;
}

intptr_t Connect(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
        return -1;
    int s = -1;
    // Tries each resolved address in turn until one connects; a socket whose connect fails is
    // closed before the next try.
    for (addrinfo* a = list; a && s < 0; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s >= 0 && connect(s, a->ai_addr, a->ai_addrlen) != 0) {
            close(s);
            s = -1;
        }
    }
    freeaddrinfo(list);
    return s;
}

bool SendAll(intptr_t s, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has closed return an error here instead of raising
        // SIGPIPE, which would end the process.
        ssize_t n = send(static_cast<int>(s), data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero count is treated as failure so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long Receive(intptr_t s, char* buffer, size_t capacity) {
    for (;;) {
        ssize_t n = recv(static_cast<int>(s), buffer, capacity, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

void CloseSocket(intptr_t s) {
    close(static_cast<int>(s));
}

intptr_t OpenTarget(const std::string& path, int64_t length) {
    // O_EXCL makes open fail when the file already exists, so no file is overwritten; ftruncate
    // then gives it the full length so every block's offset lies inside it.
    int f = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (f >= 0 && ftruncate(f, static_cast<off_t>(length)) != 0) {
        close(f);
        return -1;
    }
    return f;
}

bool WriteAt(intptr_t f, int64_t offset, const char* data, size_t size) {
    while (size > 0) {
        // pwrite takes its own offset and leaves the shared file position alone, so worker threads
        // can write their blocks through one descriptor at once.
        ssize_t n = pwrite(static_cast<int>(f), data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

void CloseFile(intptr_t f) {
    close(static_cast<int>(f));
}

}  // namespace plain
