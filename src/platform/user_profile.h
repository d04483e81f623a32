// What the system says about its user: the language of the messages and the folder where
// a program's settings live.
#pragma once

#include <string>

namespace platform {

// Natively the C library's choice for messages: LC_ALL, else LC_MESSAGES, else LANG (the
// first one set and not empty), e.g. "zh_CN.UTF-8"; "" when none is. On Windows the user's
// UI language as a locale name, e.g. "zh-CN".
std::string MessagesLocale();

// The folder for the user's settings, in UTF-8: natively $XDG_CONFIG_HOME (when absolute),
// else ~/.config; on Windows the roaming application data (%APPDATA%). "" when unknown.
std::string UserConfigFolder();

}  // namespace platform
