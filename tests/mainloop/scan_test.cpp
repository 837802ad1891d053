#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../support/main_loop_fixture.h"
#include "config/config_state.h"
#include "mainloop/main_state.h"
#include "pages/accel_enrichment_page.h"
#include "pages/boost_sensor_page.h"
#include "pages/data_integrity_page.h"
#include "pages/electronic_ignition_page.h"
#include "pages/findings.h"
#include "pages/fuel_factor_page.h"
#include "pages/fuel_injectors_page.h"
#include "pages/idle_cranking_page.h"
#include "pages/map_scaling_page.h"
#include "pages/special_functions_page.h"
#include "pages/ignition_factors_page.h"
#include "pages/peripherals_page.h"
#include "pages/text_notes_page.h"
#include "ui/ui_state.h"

namespace mltest {
namespace {

const std::string kBanner = "Analysing your data file for mistakes and performance tweaking  ";

class Scan : public MainLoop {};

// Tab starts the scan on page 1; one page per pass; after the last page one
// more pass ends it: report requested, tweak view on, page of finding 0.
TEST_F(Scan, VisitsEveryPageOnceInTheRightNumberOfPasses) {
    for (bool notes : {false, true}) {
        SCOPED_TRACE(notes ? "with notes" : "without notes");
        file.notes = notes ? std::vector<std::string>{"TTsome note"} : std::vector<std::string>{};
        load_file();
        g_plan = {};
        g_reports = 0;
        g_plan.findings[3] = 2;
        g_plan.findings[7] = 1;
        const int pages = notes ? 16 : 15;

        pass_with(plat::Key::ch(9));
        EXPECT_TRUE(g_main.scan_running);
        EXPECT_EQ(g_main.current_page, 1);
        EXPECT_EQ(row(2).substr(40, 64 + size_t(pages)), kBanner + std::string(size_t(pages), char(254)));
        EXPECT_EQ(row(2).substr(122, 10), "Scan No: 1");
        int passes = 1;
        while (g_main.scan_running && passes < 40) {
            main_loop_pass();
            ++passes;
        }
        EXPECT_EQ(passes, pages + 1);
        for (int p = 1; p <= 16; ++p) EXPECT_EQ(g_plan.visits[size_t(p)], p <= pages ? 1 : 0) << p;
        EXPECT_TRUE(g_main.scan_finished);
        EXPECT_EQ(g_main.scan_number, 1);
        EXPECT_EQ(g_findings.finding_total, 3);
        EXPECT_EQ(g_reports, 1);
        EXPECT_TRUE(g_main.tweak_view);
        EXPECT_EQ(g_main.current_page, 3);
        EXPECT_EQ(row(4).substr(40, 13), "Fault: 1 / 3 ");
        EXPECT_NE(row(2).find("Prev/Next"), std::string::npos);
    }
}

// The banner's green squares count the pages drawn so far.
TEST_F(Scan, BannerSquaresFollowTheScan) {
    pass_with(plat::Key::ch(9));
    main_loop_pass();
    main_loop_pass();
    int green = -1, grey = -1;
    for (const plat::TextRun& r : plat::text_runs()) {
        if (r.text.empty() || r.text[0] != char(254) || r.row != 2) continue;
        if (r.fg == g_ui.colour_green) green = int(r.text.size());
        if (r.fg == g_ui.colour_grey_80) grey = int(r.text.size());
    }
    EXPECT_EQ(green, 3);
    EXPECT_EQ(grey, 12);
}

// A scan without findings: no report, the congratulations box, the data file
// rewritten once for a changed configuration, the page view back.
TEST_F(Scan, WithoutFindingsCongratulatesAndRewritesAChangedConfiguration) {
    g_config.config_changed = true;
    pass_with(plat::Key::ch(9));
    while (g_main.scan_running) main_loop_pass();
    EXPECT_EQ(g_findings.finding_total, 0);
    EXPECT_EQ(g_reports, 0);
    EXPECT_FALSE(g_main.tweak_view);
    EXPECT_TRUE(plat::screen_contains("Congratulations! No faults found"));  // certified map
    EXPECT_FALSE(g_config.config_changed);
    EXPECT_TRUE(std::filesystem::exists(dir / "DATFILES" / "~mymap.dat"));
    EXPECT_EQ(g_datafile.data_file_name, "~mymap.dat");

    std::filesystem::remove(dir / "DATFILES" / "~mymap.dat");
    pass_with(plat::Key::ch(9));  // Tab again: the box again, no second write
    EXPECT_TRUE(plat::screen_contains("Congratulations!"));
    EXPECT_FALSE(std::filesystem::exists(dir / "DATFILES" / "~mymap.dat"));
    EXPECT_FALSE(g_main.tweak_view);
}

// That write asks, as an export does, before it replaces a file whose name
// differs from its output name only in case: "N" writes nothing, says so
// instead of congratulating and leaves the change pending; the next Tab asks
// again, and "Y" replaces the file under its own spelling.
TEST_F(Scan, TheConfigurationWriteAsksBeforeReplacingAnotherSpelling) {
    const std::filesystem::path other = dir / "DATFILES" / "~MYMAP.dat";
    std::ofstream(other, std::ios::binary) << "old";
    g_config.config_changed = true;
    // The answer is typed when the question is on the screen.
    static char answer;
    static int asked;
    answer = 'N';
    asked = 0;
    plat::present_set_hook([] {
        if (!answer || !plat::screen_contains("~MYMAP.dat already exists. Replace it? (Y/N)")) return;
        plat::key_push(plat::Key::ch(uint8_t(answer)));
        answer = 0;
        ++asked;
    });
    scan();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(slurp(other), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "DATFILES" / "~mymap.dat"));
    EXPECT_EQ(g_datafile.data_file_name, "mymap.dat");
    EXPECT_TRUE(plat::screen_contains("Export cancelled - nothing was written"));
    EXPECT_FALSE(plat::screen_contains("Congratulations!"));
    EXPECT_TRUE(g_config.config_changed);
    EXPECT_FALSE(g_main.tweak_view);

