#include "ui/main_window_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "ui/controls.h"

namespace platform {
void PrintTo(const Box& b, std::ostream* out) {
    *out << b.left << "," << b.top << " " << b.width << "x" << b.height;
}
void PrintTo(const Size& s, std::ostream* out) {
    *out << s.width << "x" << s.height;
}
}  // namespace platform

namespace {

using platform::Box;
using platform::Size;

const platform::ControlLayout& Entry(int id) {
    for (const platform::ControlLayout& c : MainWindowLayout().controls)
        if (c.id == id)
            return c;
    ADD_FAILURE() << "no control " << id;
    return MainWindowLayout().controls.front();
}

TEST(MainWindowLayout, At96DpiEveryControlStaysWhereTheTablePutsIt) {
    const platform::WindowLayout& layout = MainWindowLayout();
    for (const platform::ControlLayout& c : layout.controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ScaledBox(c, 96), (Box{c.left, c.top, c.width, c.height}));
    }
    EXPECT_EQ(platform::ScaledStatusEdges(layout, 96), (std::array<int, 4>{90, 180, 270, 354}));
    // Whatever the frame measures, the outer size at 96 DPI is the table's.
    for (Size frame : {Size{6, 25}, Size{8, 31}, Size{0, 0}}) {
        EXPECT_EQ(platform::ScaledOuterSize(layout, 96, frame, frame), (Size{359, 262}));
    }
}

TEST(MainWindowLayout, ScalesWithTheDisplay) {
    // The controls that meet the rounding: halves (按钮2 at 120 and 144), a negative left
    // (透明标签2), the progress bar above the docked status bar.
    const struct {
        int dpi;
        Box button2, label2, progress;
        std::array<int, 4> edges;
        Size frame, outer;  // a frame as Wine measures it at that DPI, and the outer size it gives
    } cases[] = {
        {96, {312, 127, 41, 20}, {-8, 104, 376, 20}, {0, 192, 354, 22}, {90, 180, 270, 354}, {6, 25}, {359, 262}},
        {120, {390, 159, 51, 25}, {-10, 130, 470, 25}, {0, 240, 443, 28}, {113, 225, 338, 443}, {6, 30}, {447, 326}},
        {144, {468, 191, 62, 30}, {-12, 156, 564, 30}, {0, 288, 531, 33}, {135, 270, 405, 531}, {6, 34}, {536, 390}},
        {168, {546, 222, 72, 35}, {-14, 182, 658, 35}, {0, 336, 620, 39}, {158, 315, 473, 620}, {6, 39}, {624, 454}},
        {192, {624, 254, 82, 40}, {-16, 208, 752, 40}, {0, 384, 708, 44}, {180, 360, 540, 708}, {6, 43}, {712, 517}},
        {288,
         {936, 381, 123, 60},
         {-24, 312, 1128, 60},
         {0, 576, 1062, 66},
         {270, 540, 810, 1062},
         {8, 62},
         {1067, 773}},
    };
    const platform::WindowLayout& layout = MainWindowLayout();
    for (const auto& c : cases) {
        SCOPED_TRACE("dpi " + std::to_string(c.dpi));
        EXPECT_EQ(platform::ScaledBox(Entry(按钮2), c.dpi), c.button2);
        EXPECT_EQ(platform::ScaledBox(Entry(透明标签2), c.dpi), c.label2);
        EXPECT_EQ(platform::ScaledBox(Entry(进度条1), c.dpi), c.progress);
        EXPECT_EQ(platform::ScaledStatusEdges(layout, c.dpi), c.edges);
        // The client area at 96 DPI is 353 by 237 inside a 6 by 25 frame.
        EXPECT_EQ(platform::ScaledOuterSize(layout, c.dpi, Size{6, 25}, c.frame), c.outer);
    }
}

}  // namespace
