// The ignition pages beyond the single checks: how the two pages' tweaks meet
// on one cell, the page table, a scan through the main loop with the views
// drawn (golden images), and tweak-all, export and read-back of a faulty file.
#include <gtest/gtest.h>

#include "../support/golden.h"
#include "../support/ignition_fixture.h"
#include "../support/main_loop_fixture.h"
#include "datafile/datafile.h"
#include "mainloop/file_writes.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/pages_state.h"
#include "platform/canvas.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace igntest {
namespace {

constexpr const char* kGoldenFolder = "tests/pages/golden";

class IgnitionPages : public igntest::PageTest {};

// Page 2 keeps the split it set under a leading advance page 1 moves; U on
// page 2 restores the loaded split under the new leading advance. Page 1 keeps
// finding its fault after the tweak (it checks the loaded copy), page 2 does
// not (it checks the working maps), though the split of 4 it set now drops
// sharply to the 0 of the next RPM cell.
TEST_F(IgnitionPages, TweaksOfBothPagesOnOneCell) {
    EXPECT_EQ(page_routine(1), show_igl_map_page);
    EXPECT_EQ(page_routine(2), show_igt_map_page);
    ASSERT_TRUE(load_ignition_file(ignition_file({{'B', 10, 10, 2, 2, 40, 35}}).text()));
    scan_pages();
    ASSERT_EQ(g_findings.finding_total, 2);
    ASSERT_EQ(g_findings.findings[0].page, 1);  // IGL 40 at light load
    ASSERT_EQ(g_findings.findings[1].page, 2);  // split 5 at cruise
    const MapGrid& igl = g_datafile.igl_map;
    const MapGrid& igt = g_datafile.igt_map;

    press_on_finding(1, 'T');
    EXPECT_EQ(igt(10, 2), 36);  // split 4
    press_on_finding(0, 'T');
    EXPECT_EQ(igl(10, 2), 38);
    EXPECT_EQ(igt(10, 2), 34);  // split 4 kept
    press_on_finding(1, 'U');
    EXPECT_EQ(igl(10, 2), 38);
    EXPECT_EQ(igt(10, 2), 33);  // loaded split 5 under IGL 38
    press_on_finding(0, 'U');
    EXPECT_EQ(igl(10, 2), 40);
    EXPECT_EQ(igt(10, 2), 35);

    press_on_finding(0, 'T');
    press_on_finding(1, 'T');
    g_main.scan_finished = false;
    scan_pages();
    ASSERT_EQ(g_findings.finding_total, 2);
    EXPECT_EQ(g_findings.findings[0].page, 1);
    EXPECT_EQ(g_findings.findings[0].fault_text, "IGL unnecessarily high at P: 3 N: 11");
    EXPECT_EQ(g_findings.findings[1].fault_text, "Sharp split drop at P: 3 N: 12");
    EXPECT_EQ(g_pages.min_split, 15);
}

// Each view of both pages draws its titles; the split switch's lamp follows S.
TEST_F(IgnitionPages, EveryViewDrawsItsTitles) {
    ASSERT_TRUE(load_ignition_file(ignition_file(known_faults()).text()));
    scan_pages();
    g_findings.finding_cursor = 6;  // page 2: negative split at P: 4 N: 6
    struct View {
        int page;
        MapViewMode mode;
        bool split;
        const char* title;
        const char* word;  // the quantity word of the 3D view at row grid_row_origin
    };
    for (const View& v : {View{1, ViewTable, false, "IGL Timing Map", ""},
                          View{1, ViewGraph2D, false, "IGL Timing Graphs", ""},
                          View{1, ViewGraph3D, false, "3D IGL Timing Graph", "IGL Advance"},
                          View{2, ViewTable, true, "IGT Timing Map", ""},
                          View{2, ViewGraph2D, false, "IGT Timing Graphs", ""},
                          View{2, ViewGraph3D, false, "3D IGT Timing Graph", "IGT Advance"},
                          View{2, ViewGraph3D, true, "3D IGT Timing Graph", "IGT Split"}}) {
        SCOPED_TRACE(v.title + std::string(" ") + v.word);
        plat::cls(g_ui.colour_black);
        g_views.map_view_mode = v.mode;
        g_views.igt_split_view = v.split;
        g_main.current_page = v.page;
        run_current_page();
        const std::string top = plat::screen_row(g_ui.grid_top_row);
        EXPECT_NE(top.find(v.title), std::string::npos) << top;
        expect_3d_word(v.word);
        if (v.page == 2) {
            EXPECT_NE(top.find("[S]plit display mode"), std::string::npos);
            bool lamp_green = false;
            for (const plat::TextRun& r : plat::text_runs())
                if (r.row == g_ui.grid_top_row && r.text == std::string(1, char(254)) &&
                    r.fg == g_ui.colour_green)
                    lamp_green = true;
            EXPECT_EQ(lamp_green, v.split != 0);
        }
    }
}

class IgnitionExport : public dftest::WorkFolder {
protected:
    void SetUp() override {
        WorkFolder::SetUp();
        open_screen();
    }
};

// A file with known faults: scan, tweak every finding, export, read the
// exported file back: the tweaked cells hold the tweaked values and a second
// scan of both pages finds nothing.
TEST_F(IgnitionExport, TweakAllExportAndReadBack) {
    ASSERT_TRUE(load_ignition_file(ignition_file(known_faults()).text()));
    scan_pages();
    ASSERT_EQ(g_findings.finding_total, 11);
    for (int i = 0; i < g_findings.finding_total; ++i) {
        press_on_finding(i, 'T');
        ASSERT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << g_findings.findings[size_t(i)].fault_text;
    }
    const MapGrid igl = g_datafile.igl_map, igt = g_datafile.igt_map;

    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message)) << message;
    const std::string name = g_datafile.data_file_name;
    EXPECT_EQ(message, "Your tuned file has been saved as: " + name);
    ASSERT_TRUE(load_ignition_file(slurp(dir / "DATFILES" / name), name));

    EXPECT_EQ(g_datafile.igl_map_loaded, igl);
    EXPECT_EQ(g_datafile.igt_map_loaded, igt);
    struct Cell {
        int n, p;
        float igl, igt;
    };
    for (const Cell& c : {Cell{10, 2, 38, 38}, Cell{7, 12, 30, 15}, Cell{19, 19, 35, 20}, Cell{2, 4, 14, 14},
                          Cell{1, 8, 11, 11}, Cell{5, 1, 32, 32}, Cell{5, 3, 38, 38}, Cell{12, 16, 38, 23},
                          Cell{3, 2, 38, 34}, Cell{4, 12, 38, 23}, Cell{19, 4, 38, 35}}) {
        EXPECT_EQ(g_datafile.igl_map(c.n, c.p), c.igl) << "N" << c.n << " P" << c.p;
        EXPECT_EQ(g_datafile.igt_map(c.n, c.p), c.igt) << "N" << c.n << " P" << c.p;
    }
    scan_pages();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

