/*
 * Picks how many connections share a file, so each gets at least minBytesPerConnection bytes.
 */
#include "engine/task_options.h"

#include <algorithm>

namespace engine {

int ConnectionsFor(int32_t length, int connections, const TaskOptions& options) {
    if (options.minBytesPerConnection <= 0)
        return connections;
    // Example: 10 bytes at a minimum of 4 gives 2 connections; 3 bytes gives 1.
    return std::clamp(length / options.minBytesPerConnection, 1, std::max(connections, 1));
}

}  // namespace engine
