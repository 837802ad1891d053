// The datalog viewer's screens through the text record and the canvas: the
// rating line, the cell statistics grid and its keys, the warnings dashboard
// and its keys, and what the viewer returns for each way out.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../support/datafile_fixture.h"
#include "datalog/datalog_screens.h"
#include "datalog/datalog_viewer.h"
#include "../support/datalog_fixture.h"
#include "platform/canvas.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

namespace {

using dltest::block;
using dltest::TestLog;
using plat::Key;

const Key kEnter = Key::ch(plat::chr::Enter), kLeft = Key::ext(plat::scan::Left),
          kRight = Key::ext(plat::scan::Right), kAltUp = Key::ext(plat::scan::AltUp);
const std::string kLamp(1, char(254));

// The last text printed at a grid position of a font.
const plat::TextRun* run_at(int row, int col, int font) {
    const plat::TextRun* found = nullptr;
    for (const plat::TextRun& r : plat::text_runs())
        if (r.row == row && r.col == col && r.font == font) found = &r;
    return found;
}

// A cell of the statistics grid (12-pixel font).
const plat::TextRun* cell_at(int n, int p) { return run_at(19 + 2 * p, 7 * n + 24, 12); }

// The glyph colour of the next lamp at or after a column of the rating line.
plat::Color lamp_after(int col) {
    for (const plat::TextRun& r : plat::text_runs())
        if (r.row == 61 && r.font == 12 && r.col >= col && r.text == kLamp) return r.fg;
    return 0;
}

// The clean log with a cell of 16 rows (12 steady samples) at 4000 rpm and one
// of 13 rows (9 steady) at 4800 rpm, both at 6000 PIM (load row 5).
TestLog two_small_cells() {
    TestLog log;
    log.then(16, [](LogSample& s) { s.rpm = 4000; });
    log.then(13, [](LogSample& s) { s.rpm = 4800; });
    return log;
}

class DatalogViewer : public dftest::WorkFolder {
protected:
    void SetUp() override {
        WorkFolder::SetUp();
        plat::screen_open(plat::ScreenMode::Headless);
        ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
        dftest::fresh_state();
        set_palette();
        set_state_colours();
        plat::clear_keys();
    }
    void TearDown() override {
        plat::clear_keys();
        WorkFolder::TearDown();
    }
    // The viewer on a log with keys coming one after the other once it waits.
    static DatalogOutcome view(const std::string& text, const std::vector<Key>& keys, const TestLog& log = {}) {
        std::ofstream("DATFILES/log.txt", std::ios::binary) << text;
        std::vector<std::pair<double, Key>> script;
        for (size_t i = 0; i < keys.size(); ++i) script.push_back({0.1 * double(i + 1), keys[i]});
        plat::keys_script(script);
        plat::cls(g_ui.colour_background);
        plat::font_select(14);
        return run_datalog_viewer("DATFILES/log.txt", log.setup, log.target, 17.8f, dltest::state());
    }
    static DatalogOutcome view(const TestLog& log, const std::vector<Key>& keys) {
        return view(block_log_text(log.layout, log.blocks), keys, log);
    }
    static std::string row(int r, int font = 14) { return plat::screen_row(r, font); }
};

TEST_F(DatalogViewer, RatingLineGridAndQuit) {
    const TestLog log = two_small_cells();
    dltest::state().datalog_display_name = "An unusually long datalog name";
    const DatalogOutcome o = view(log, {Key::ch('q')});
    const UiState& s = g_ui;

    // Q on the statistics view: no verdict, no dashboard, the own or pasted
    // target map dropped, the file kept.
    EXPECT_FALSE(o.autotune_goes_on || o.build_measured_maps || o.leave_file);
    EXPECT_TRUE(o.clear_target_override);
    EXPECT_EQ(dltest::faults(dltest::state().datalog_verdict_flags), std::vector<int>{});
    EXPECT_FALSE(plat::screen_contains("Warnings Dashboard"));

    EXPECT_EQ(row(4).substr(0, 37), "   Log file: An unusually long datalo");
    EXPECT_NE(row(3).find("[Q] Quit Autotune"), std::string::npos);
    EXPECT_NE(row(3).find("[Enter] Validate data & proceed"), std::string::npos);
    EXPECT_NE(row(9).find("  2 valid cells  "), std::string::npos);
    EXPECT_EQ(run_at(9, 40, 14)->bg, s.colour_navy_mid);

    // 12 269 rows at 50 ms: 20 a second, about 10 minutes; quality 6 of 10
    // (a differential wideband), quantity 4, 25 minutes recommended.
    const std::string rating = row(61, 12);
    for (const char* part : {"Quality:", "Quantity:", "Samples/s: 20 ", "Duration: 10 mins", "Recommended: 25 mins",
                             " Advanced", " Wideband O2", " EGT1", " EGT2"})
        EXPECT_NE(rating.find(part), std::string::npos) << part << " in " << rating;
    EXPECT_EQ(plat::get_pixel(130 + 4 * 5, 725), s.colour_green);
    EXPECT_EQ(plat::get_pixel(130 + 4 * 6, 725), s.colour_grey_80);
    EXPECT_EQ(plat::get_pixel(269 + 4 * 3, 725), s.colour_green);
    EXPECT_EQ(plat::get_pixel(269 + 4 * 4, 725), s.colour_grey_80);
    for (int col : {122, 134, 149, 157}) EXPECT_EQ(lamp_after(col), s.colour_green) << col;

    // Averages: white on navy from 10 steady samples, teal below; nothing
    // where no sample fell.
    struct Cell {
        int n, p;
        const char* text;
        plat::Color fg, bg;
    };
    for (const Cell& c : {Cell{6, 5, "14.70", s.colour_white, s.colour_navy_mid},
                          Cell{9, 5, "14.70", s.colour_white, s.colour_navy_mid},
                          Cell{11, 5, "14.70", s.colour_text, s.colour_teal_dark},
                          Cell{0, 0, "     ", s.colour_text, s.colour_teal_dark}}) {
        SCOPED_TRACE(std::to_string(c.n) + "," + std::to_string(c.p));
        const plat::TextRun* r = cell_at(c.n, c.p);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->text, c.text);
        EXPECT_EQ(r->fg, c.fg);
        EXPECT_EQ(r->bg, c.bg);
        EXPECT_TRUE(r->fill);
    }
}

