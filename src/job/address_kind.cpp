/*
 * Decides from the address text alone whether it names an .mp3 file directly. It also decides
 * whether the terminal program refuses the address early, using ParseUrl's fault for the port
 * check.
 */
#include "job/address_kind.h"

#include "engine/url.h"
#include "platform/ascii.h"

namespace job {

std::string WithoutQuery(const std::string& address) {
    // Whichever of "?" or "#" comes first ends the kept part.
    return address.substr(0, address.find_first_of("?#"));
}

bool IsDirectAudioAddress(const std::string& address) {
    size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return false;
    std::string rest = WithoutQuery(address.substr(scheme + 3));
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return false;
    std::string path = rest.substr(slash);
    // A path starts with "/", so "/.mp3" (5 bytes) is the shortest path that can match.
    if (path.size() < 5)
        return false;
    return platform::EqualNoCase(std::string_view(path).substr(path.size() - 4), ".mp3");
}

std::string AddressRefusal(const std::string& address) {
    const size_t sep = address.find("://");
    // Only a non-empty scheme before "://" is checked here; other shapes are left to ParseUrl.
    if (sep != std::string::npos && sep > 0) {
        const std::string scheme = platform::ToLowerAscii(std::string_view(address).substr(0, sep));
        if (scheme != "http" && scheme != "https")
            return "the address's scheme is not supported";
    }
    engine::Url url;
    engine::UrlFault fault = engine::UrlFault::kNone;
    // Only a port fault is named; every other ParseUrl refusal leaves the answer empty.
    if (!engine::ParseUrl(address, &url, &fault) && fault == engine::UrlFault::kPortRange)
        return "the address's port is out of range (1 to 65535)";
    return std::string();
}

}  // namespace job
