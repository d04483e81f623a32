// The few system calls of bench/plain_reader: a blocking TCP client and a file written at
// offsets, with nothing of the engine between them and the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plain {

bool Startup();
// A connected socket, or -1.
intptr_t Connect(const std::string& host, int port);
bool SendAll(intptr_t s, const char* data, size_t size);
// Bytes received, 0 at the end, -1 on failure.
long Receive(intptr_t s, char* buffer, size_t capacity);
void CloseSocket(intptr_t s);

// A new file of `length` bytes, or -1.
intptr_t OpenTarget(const std::string& path, int64_t length);
bool WriteAt(intptr_t f, int64_t offset, const char* data, size_t size);
void CloseFile(intptr_t f);

}  // namespace plain