// A slow log (above 80 ms a sample) and a short one (under ten minutes) show
// those figures white on red.
TEST_F(DatalogViewer, SlowAndShortLogsShowTheirFiguresOnRed) {
    TestLog log;
    log.layout.ms_per_sample = 90;
    view(log, {Key::ch('Q')});
    const std::string rating = row(61, 12);
    EXPECT_NE(rating.find("Samples/s: 11 "), std::string::npos) << rating;
    EXPECT_NE(rating.find("Duration: 18 mins"), std::string::npos) << rating;
    const plat::TextRun* rate = nullptr;
    for (const plat::TextRun& r : plat::text_runs())
        if (r.row == 61 && r.font == 12 && r.text == " 11 ") rate = &r;
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->bg, g_ui.colour_red);
    EXPECT_TRUE(rate->fill);

    log.layout.ms_per_sample = 50;
    log.blocks[1].rows = 6000;
    view(log, {Key::ch('Q')});
    const plat::TextRun* duration = nullptr;
    for (const plat::TextRun& r : plat::text_runs())
        if (r.row == 61 && r.font == 12 && r.text == " 5 mins ") duration = &r;
    ASSERT_NE(duration, nullptr) << row(61, 12);
    EXPECT_EQ(duration->bg, g_ui.colour_red);
    EXPECT_TRUE(duration->fill);
}

