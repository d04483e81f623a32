// Memory that cannot be had is one of the window runtime's fatal errors. These operators
// replace the library's for the window programs alone (an object library, not a member of
// the platform archive): a program that only links the engine, such as the terminal
// program or the benchmark driver, would otherwise pull the whole window runtime and its
// DLLs in with its first `new`.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/ui_runtime.h"
#include "platform/win32/runtime_state.h"

// The byte count goes into the message; the tool has no path that could go on without the
// memory it asked for.
namespace {

[[noreturn]] void OutOfMemory(std::size_t bytes) {
    static std::atomic<bool> reporting{false};
    if (reporting.exchange(true))
        ::ExitProcess(static_cast<UINT>(-1));  // failed again while reporting
    std::string message = platform::win32::Texts().outOfMemory;
    if (const size_t at = message.find("%d"); at != std::string::npos)
        message.replace(at, 2, std::to_string(bytes));
    platform::FatalError(message);
}

}  // namespace

void* operator new(std::size_t bytes) {
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    OutOfMemory(bytes);
}
void* operator new[](std::size_t bytes) {
    return ::operator new(bytes);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
