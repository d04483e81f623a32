/*
 * Win32 side of plain_io with the same contract: Winsock sockets and a file HANDLE carried as
 * intptr_t, -1 on failure. Startup must succeed, loading Winsock 2.2, before any socket call here.
 */
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "plain_io.h"

namespace plain {

bool Startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

intptr_t Connect(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
        return -1;
    SOCKET s = INVALID_SOCKET;
    for (addrinfo* a = list; a && s == INVALID_SOCKET; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s != INVALID_SOCKET && connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
            closesocket(s);
            s = INVALID_SOCKET;
        }
    }
    freeaddrinfo(list);
    // INVALID_SOCKET is mapped to -1 to match the header's contract.
    return s == INVALID_SOCKET ? -1 : static_cast<intptr_t>(s);
}

bool SendAll(intptr_t s, const char* data, size_t size) {
    while (size > 0) {
        int n = send(static_cast<SOCKET>(s), data, static_cast<int>(size), 0);
        // SOCKET_ERROR and zero both end the send as a failure.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long Receive(intptr_t s, char* buffer, size_t capacity) {
    // On failure recv returns SOCKET_ERROR, which is -1, so the header's 0 and -1 meanings hold
    // without translation.
    return recv(static_cast<SOCKET>(s), buffer, static_cast<int>(capacity), 0);
}

void CloseSocket(intptr_t s) {
    closesocket(static_cast<SOCKET>(s));
}

intptr_t OpenTarget(const std::string& path, int64_t length) {
    // CREATE_NEW fails when the file exists, like O_EXCL; FILE_SHARE_READ lets others read the
    // file while it is written.
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size;
    size.QuadPart = length;
    // Moving the pointer to `length` and calling SetEndOfFile sizes the file, e.g. length 1000
    // gives a 1000-byte file.
    if (!SetFilePointerEx(h, size, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
        CloseHandle(h);
        return -1;
    }
    return reinterpret_cast<intptr_t>(h);
}

bool WriteAt(intptr_t f, int64_t offset, const char* data, size_t size) {
    while (size > 0) {
        // A fresh OVERLAPPED per pass carries this write's offset split into halves: offset
        // 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        OVERLAPPED o{};
        o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        o.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        // Zero bytes written counts as failure so the loop cannot spin.
        if (!WriteFile(reinterpret_cast<HANDLE>(f), data, static_cast<DWORD>(size), &written, &o) || written == 0)
            return false;
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

void CloseFile(intptr_t f) {
    CloseHandle(reinterpret_cast<HANDLE>(f));
}

}  // namespace plain