// Left, Right and F: the parameter and filter on the selection line, the
// count it shows and a cell of the grid as they stand after the keys (Q ends).
TEST_F(DatalogViewer, KeysChooseTheQuantityAndTheFilter) {
    struct Case {
        const char* name;
        std::function<void(TestLog&)> change;
        std::vector<Key> keys;
        const char* parameter;
        const char* filter;
        const char* count;  // at row 9, column 40 ("" none)
        int n, p;
        const char* cell;
        CellShade shade;
    };
    auto no_egt = [](TestLog& l) {
        l.drop("EGT1 AN3");
        l.drop("EGT2 AN5");
    };
    auto hot_exhaust = [](TestLog& l) {
        for (float pim : {11000.f, 12000.f}) l.then(40, [pim](LogSample& s) { s.pim = pim, s.egt1 = 960; });
    };
    const std::vector<Case> cases = {
        {"at first", [](TestLog&) {}, {}, "]  AFR  [", "True Average", "  2 valid cells ", 9, 5, "14.70",
         CellShade::Valid},
        {"Left stays on AFR", [](TestLog&) {}, {kLeft}, "]  AFR  [", "True Average", "  2 valid cells ", 9, 5,
         "14.70", CellShade::Valid},
        {"F: maxima, no cell count for AFR", [](TestLog&) {}, {Key::ch('f')}, "]  AFR  [", "True Maximum", "", 9, 5,
         "14.70", CellShade::Plain},
        {"Num: steady samples", [](TestLog&) {}, {kRight, kRight}, "]  Num  [", "True Average", "", 11, 5, "    9",
         CellShade::Plain},
        {"Num maxima: every kept sample", [](TestLog&) {}, {kRight, kRight, Key::ch('F')}, "]  Num  [",
         "True Maximum", "", 11, 5, "   13", CellShade::Plain},
        {"Right stops at Num without exhaust channels", no_egt, {kRight, kRight, kRight, kRight}, "]  Num  [",
         "True Average", "", 9, 5, "   12", CellShade::Plain},
        {"Right stops at EGT 1 with one", [](TestLog& l) { l.drop("EGT2 AN5"); }, {kRight, kRight, kRight, kRight},
         "] EGT 1 [", "True Average", "", 0, 0, "     ", CellShade::Plain},
        {"and at EGT 2 with two", [](TestLog&) {}, {kRight, kRight, kRight, kRight, kRight}, "] EGT 2 [",
         "True Average", "", 0, 0, "     ", CellShade::Plain},
        {"Knock: the spike's cell over the limit, counted in both modes",
         [](TestLog& l) { dltest::knock_in(l, 4000, 12000); }, {kRight, Key::ch('F')}, "] Knock [", "True Maximum",
         "  1 knock cell ", 9, 11, "   90", CellShade::Alarm},
        {"Knock averages", [](TestLog& l) { dltest::knock_in(l, 4000, 12000); }, {kRight}, "] Knock [",
         "True Average", "  1 knock cell ", 6, 5, "    1", CellShade::Plain},
        {"hot exhaust: load row 11 stands out", hot_exhaust, {kRight, kRight, kRight}, "] EGT 1 [", "True Average",
         "  2 high EGT cells ", 6, 11, "  960", CellShade::Alarm},
        {"but load row 10 does not", hot_exhaust, {kRight, kRight, kRight}, "] EGT 1 [", "True Average",
         "  2 high EGT cells ", 6, 10, "  960", CellShade::Plain},
        {"and maxima never do", hot_exhaust, {kRight, kRight, kRight, Key::ch('F')}, "] EGT 1 [", "True Maximum",
         "  2 high EGT cells ", 6, 11, "  960", CellShade::Plain},
    };
    const UiState& s = g_ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLog log = two_small_cells();
        c.change(log);
        std::vector<Key> keys = c.keys;
        keys.push_back(Key::ch('Q'));
        view(log, keys);
        const std::string line = row(9);
        EXPECT_NE(line.find(std::string("Select parameter [") + char(17) + c.parameter + char(16) + "]"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(std::string("[F] Data filter: ") + c.filter), std::string::npos) << line;
        EXPECT_EQ(line.substr(39, 20), (c.count + std::string(20, ' ')).substr(0, 20)) << line;
        const plat::TextRun* r = cell_at(c.n, c.p);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->text, c.cell);
        const plat::Color bg[] = {s.colour_teal_dark, s.colour_navy_mid, s.colour_fault_red};
        EXPECT_EQ(r->bg, bg[int(c.shade)]);
    }
}

