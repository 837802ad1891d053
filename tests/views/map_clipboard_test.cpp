/*
 * Tests how a fuel or ignition map is turned into clipboard text. `map_clipboard_copy(page)`
 * returns a `MapCopy` whose label and tab-separated text depend on the page and on the view
 * settings in `g_views` (split view, injector unit, fuel table mode, view mode), read from the map
 * cells in `g_datafile`. The tests check which map and number format each setting picks, the 20 by
 * 20 text layout, the power view's duty scaling and cap, and what `copy_map_to_clipboard` leaves
 * in the clipboard, the label and the message line. The last test covers the cut help line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../support/views_fixture.h"
#include "platform/clipboard.h"
#include "platform/numbers.h"
#include "ui/ui_state.h"
#include "views/map_clipboard.h"
#include "views/map_ranges.h"
#include "views/views_state.h"

namespace {

using MapClipboard = ViewsFixture;

// The first field of the first line and the label of a copy.
std::string first_field(const MapCopy& c) { return c.text.substr(0, c.text.find('\t')); }

// Each case sets the four view settings and checks the label and the first field, which shows the
// cell at (0,0) written above. For example, the correction 1.0390625 shows as " 1.039" in the
// table, and the lambda cell matches 1/1.0390625 ≈ 0.9624. Base*Inj matches 2.345678 × 1.0390625 ≈
// 2.4373.
TEST_F(MapClipboard, LabelAndCellTextPerPageAndView) {
    DataFileState& d = g_datafile;
    d.igl_map(0, 0) = -3.5f;
    d.igl_map(1, 0) = 12;
    d.igt_map(0, 0) = -6.25f;
    d.injector_correction_map(0, 0) = 1.0390625f;
    d.base_fuel_map(0, 0) = 2.345678f;
    struct Case {
        int page;
        bool split;
        InjectorMapUnit unit;
        FuelTableMode table_mode;
        MapViewMode view;
        std::string label, cell;
    };
    using enum InjectorMapUnit;
    constexpr FuelTableMode kBase = FuelTableMode::BasePulse, kDuty = FuelTableMode::InjectorDuty;
    const Case cases[] = {
        {1, false, Correction, kBase, ViewTable, " IGL Map", "-4"},  // the floor, not the truncation
        {2, false, Correction, kBase, ViewTable, " IGT Map", "-7"},
        {2, true, Correction, kBase, ViewGraph2D, "  Split", " 2"},
        {3, false, Correction, kBase, ViewTable, " Inj Map", " 1.039"},
        {3, false, Lambda, kBase, ViewTable, " Lambda", " .9624"},
        {3, false, AirFuelRatio, kBase, ViewTable, " AFR Map", " 14.14"},
        {3, false, Correction, kBase, ViewGraph2D, " AFR Map", " 14.14"},  // graphs always copy ratios
        {3, false, Lambda, kBase, ViewGraph3D, " AFR Map", " 14.14"},
        {4, false, Correction, kBase, ViewTable, " Basemap", " 2.3456"},
        {4, false, Correction, kBase, ViewGraph2D, " Base*Inj", " 2.4373"},
        {4, false, Correction, kDuty, ViewTable, " Base*Inj", " 2.4373"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + " view " + std::to_string(int(c.view)));
        g_views.igt_split_view = c.split;
        g_views.injector_map_unit = c.unit;
        g_views.fuel_table_mode = c.table_mode;
        g_views.map_view_mode = c.view;
        const MapCopy copy = map_clipboard_copy(c.page);
        EXPECT_EQ(copy.label, c.label);
        EXPECT_EQ(first_field(copy), c.cell);
    }
    g_views.map_view_mode = ViewTable;
    // The cell at index (1, 0) of page 1 holds 12. Page 5 copies nothing, so its text is empty.
    EXPECT_EQ(map_clipboard_cell(1, 1, 0), " 12");
    EXPECT_EQ(map_clipboard_copy(5).text, "");
}

// Each line must hold 19 tabs, so 20 fields, with no tab at its end and a CRLF after it. There
// must be exactly 20 lines, and the text ends with CRLF.
TEST_F(MapClipboard, TwentyLinesOfTwentyTabSeparatedFields) {
    const std::string t = map_clipboard_copy(1).text;
    size_t lines = 0, pos = 0;
    while (pos < t.size()) {
        const size_t end = t.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = t.substr(pos, end - pos);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 19);
        EXPECT_NE(line.back(), '\t');
        pos = end + 2;
        ++lines;
    }
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
    // Fields are formatted with `plat::number_text`, so the first field equals that text for the
    // first cell.
    EXPECT_EQ(t.substr(0, t.find('\t')), plat::number_text(g_datafile.igl_map(0, 0)));
    // Load row P 1 is the second line.
    EXPECT_EQ(t.substr(t.find("\r\n") + 2, 3), plat::number_text(g_datafile.igl_map(0, 1)));
    EXPECT_EQ(g_views.clipboard_text, "") << "the work text is emptied after use";
}

// `cell_wheel_power(0, 10, 1)` gives the unscaled power for base 10 and correction 1. With the
// cell duty at 125, the copied power is that value × 0.8, that is × 100/125. The copied field is
// the first 6 characters of its number text.
TEST_F(MapClipboard, PowerViewScalesBackAboveFullDutyAndCaps) {
    DataFileState& d = g_datafile;
    d.injector_data[0] = 32768;
    d.injector_data[6] = 1000;
    d.injector_data[7] = 0;
    d.rpm_axis[0] = 7500.75f;
    d.base_fuel_map(0, 0) = 10;
    d.injector_correction_map(0, 0) = 1;
    const float raw = cell_wheel_power(0, 10, 1);
    const float power = copied_cell_power(0, 0);
    EXPECT_NEAR(g_views.cell_duty, 125, 0.01);
    EXPECT_NEAR(power, raw * 0.8f, 0.01);
    g_views.fuel_table_mode = FuelTableMode::WheelPower;
    const MapCopy copy = map_clipboard_copy(4);
    EXPECT_EQ(copy.label, "  Power");
    EXPECT_EQ(first_field(copy), plat::number_text(power).substr(0, 6));

    d.injector_data[7] = 1e6f;  // huge secondaries: low duty, power beyond 1000
    d.base_fuel_map(0, 0) = 200;
    // Whatever the duty, the copied power never exceeds 1000.
    EXPECT_EQ(copied_cell_power(0, 0), 1000);
}

// Page 7 copies nothing and leaves the message and label empty. Page 2 sets the label and the
// message, and puts exactly its copy text on the platform clipboard.
TEST_F(MapClipboard, CopySetsClipboardLabelAndMessage) {
    g_ui.message_text.clear();
    copy_map_to_clipboard(7);
    EXPECT_EQ(g_ui.message_text, "");
    EXPECT_EQ(g_views.clipboard_label, "");

    copy_map_to_clipboard(2);
    EXPECT_EQ(g_views.clipboard_label, " IGT Map");
    EXPECT_EQ(g_ui.message_text, "Map data has been copied to clipboard");
    EXPECT_EQ(plat::clipboard_get(), map_clipboard_copy(2).text);
}

// The help line is "Help: " followed by at most 134 characters of the detail, so 200 characters
// are cut to 134. `show_finding_help` puts the same cut text into the message line.
TEST_F(MapClipboard, HelpLineCutsTheDetailText) {
    const std::string detail(200, 'x');
    EXPECT_EQ(finding_help_text(detail), "Help: " + std::string(134, 'x'));
    EXPECT_EQ(finding_help_text("Short."), "Help: Short.");
    show_finding_help(std::string(134, 'a') + "bcd");
    EXPECT_EQ(g_ui.message_text, "Help: " + std::string(134, 'a'));
}

}  // namespace
