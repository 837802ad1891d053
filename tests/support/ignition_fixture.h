// Data files for the ignition page tests: a flat, clean baseline (no finding on
// pages 1 and 2 with the stock car configuration) and variants that change a
// few cells, plus helpers that scan the two pages and press T or U on a finding.
#pragma once
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile/sample_file.h"
#include "datafile_fixture.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/igl_map_page.h"
#include "pages/igt_map_page.h"
#include "pages/page_table.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

namespace igntest {

// The baseline: leading advance 38 everywhere (the light-load limit, the
// deceleration target and above every idling and starting reference); split 0
// up to load row 9 (PIM 10000, the first boost row) and 15 from row 10 on.
inline float baseline_igl(int, int) { return 38; }
inline float baseline_igt(int, int p) { return p < 10 ? 38.0f : 23.0f; }

// A change of the cells N n0..n1, P p0..p1:
//   'L' leading advance v, the trailing advance moved with it (split kept);
//   'S' split v under the leading advance (trailing = leading - v);
//   'B' leading advance v and trailing advance v2.
struct Edit {
    char what;
    int n0, n1, p0, p1;
    float v, v2 = 0;
};

using Grid = std::array<std::array<float, 20>, 20>;

inline DataFileBuilder ignition_file(const std::vector<Edit>& edits = {}) {
    Grid igl{}, igt{};
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            igl[n][p] = baseline_igl(n, p);
            igt[n][p] = baseline_igt(n, p);
        }
    for (const Edit& e : edits)
        for (int n = e.n0; n <= e.n1; ++n)
            for (int p = e.p0; p <= e.p1; ++p) {
                const float split = igl[n][p] - igt[n][p];
                if (e.what == 'L') {
                    igl[n][p] = e.v;
                    igt[n][p] = e.v - split;
                } else if (e.what == 'S') {
                    igt[n][p] = igl[n][p] - e.v;
                } else {
                    igl[n][p] = e.v;
                    igt[n][p] = e.v2;
                }
            }
    DataFileBuilder f;
    // The stock car configuration: no flags, thermostat type 2.
    f.set_byte("AD", 3, 48);
    f.set_byte("AD", 4, 48);
    f.set_byte("AD", 6, 48 + 2 * 8);
    f.set_byte("AD", 7, 48);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            f.set_map_byte(kIglMapIds, n, p, int(igl[n][p]) + 25);
            f.set_map_byte(kIgtMapIds, n, p, int(igt[n][p]) + 25);
            f.set_map_byte(kInjectorCorrectionIds, n, p, 128);
            f.set_fuel_word(n, p, 500 + 20 * p);
        }
    return f;
}

// A file with known faults on both pages whose tweaks leave nothing to find:
// page 1 checks 1, 3, 4, 5, 6 and 7; page 2 checks 1, 4, 5, 6 and 7.
inline std::vector<Edit> known_faults() {
    return {
        {'L', 10, 10, 2, 2, 40},  // too much advance at light load
        {'L', 6, 6, 11, 11, 39}, {'L', 7, 7, 11, 11, 30}, {'L', 8, 8, 11, 11, 39},  // a dip in row 12
        {'L', 6, 6, 12, 12, 30}, {'L', 7, 7, 12, 12, 28}, {'L', 8, 8, 12, 12, 31},
        {'L', 6, 8, 13, 19, 39},
        {'L', 19, 19, 18, 18, 35},  // crossing into row 19
        {'L', 2, 2, 4, 4, 10},      // idling cell
        {'L', 1, 1, 8, 8, 5},       // starting cell
        {'L', 5, 5, 1, 1, 30},      // deceleration cell
        {'S', 5, 5, 3, 3, -2},      // negative split at vacuum
        {'S', 12, 12, 16, 16, 10},  // low split on high boost
        {'S', 3, 3, 2, 2, 5},       // high split at cruise
        {'S', 4, 4, 12, 12, 16},    // high split on boost
        {'S', 18, 18, 4, 4, 4}, {'S', 19, 19, 4, 4, 1},  // sharp drop in the last column
    };
}

// The headless screen with the program's fonts.
inline void open_screen() {
    plat::screen_open(plat::ScreenMode::Headless);
    ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
    plat::font_select(14);
}

// A test of the pages: the screen opened as open_screen leaves it.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override { open_screen(); }
};

// Loads a file as the selector would (fresh state, reader, decoder), then the
// palette and grid origins the restart point would have set.
inline bool load_ignition_file(const std::string& bytes, const std::string& name = "mymap.dat") {
    const bool ok = dftest::load(bytes, name);
    set_palette();
    set_series_colours();
    set_state_colours();
    return ok;
}

// The pages visited by a scan, each through its routine as the loop runs it,
// then the scan's end: findings in the table, the tweak view on.
inline void scan_page(const std::vector<int>& pages) {
    MainState& m = g_main;
    m.scan_running = true;
    m.scan_finished = false;
    g_findings.finding_count = 0;
    m.tweak_allowed = false;
    m.key_pressed = {};
    for (int page : pages) {
        m.current_page = page;
        run_current_page();
    }
    m.scan_running = false;
    m.scan_finished = true;
    g_findings.finding_total = g_findings.finding_count;
    m.tweak_view = true;
}
inline void scan_page(int page) { scan_page(std::vector<int>{page}); }

// Pages 1 and/or 2 visited by a scan, then the scan's end.
inline void scan_pages(bool page1 = true, bool page2 = true) {
    std::vector<int> pages;
    if (page1) pages.push_back(1);
    if (page2) pages.push_back(2);
    scan_page(pages);
}

// The quantity word a 3D view prints at row grid_row_origin; none expected
// when word is empty.
inline void expect_3d_word(const std::string& word) {
    if (!word.empty()) {
        EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin).substr(3, word.size()), word);
    }
}

// "T" or "U" on finding i, its page shown, tweaking allowed.
inline void press_on_finding(int i, char key) {
    MainState& m = g_main;
    g_findings.finding_cursor = i;
    m.current_page = int(g_findings.findings[size_t(i)].page);
    m.key_pressed = plat::Key::ch(uint8_t(key));
    m.tweak_allowed = true;
    run_current_page();
}

// T and then U on each of the first count findings, the page taking the key
// each time. values() lists every value the page may change: after U they are
// as they were before T. after_t(i) and after_u(i) check finding i's own value.
template <class Values, class AfterT, class AfterU>
void tweak_and_undo_each(size_t count, Values values, AfterT after_t, AfterU after_u) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("T/U on finding " + std::to_string(i) + ": " + g_findings.findings[i].fault_text);
        const auto before = values();
        press_on_finding(int(i), 'T');
        EXPECT_EQ(g_findings.findings[i].status, FindingTweaked);
        EXPECT_EQ(g_main.key_pressed, plat::Key{});
        after_t(i);
        press_on_finding(int(i), 'U');
        EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
        EXPECT_EQ(g_main.key_pressed, plat::Key{});
        after_u(i);
        EXPECT_EQ(values(), before);
    }
}

}  // namespace igntest