// The dashboard of logs with warnings: lamps lit for the faults raised, the
// Enter hint or the red notice, the K and E options where the log may still be
// used; then what each way out returns.
TEST_F(DatalogViewer, WarningsDashboard) {
    struct Case {
        const char* name;
        std::function<void(TestLog&)> change;
        std::vector<Key> keys;  // on the dashboard
        std::vector<int> faults;
        bool enter_hint;
        const char* notice;
        bool knock_line, egt_line;
        bool goes_on, maps, leaves;
    };
    constexpr const char* kCannot = " Cannot proceed with Auto-tune. See manual. ";
    constexpr const char* kPoor = " Proceeding may result in a poor tune. See manual. ";
    auto single_ended = [](TestLog& l) { l.rename("WIDEBAND AN1-AN2", "WIDEBAND"); };
    auto knock = [](TestLog& l) {
        for (float rpm : {2000.f, 2400.f, 3200.f}) dltest::knock_in(l, rpm, 4000);
        dltest::knock_in(l, 4000, 12000);
    };
    auto hot = [](TestLog& l) { l.then(40, [](LogSample& s) { s.pim = 12000, s.egt1 = 960; }); };
    auto narrow = [](TestLog& l) { l.cut_rows().afr = 17; };
    const std::vector<Case> cases = {
        {"a warning that does not block: Enter goes on", single_ended, {kEnter}, {9}, true, "", false, false, true,
         true, false},
        {"Q ends the autotune but keeps the file", single_ended, {Key::ch('Q')}, {9}, true, "", false, false, false,
         false, false},
        {"knock: the poor-tune notice and the K option", knock, {kEnter}, {7}, true, kPoor, true, false, true, true,
         false},
        {"hot exhaust: the E option", hot, {kEnter}, {15}, true, kPoor, false, true, true, true, false},
        {"a blocking log: Enter leaves the file", narrow, {kEnter}, {5}, false, kCannot, false, false, false, false,
         true},
        {"Q leaves it too", narrow, {Key::ch('Q')}, {5}, false, kCannot, false, false, false, false, true},
        {"Alt+Up takes it all the same", narrow, {kAltUp}, {5}, false, kCannot, false, false, true, true, false},
        {"knock on a blocking log offers no option, and K does nothing",
         [&](TestLog& l) { knock(l), narrow(l); }, {Key::ch('K'), kEnter}, {5, 7}, false, kCannot, false, false,
         false, false, true},
    };
    const UiState& s = g_ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLog log;
        c.change(log);
        dltest::state().knock_timing_correction = false;
        std::vector<Key> keys = {kEnter};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const DatalogOutcome o = view(log, keys);
        const DatalogState& st = dltest::state();
        EXPECT_EQ(dltest::faults(st.datalog_verdict_flags), c.faults);
        EXPECT_TRUE(plat::screen_contains("Warnings Dashboard"));
        for (int k = 1; k <= kDatalogFaultCount; ++k) {
            const int r = (k - 1) / 4, col = (k - 1) % 4;
            const bool lit = std::count(c.faults.begin(), c.faults.end(), k) > 0;
            // A lit lamp's red darkens downwards; an unlit one is maroon.
            EXPECT_EQ(plat::get_pixel(96 + 260 * col, 178 + 72 * r + 10),
                      lit ? plat::rgb(225, 0, 0) : s.colour_maroon) << k;
            const plat::TextRun* text = nullptr;
            for (const plat::TextRun& t : plat::text_runs())
                if (t.x == 102 + 260 * col && t.y == 205 + 72 * r) text = &t;
            ASSERT_NE(text, nullptr) << k;
            EXPECT_EQ(text->text, kDatalogFaultTexts[size_t(k)]);
            EXPECT_EQ(text->fg, lit ? s.colour_white : s.colour_panel) << k;
        }
        EXPECT_EQ(row(3).find("[Enter] Proceed using this logfile") != std::string::npos, c.enter_hint);
        EXPECT_EQ(plat::screen_contains(kCannot), c.notice == kCannot);
        EXPECT_EQ(plat::screen_contains(kPoor), c.notice == kPoor);
        if (*c.notice) {
            EXPECT_EQ(row(9).substr(40, std::string(c.notice).size()), c.notice);
        }
        EXPECT_EQ(row(10).find("[K] Autocorrect timing based on knock " + kLamp) == 56, c.knock_line) << row(10);
        EXPECT_EQ(row(10).find("[E] Autocorrect timing based on EGT " + kLamp) != std::string::npos, c.egt_line);
        EXPECT_EQ(o.autotune_goes_on, c.goes_on);
        EXPECT_EQ(o.build_measured_maps, c.maps);
        EXPECT_EQ(o.leave_file, c.leaves);
        EXPECT_FALSE(o.clear_target_override);
        EXPECT_EQ(st.measured_fuel_map(6, 5) > 0, c.maps);
        EXPECT_FALSE(st.dashboard_quit);
        EXPECT_FALSE(st.knock_timing_correction);
    }
}

// K and E switch their options (kept for the next log) and the lamp follows.
TEST_F(DatalogViewer, DashboardOptionsFollowKAndE) {
    TestLog log;
    for (float rpm : {2000.f, 2400.f, 3200.f}) dltest::knock_in(log, rpm, 4000);
    dltest::knock_in(log, 4000, 12000);
    log.then(40, [](LogSample& s) { s.pim = 12000, s.egt1 = 960; });
    DatalogState& st = dltest::state();
    st.knock_timing_correction = false;
    st.egt_timing_correction = true;
    view(log, {kEnter, Key::ch('k'), Key::ch('E'), Key::ch('K'), Key::ch('K'), kEnter});
    EXPECT_TRUE(st.knock_timing_correction);
    EXPECT_FALSE(st.egt_timing_correction);
    EXPECT_EQ(run_at(10, 95, 14)->fg, g_ui.colour_green);
    EXPECT_EQ(run_at(10, 138, 14)->fg, g_ui.colour_grey_80);
}

// A log that could not be read goes straight to the dashboard (no rating line,
// no statistics); Alt+Up takes it with no measured data, and nothing is written.
TEST_F(DatalogViewer, AnUnreadableLogGoesStraightToTheDashboard) {
    for (const char* text : {"", "13B\r\nnot a log at all\r\n"}) {
        SCOPED_TRACE(text);
        const DatalogOutcome o = view(text, {kAltUp});
        EXPECT_EQ(dltest::faults(dltest::state().datalog_verdict_flags), std::vector<int>{3});
        EXPECT_FALSE(plat::screen_contains("Validate data"));
        EXPECT_EQ(row(61, 12), "");
        EXPECT_TRUE(o.autotune_goes_on);
        EXPECT_FALSE(o.build_measured_maps);
        EXPECT_EQ(dltest::state().measured_fuel_map(6, 5), 0);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("DATFILES"), {}), 1);
}

}  // namespace
