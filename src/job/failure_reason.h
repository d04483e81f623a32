// One line on why a page or a download failed, from what the engine reports: one table of
// the engine's failures, and one way to word a proxy's refusal, for both.
#pragma once

#include <string>

#include "engine/download.h"
#include "engine/proxy_address.h"
#include "job/page_route.h"

namespace job {

// `proxy`: the route the download took, nullptr for direct; named in the line, without
// its user and password.
std::string AudioFailureReason(const engine::TaskReport& report, const engine::ProxyAddress* proxy = nullptr);

// Why a page brought no track: empty when it came whole with 200.
std::string PageFailureReason(const PageFetched& page, const engine::ProxyAddress* proxy);

}  // namespace job
