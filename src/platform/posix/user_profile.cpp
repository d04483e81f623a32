/*
 * Reads the user's message locale and configuration folder from environment variables, treating an
 * unset variable and an empty one alike.
 */
#include "platform/user_profile.h"

#include <cstdlib>

namespace platform {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string MessagesLocale() {
    // The first non-empty wins in this order; with LC_ALL unset and LC_MESSAGES "de_DE.UTF-8",
    // that value is returned.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = Variable(name);
        if (!value.empty())
            return value;
    }
    return std::string();
}

std::string UserConfigFolder() {
    // A relative XDG_CONFIG_HOME is ignored, as the freedesktop base-directory rules ask.
    std::string xdg = Variable("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/')
        return xdg;
    std::string home = Variable("HOME");
    // With HOME unset, no folder is given.
    return home.empty() ? std::string() : home + "/.config";
}

}  // namespace platform
