/*
 * Formats the numbers of a running download for a terminal line: sizes in binary units, durations
 * as clock time, and a bar of "#" and ".". LiveLine puts them together and fits the whole line
 * into the given columns, shortening the file name first. WaitText gives the pause before the next
 * try, phrased by the kind of wait.
 */
#include "cli/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/messages.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace cli {

std::string FormatBytes(int64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    double v = static_cast<double>(bytes);
    int unit = -1;
    // The loop stops at TiB, so larger values stay in TiB: 1536 bytes become 1.5 with unit 0,
    // shown as "1.50 KiB".
    while (v >= 1024 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    char text[32];
    // Fewer decimals as the value grows: 150000 bytes are 146.48 KiB and show as "146 KiB".
    std::snprintf(text, sizeof text, v < 10 ? "%.2f %s" : v < 100 ? "%.1f %s" : "%.0f %s", v, units[unit]);
    return text;
}

std::string FormatDuration(double seconds) {
    // !(seconds >= 0) also catches NaN; negatives and anything over 100 hours show "--:--".
    if (!(seconds >= 0) || seconds > 360000)
        return "--:--";
    long s = std::lround(seconds);
    char text[32];
    // 3725 seconds show as "1:02:05"; 125 seconds take the short form "2:05".
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string FormatBar(int64_t done, int64_t length, int width) {
    // done is clamped to length, so with done 50, length 200 and width 20, 5 cells are filled. An
    // unknown or zero length gives an empty bar.
    int filled = length > 0 ? static_cast<int>(std::min<int64_t>(done, length) * width / length) : 0;
    std::string bar = "[";
    bar.append(static_cast<size_t>(filled), '#').append(static_cast<size_t>(width - filled), '.');
    return bar + "]";
}

std::string LiveLine(const std::string& name, int64_t done, int64_t length, double bytesPerSecond, int columns) {
    // Appended piece by piece: GCC 12 misreads a literal plus a temporary (-Wrestrict).
    std::string stats = " ";
    stats += FormatBytes(done);
    if (length >= 0) {
        // A known length of zero counts as finished, 100%.
        int percent = length > 0 ? static_cast<int>(std::min<int64_t>(done, length) * 100 / length) : 100;
        stats.append("/").append(FormatBytes(length)).append(" ").append(std::to_string(percent)).append("%");
    }
    stats.append(" ").append(FormatBytes(static_cast<int64_t>(bytesPerSecond))).append("/s");
    // Without a known length or a speed, left is -1, which FormatDuration shows as "--:--".
    double left = length >= 0 && bytesPerSecond > 0 ? static_cast<double>(length - done) / bytesPerSecond : -1;
    stats.append(" ").append(Text(Msg::kTimeLeft, {FormatDuration(left)}));
    // The bar takes what is left beside a name of 20 columns, at most 20 cells.
    const int barCells = std::min(20, columns - DisplayWidth(stats) - 20 - 3);
    if (barCells >= 5)
        stats = std::string(" ").append(FormatBar(done, length, barCells)).append(stats);
    // The name keeps at least 8 columns even when the stats leave less; the final FitWidth then
    // cuts the line to columns.
    const int nameRoom = std::max(8, columns - DisplayWidth(stats));
    std::string shown = ShownText(name);
    if (DisplayWidth(shown) > nameRoom)
        shown = FitWidth(shown, nameRoom - 3) + "...";
    shown += std::string(static_cast<size_t>(std::max(0, nameRoom - DisplayWidth(shown))), ' ');
    return FitWidth(shown + stats, columns);
}

std::string WaitText(int status, std::chrono::steady_clock::duration left) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    // Rounded up to whole seconds, so 1001 ms show as 2 and a passed deadline shows as 0.
    const std::string seconds = std::to_string(ms <= 0 ? 0 : (ms + 999) / 1000);
    // A positive status means a busy server's HTTP status, 0 means no connection, and a negative
    // one means pacing.
    if (status > 0)
        return Text(Msg::kWaitBusy, {std::to_string(status), seconds});
    if (status == 0)
        return Text(Msg::kWaitNoConnection, {seconds});
    return Text(Msg::kWaitPacing, {seconds});
}

}  // namespace cli
