// One line on why a download failed, from what the engine reports.
#pragma once

#include <string>

#include "engine/download.h"
#include "engine/proxy_address.h"

namespace job {

// `proxy`: the route the download took, nullptr for direct; named in the line, without
// its user and password.
std::string AudioFailureReason(const engine::TaskReport& report, const engine::ProxyAddress* proxy = nullptr);

}  // namespace job
