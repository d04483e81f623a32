#include "job/address_kind.h"

namespace job {

std::string WithoutQuery(const std::string& address) {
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
    if (path.size() < 5)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".mp3";
}

}  // namespace job
