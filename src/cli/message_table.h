// The catalogue's rows, shared by the files that hold them.
#pragma once

#include <cstddef>
#include <iterator>

#include "cli/messages.h"

namespace cli {

struct MessageText {
    Msg id;
    const char* en;
    const char* zh;
};

// Checked at compile time: row i holds the message first + i.
template <size_t N>
constexpr bool InIdOrder(const MessageText (&rows)[N], Msg first) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].id) != static_cast<size_t>(first) + i)
            return false;
    return true;
}

// The rows of -h, from Msg::kHelpFirst on.
const MessageText* HelpTexts();

}  // namespace cli