    answer = 'Y';
    pass_with(plat::Key::ch(plat::chr::Tab));
    plat::present_set_hook(nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_NE(slurp(other), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "DATFILES" / "~mymap.dat"));
    EXPECT_EQ(g_datafile.data_file_name, "~MYMAP.dat");
    EXPECT_TRUE(plat::screen_contains("Congratulations!"));
    EXPECT_FALSE(g_config.config_changed);
}

// T applies (also on a masked finding), U undoes only a tweaked one, M masks
// and unmasks but never a tweaked one; T outside the tweak view does nothing.
TEST_F(Scan, TweakUndoAndMaskRules) {
    seed_findings({{2, Weight::Safety, 12}, {5, Weight::Performance, 3}});
    struct Step {
        char key;
        FindingStatus status;
        int tweaks, undos;
    } steps[] = {
        {'U', FindingOpen, 0, 0},     // U on an open finding: nothing
        {'M', FindingMasked, 0, 0},
        {'M', FindingOpen, 0, 0},     // M twice: open again
        {'M', FindingMasked, 0, 0},
        {'T', FindingTweaked, 1, 0},  // T on a masked finding: "Ready"
        {'T', FindingTweaked, 1, 0},  // T on a tweaked finding: nothing
        {'M', FindingTweaked, 1, 0},  // M on a tweaked finding: nothing
        {'U', FindingOpen, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(1, s.key));
        pass_with(s.key);
        EXPECT_EQ(g_findings.findings[0].status, s.status);
        EXPECT_EQ(g_plan.tweaks, s.tweaks);
        EXPECT_EQ(g_plan.undos, s.undos);
    }
    EXPECT_TRUE(g_main.unsaved_tweaks);
    pass_with(plat::Key::ch(9));  // page view
    pass_with('T');
    EXPECT_EQ(g_plan.tweaks, 1);
    EXPECT_EQ(g_findings.findings[0].status, FindingOpen);
}

TEST_F(Scan, CursorStaysWithinTheFindingsAndShowsTheirPages) {
    seed_findings({{2, Weight::Safety, 12}, {5, Weight::Performance, 3}, {9, Weight::Safety, 1}});
    pass_with_ext(plat::scan::Left);
    EXPECT_EQ(g_findings.finding_cursor, 0);
    EXPECT_EQ(g_main.current_page, 2);
    pass_with_ext(plat::scan::Right);
    EXPECT_EQ(g_findings.finding_cursor, 1);
    EXPECT_EQ(g_main.current_page, 5);
    pass_with_ext(plat::scan::Right);
    pass_with_ext(plat::scan::Right);
    EXPECT_EQ(g_findings.finding_cursor, 2);
    EXPECT_EQ(g_main.current_page, 9);
    EXPECT_EQ(row(4).substr(40, 13), "Fault: 3 / 3 ");
}

TEST_F(Scan, FaultLine) {
    seed_findings({{2, Weight::Safety, 12}, {5, Weight::Performance, 0.03f}});
    g_findings.findings[1].fault_text = std::string(60, 'x');
    g_findings.findings[1].status = FindingMasked;
    pass_with_ext(plat::scan::Right);
    const std::string r = row(4);
    EXPECT_EQ(r.substr(40, 13), "Fault: 2 / 2 ");
    EXPECT_EQ(r.substr(59, 7), "Type: P");
    EXPECT_EQ(r.substr(69, 10), "Severity: ");
    EXPECT_EQ(r.substr(79, 5), std::string(5, char(254)));
    EXPECT_EQ(r.substr(133), "Status: Masked");
    int strong = 0;
    std::string detail;
    for (const plat::TextRun& t : plat::text_runs()) {
        if (t.row == 4 && t.col == 80) strong = int(t.text.size());
        if (t.row == 4 && t.col == 88) detail = t.text;
    }
    EXPECT_EQ(detail, "Detail: " + std::string(50, 'x'));
    EXPECT_EQ(strong, 1);  // weight 0.03 still shows one square

    pass_with_ext(plat::scan::Left);
    EXPECT_EQ(row(4).substr(59, 7), "Type: S");
    EXPECT_NE(row(4).find("Status: Fault"), std::string::npos);
}

// The append helper: all fields at once, one weight, status open, into the
// table only while a scan is due for checks, pages 1..15, and never beyond the
// 2001 entries; a list of a probe's own takes them whatever the table holds.
TEST_F(Scan, AppendHelperGuardsTheTable) {
    MainState& m = g_main;
    auto safety = [](int page, float weight) {
        return Finding{.page = page, .weight_kind = Weight::Safety, .weight = weight};
    };
    // What the pass gives the pages: checks are due only while a scan runs.
    EXPECT_FALSE(append_finding(current_page_pass().sink, safety(1, 1)));  // no scan
    m.scan_running = true;
    const PagePass pass = current_page_pass();
    g_findings.findings[0].status = FindingMasked;  // left over in a slot: overwritten
    EXPECT_TRUE(append_finding(pass.sink, {.page = 4,
                                           .item = 7,
                                           .second_index = 9,
                                           .check = 2,
                                           .weight_kind = Weight::Performance,
                                           .weight = 0.5f,
                                           .fault_text = "f",
                                           .tweak_text = "t",
                                           .detail_text = "d",
                                           .proposed_value = 42,
                                           .tweak_kind = 3}));
    const Finding& f = g_findings.findings[0];
    EXPECT_EQ(f.page, 4);
    EXPECT_EQ(f.item, 7);
    EXPECT_EQ(f.second_index, 9);
    EXPECT_EQ(f.check, 2);
    EXPECT_EQ(f.status, FindingOpen);
    EXPECT_EQ(safety_weight(f), 0);
    EXPECT_EQ(performance_weight(f), 0.5f);
    EXPECT_EQ(f.proposed_value, 42);
    EXPECT_EQ(f.tweak_kind, 3);
    EXPECT_EQ(f.fault_text + f.tweak_text + f.detail_text, "ftd");
    EXPECT_FALSE(append_finding(pass.sink, safety(16, 1)));
    EXPECT_FALSE(append_finding(pass.sink, safety(0, 1)));
    EXPECT_FALSE(append_finding(pass.sink, safety(3, 0)));
    EXPECT_TRUE(append_finding(pass.sink, safety(3, 0), true));  // the one unweighted finding
    EXPECT_FALSE(append_finding(pass.sink, safety(3, -1), true));
    EXPECT_EQ(g_findings.finding_count, 2);
    int appended = 2;
    for (int i = 0; i < 2100; ++i) appended += append_finding(pass.sink, safety(3, 1)) ? 1 : 0;
    EXPECT_EQ(appended, 2001);
    EXPECT_EQ(g_findings.finding_count, 2001);
    // A full table: a list still takes findings, and the table is left as it is.
    std::vector<Finding> list;
    EXPECT_TRUE(append_finding(FindingSink{&list, true}, safety(5, 1)));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(g_findings.finding_count, 2001);
    m.scan_finished = true;
    EXPECT_FALSE(append_finding(current_page_pass().sink, safety(3, 1)));
}

TEST_F(Scan, PageTableDefaults) {
    reset_page_routines();
    for (int p = 1; p <= 16; ++p) {
        EXPECT_NE(page_routine(p), show_unbuilt_page) << p;
    }
    const std::pair<int, PageRoutine> pages[] = {
        {6, show_idle_cranking_page},     {7, show_special_functions_page}, {8, show_fuel_factor_page},
        {9, show_accel_enrichment_page},  {10, show_boost_sensor_page},     {11, show_peripherals_page},
        {12, show_ignition_factors_page}, {13, show_electronic_ignition_page}, {14, show_fuel_injectors_page},
        {15, show_data_integrity_page},   {16, show_text_notes_page}};
    for (const auto& [page, routine] : pages) EXPECT_EQ(page_routine(page), routine) << page;
    EXPECT_NE(page_routine(0), show_unbuilt_page);
    EXPECT_EQ(page_routine(17), show_unbuilt_page);
    set_page_routine(5, stand_in_page);
    EXPECT_EQ(page_routine(5), stand_in_page);
    set_page_routine(5, nullptr);
    EXPECT_EQ(page_routine(5), show_map_scaling_page);
    EXPECT_EQ(page_name(16), "FC-Edit Notes");
    EXPECT_EQ(page_name(17), "");
    EXPECT_EQ(report_page_name(15), "PFC internal data integrity");
    EXPECT_EQ(report_page_name(16), "");
    PagePass pass;
    run_page_routine(-1, pass);  // nothing
}

// The page and findings strips, the page header.
TEST_F(Scan, HeaderAndStrips) {
    g_main.current_page = 10;
    redraw_pass();
    EXPECT_EQ(row(4).substr(0, 38), "   Settings Pg 10  Boost Sensor/ Adj  ");
    const double w = 285.0 / 16;
    // Box of page 10 filled with the highlight colour; page 15 is the last box.
    EXPECT_EQ(plat::get_pixel(int(std::ceil(16 + 10 * w)) + 1, 65), g_ui.colour_highlight);
    EXPECT_EQ(plat::get_pixel(int(std::ceil(16 + 15 * w)) + 1, 65), g_ui.page_marker_colour);
    EXPECT_NE(plat::get_pixel(int(std::ceil(16 + 16 * w)) + 1, 65), g_ui.page_marker_colour);

    MainState& m = g_main;
    m.scan_running = true;
    const PagePass scanning = current_page_pass();
    for (int i = 0; i < 200; ++i)
        append_finding(scanning.sink, {.page = 1 + i % 15, .weight_kind = Weight::Safety, .weight = 1});
    m.scan_running = false;
    m.scan_finished = true;
    g_findings.finding_total = 200;
    m.tweak_view = true;
    g_findings.finding_cursor = 10;
    g_findings.findings[11].status = FindingTweaked;
    redraw_pass();
    const double fw = 875.0 / 200;  // 4.375 pixels
    EXPECT_EQ(plat::get_pixel(int(std::ceil(310 + 11 * fw)) + 2, 65), g_ui.page_state_colours[1]);
    EXPECT_EQ(plat::get_pixel(int(std::ceil(310 + 12 * fw)) + 2, 65), g_ui.page_state_colours[0]);
    // 200 findings: only the outer cursor outline.
    const int x = int(std::ceil(311 + 10 * fw));
    EXPECT_EQ(plat::get_pixel(x, 65), g_ui.colour_highlight);
    EXPECT_NE(plat::get_pixel(x + 1, 65), g_ui.colour_highlight);
}

}  // namespace
}  // namespace mltest
