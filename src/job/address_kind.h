// Which addresses name the audio file itself.
#pragma once

#include <string>

namespace job {

// An address with a scheme whose path (before any "?" or "#") ends in ".mp3", in any case.
bool IsDirectAudioAddress(const std::string& address);

// The address without its query and fragment: a direct address is named after its path.
std::string WithoutQuery(const std::string& address);

}  // namespace job
