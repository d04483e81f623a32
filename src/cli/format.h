// Numbers as the terminal program shows them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

// "512 B", "1.5 KiB", "3.40 MiB", "1.20 GiB".
std::string FormatBytes(int64_t bytes);
// "0:07", "12:34", "1:02:03"; "--:--" when not known (negative).
std::string FormatDuration(double seconds);
// "[#####.....]" with `width` cells inside the brackets.
std::string FormatBar(int64_t done, int64_t length, int width);

// One live line: the name, the bar, received/total, percent, speed and time left, fitted
// into `columns` columns (the name, escaped for the terminal, gives way first).
std::string LiveLine(const std::string& name, int64_t done, int64_t length, double bytesPerSecond, int columns);

// What a job waits for, `left` more: "server busy (HTTP 503), retrying in 2 s" after a
// temporary answer, "no connection, retrying in 5 s" after a network failure (status 0),
// "waiting 2 s before the next file of this host" (job::JobProgress::kPacing).
std::string WaitText(int status, std::chrono::steady_clock::duration left);

}  // namespace cli
