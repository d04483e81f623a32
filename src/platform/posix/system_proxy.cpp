// No system-wide proxy setting to read here: the environment's variables are the terminal
// program's own business.
#include "platform/system_proxy.h"

namespace platform {

std::string SystemProxyFor(const std::string&) {
    return std::string();
}

}  // namespace platform
