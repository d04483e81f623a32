/*
 * Reads the values of the options for hosts that ration their clients into a Politeness.
 * ParseDecimal is the one number reader: unsigned digits with an optional fraction, with the
 * unread rest handed back. ParseWhole builds whole-number ranges on it, and ParseRate builds
 * binary-unit rates. ApplyPoliteOption chooses a parser by the canonical option name, writes the
 * field only when the value is accepted, and otherwise returns false with an English message.
 */
#include "cli/polite_options.h"

#include <cmath>

namespace cli {
namespace {

// A decimal number with an optional fraction; the rest of the text after it in *rest.
bool ParseDecimal(const std::string& text, double* value, std::string* rest) {
    size_t i = 0;
    double v = 0;
    bool digits = false;
    // At most 12 integer digits are read. "1234567890123" leaves "3" in *rest, which every caller
    // refuses. No sign is read, so "-1" has no digits and fails.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 12; ++i, digits = true)
        v = v * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10, digits = true)
            v += (text[i] - '0') * scale;
    }
    // ".5" and "5." both count, because a digit on either side of the point is enough.
    if (!digits)
        return false;
    *value = v;
    *rest = text.substr(i);
    return true;
}

bool ParseWhole(const std::string& text, int low, int high, int* value) {
    double v = 0;
    std::string rest;
    // Any '.' is refused even when the number is whole, so "3.0" fails. Both bounds are inclusive.
    if (!ParseDecimal(text, &v, &rest) || !rest.empty() || text.find('.') != std::string::npos || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseRate(const std::string& text, int64_t* bytesPerSecond) {
    double v = 0;
    std::string unit;
    if (!ParseDecimal(text, &v, &unit))
        return false;
    double scale = 1;
    // Only a single letter after the number is a unit, so "500kB" is refused.
    if (unit == "k" || unit == "K")
        scale = 1024;
    else if (unit == "m" || unit == "M")
        scale = 1024.0 * 1024;
    else if (unit == "g" || unit == "G")
        scale = 1024.0 * 1024 * 1024;
    else if (!unit.empty())
        return false;
    // "500k" gives 512000 and "1.5M" gives 1572864. "0.5" floors to 0 and is refused as under 1
    // byte per second.
    const double rate = std::floor(v * scale);
    if (rate < 1 || rate > 1e15)
        return false;
    *bytesPerSecond = static_cast<int64_t>(rate);
    return true;
}

bool ApplyPoliteOption(const std::string& name, const std::string& value, Politeness* p, std::string* error) {
    if (name == "--random-wait") {
        p->randomWait = true;
        return true;
    }
    if (name == "--retry") {
        if (ParseWhole(value, 0, 999, &p->retry))
            return true;
        *error = "--retry takes a number of retries from 0 to 999, not \"" + value + "\"";
    } else if (name == "--max-wait") {
        if (ParseWhole(value, 0, 86400, &p->maxWaitSeconds))
            return true;
        *error = "--max-wait takes whole seconds from 0 to 86400, not \"" + value + "\"";
    } else if (name == "--max-per-host") {
        if (ParseWhole(value, 1, 64, &p->maxPerHost))
            return true;
        *error = "--max-per-host takes a number of connections from 1 to 64, not \"" + value + "\"";
    } else if (name == "--limit-rate") {
        if (ParseRate(value, &p->limitRate))
            return true;
        *error = "--limit-rate takes bytes per second with an optional k, M or G, such as 500k, not \"" + value + "\"";
    } else if (name == "--wait") {
        double seconds = 0;
        std::string rest;
        // No lower check is needed because ParseDecimal reads no sign. "0.5" gives 500 ms, rounded
        // to the nearest millisecond.
        if (ParseDecimal(value, &seconds, &rest) && rest.empty() && seconds <= 86400) {
            p->waitMs = static_cast<int64_t>(std::llround(seconds * 1000));
            return true;
        }
        *error = "--wait takes seconds from 0 to 86400, such as 2 or 0.5, not \"" + value + "\"";
    }
    // An unknown name also ends here, with *error left as it was.
    return false;
}

}  // namespace cli
