// One line on why a download failed, from what the engine reports.
#pragma once

#include <string>

#include "engine/download.h"

namespace cli {

std::string AudioFailureReason(const engine::TaskReport& report);

}  // namespace cli
