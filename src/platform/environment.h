// The process's environment variables, in UTF-8. On Windows their names ignore case, so
// http_proxy and HTTP_PROXY are one variable there.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Nothing when the variable is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace platform
