// Sizes of the window's table scaled to a display.
#include "platform/window_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each want is value × dpi / 96 with an exact half rounded away from zero, in both signs: -2 at
// 120 is -2.5 and gives -3, while 1 at 120 is 1.25 and gives 1.
TEST(ScaleToDpi, RoundsHalvesAwayFromZeroAsMulDiv) {
    const struct {
        int value, dpi, want;
    } cases[] = {
        {127, 144, 191},                                           // 190.5
        {41, 144, 62},                                             // 61.5
        {1, 120, 1},                                               // 1.25
        {2, 120, 3},                                               // 2.5
        {-2, 120, -3},                                             // -2.5
        {-3, 48, -2},                                              // -1.5
        {-8, 168, -14},                                            // exact
        {0, 288, 0},     {359, 96, 359}, {1 << 24, 288, 3 << 24},  // no overflow on the way
    };
    // The last case needs 2^24 × 288, past 2^31, on the way to 3 × 2^24, so it passes only if the
    // product is formed in a wider type.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(platform::ScaleToDpi(c.value, c.dpi), c.want);
    }
}

}  // namespace
