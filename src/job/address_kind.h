// Which addresses name the audio file itself.
#pragma once

#include <string>

namespace job {

// An address with a scheme whose path (before any "?" or "#") ends in ".mp3", in any case.
bool IsDirectAudioAddress(const std::string& address);

// Why the terminal program does not fetch the address at all, to be said before anything
// else is shown of it: a scheme other than http and https, or a port outside 1 to 65535.
// Empty otherwise; other faults are named by the fetch that meets them.
std::string AddressRefusal(const std::string& address);

// The address without its query and fragment: a direct address is named after its path.
std::string WithoutQuery(const std::string& address);

}  // namespace job