class IgnitionScan : public mltest::MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        file = ignition_file(known_faults());
        load_with_real_pages({1, 2});
    }
};

// Tab scans pages 1 and 2 with their views drawn; the tweak view then shows
// finding 1 on page 1's table, and Right walks to page 2's first finding,
// shown in the split graph.
TEST_F(IgnitionScan, ScanThroughTheMainLoopWithTheViewsDrawn) {
    g_views.map_view_mode = ViewTable;
    pass_with(plat::Key::ch(9));
    EXPECT_TRUE(plat::screen_contains("IGL Timing Map"));
    EXPECT_EQ(g_findings.finding_count, 6);
    main_loop_pass();
    EXPECT_TRUE(plat::screen_contains("IGT Timing Map"));
    EXPECT_EQ(g_findings.finding_count, 11);
    while (g_main.scan_running) main_loop_pass();
    ASSERT_EQ(g_findings.finding_total, 11);
    EXPECT_EQ(mltest::g_reports, 1);
    EXPECT_EQ(g_main.current_page, 1);
    EXPECT_EQ(row(4).substr(40, 14), "Fault: 1 / 11 ");
    redraw_pass();
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "igl_table_finding", 251, 94, 692, 643));

    for (int i = 0; i < 6; ++i) pass_with_ext('M');
    EXPECT_EQ(g_findings.finding_cursor, 6);
    EXPECT_EQ(g_main.current_page, 2);
    pass_with('S');
    EXPECT_TRUE(g_views.igt_split_view);
    g_views.map_view_mode = ViewGraph2D;
    redraw_pass();
    EXPECT_NE(row(g_ui.grid_top_row).find("IGT Timing Graphs"), std::string::npos);
    EXPECT_NE(row(g_ui.grid_top_row).find("[S]plit display mode"), std::string::npos);
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "igt_split_graph_finding", 15, 94, 1171, 643));

    // T from the tweak view reaches the page: the negative split becomes 0.
    pass_with('T');
    EXPECT_EQ(g_findings.findings[6].status, FindingTweaked);
    EXPECT_EQ(g_datafile.igt_map(5, 3), g_datafile.igl_map(5, 3));
}

class FindingKeyFrame : public mltest::MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        file = ignition_file({{'B', 10, 10, 2, 2, 40, 35}});  // a finding of each page, page 1's at P3 N11
        load_with_real_pages({1, 2});
    }
    // The top-left pixel of the finding's cell in page 1's table.
    static plat::Color cell_pixel() {
        for (const plat::TextRun& r : plat::canvas().text_runs)
            if (r.row == g_ui.grid_row_origin + 2 + 2 * 2 && r.col == 38 + 4 * 10) return plat::get_pixel(r.x, r.y);
        ADD_FAILURE() << "no text at the finding's cell";
        return 0;
    }
};

// The frame that T or U draws is the frame of the status the key left: in the
// table the cell turns "Ready" green after T and "Fault" red after U in that
// very frame, and every view draws the same frame as a plain redraw after it.
TEST_F(FindingKeyFrame, TheKeysFrameShowsTheNewStatus) {
    scan();
    ASSERT_EQ(g_findings.finding_total, 2);
    ASSERT_EQ(g_main.current_page, 1);
    ASSERT_EQ(g_findings.finding_cursor, 0);
    for (MapViewMode mode : {ViewTable, ViewGraph2D, ViewGraph3D}) {
        SCOPED_TRACE(int(mode));
        g_views.map_view_mode = mode;
        for (char key : {'T', 'U'}) {
            pass_with(key);
            ASSERT_EQ(g_findings.findings[0].status, key == 'T' ? FindingTweaked : FindingOpen);
            const std::vector<uint32_t> frame = plat::canvas().pixels;
            if (mode == ViewTable) {
                EXPECT_EQ(cell_pixel(), g_ui.finding_status_colours[key == 'T' ? 1 : 0]) << key;
            }
            redraw_pass();
            EXPECT_TRUE(plat::canvas().pixels == frame) << key;
        }
    }
}

}  // namespace
}  // namespace igntest
