/*
 * Tests for the main loop's scan report, message boxes, derived values and tweak log. Each test
 * uses the MainLoop fixture and works on the shared globals g_main, g_findings, g_datafile,
 * g_config, g_pages and g_ui. set_findings fakes a finished scan so the ratings, progress and
 * report code can be checked against exact numbers, words, screen rows and pixels. The tweak log
 * tests compare the bytes written to kTweakLogName after scans, tweaks and exports, including what
 * happens when an export fails, when a log grows too large and when a new file starts its own log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include "../support/main_loop_fixture.h"
#include "config/config_state.h"
#include "mainloop/main_state.h"
#include "mainloop/ratings_report.h"
#include "mainloop/tweak_log.h"
#include "pages/findings.h"
#include "pages/pages_state.h"
#include "platform/canvas.h"
#include "ui/message_box.h"
#include "ui/ui_state.h"

namespace mltest {
namespace {

class Ratings : public MainLoop {};

// One finding to seed: its weight kind and weight go to append_finding, and its status is set
// afterwards.
struct F {
    Weight kind;
    float weight;
    FindingStatus status;
};

// Fakes a finished scan of page 1. scan_running is set first so that current_page_pass gives a
// sink that takes findings. Statuses are written by index after all appends, because
// append_finding takes no status. This relies on finding_count being reset to 0 so that index i is
// the i-th appended finding. finding_total is copied from the count so the report sees a completed
// scan.
void set_findings(const std::vector<F>& fs) {
    MainState& m = g_main;
    m.scan_running = true;
    g_findings.finding_count = 0;
    const PagePass scanning = current_page_pass();
    for (const F& f : fs) append_finding(scanning.sink, {.page = 1, .weight_kind = f.kind, .weight = f.weight});
    int i = 0;
    for (const F& f : fs) g_findings.findings[size_t(i++)].status = f.status;
    m.scan_running = false;
    m.scan_finished = true;
    g_findings.finding_total = g_findings.finding_count;
}

// The table's numbers fit one third of the open safety weight taken from 100 and half of the open
// performance weight, both held at 0. For example, 12 gives 96, 45 gives 85, 258 gives 14, 40
// gives 80 and 250 gives 0. Masked and tweaked findings drop out and count as resolved.
TEST_F(Ratings, EdgeCases) {
    struct Case {
        const char* name;
        std::vector<F> findings;
        float safety, performance;
        int resolved;
        const char *safety_word, *performance_word;
    } cases[] = {
        {"no findings", {}, 100, 100, 0, "Excellent", "Excellent"},
        {"one open safety 12", {{Weight::Safety, 12, FindingOpen}}, 96, 100, 0, "Excellent", "Excellent"},
        {"the same masked", {{Weight::Safety, 12, FindingMasked}}, 100, 100, 1, "Excellent", "Excellent"},
        {"safety weights of 300", {{Weight::Safety, 200, FindingOpen}, {Weight::Safety, 100, FindingOpen}}, 0, 100, 0,
         "Unsafe", "Excellent"},
        {"tweaked ones no longer count",
         {{Weight::Performance, 40, FindingTweaked}, {Weight::Performance, 40, FindingOpen}}, 100, 80, 1,
         "Excellent", "Good"},
        {"safety exactly 85", {{Weight::Safety, 45, FindingOpen}}, 85, 100, 0, "Very good", "Excellent"},
        {"safety exactly 14", {{Weight::Safety, 258, FindingOpen}}, 14, 100, 0, "Unsafe", "Excellent"},
        {"performance below 0", {{Weight::Performance, 250, FindingOpen}}, 100, 0, 0, "Excellent", "Very poor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both globals are reset for each case so that findings and ratings from the previous case
        // cannot leak in.
        g_main = {};
        g_findings = {};
        set_findings(c.findings);
        // compute_ratings runs before count_resolved_findings, the same order the other tests use.
        compute_ratings();
        count_resolved_findings();
        EXPECT_FLOAT_EQ(g_main.safety_rating, c.safety);
        EXPECT_FLOAT_EQ(g_main.performance_rating, c.performance);
        EXPECT_EQ(g_main.resolved_finding_count, c.resolved);
        EXPECT_STREQ(safety_rating_word(g_main.safety_rating), c.safety_word);
        EXPECT_STREQ(performance_rating_word(g_main.performance_rating), c.performance_word);
    }
    // The two word scales differ below 57: a rating of 42 is Poor for safety but Fair for
    // performance, and 28 is Very poor for safety but Poor for performance. 85 itself is only Very
    // good, while 85.5 is Excellent.
    struct Word {
        float rating;
        const char *safety, *performance;
    } words[] = {{85.5f, "Excellent", "Excellent"}, {71, "Good", "Good"}, {57, "Fair", "Fair"},
                 {42, "Poor", "Fair"},          {28, "Very poor", "Poor"}, {20, "Very poor", "Very poor"}};
    for (const Word& w : words) {
        EXPECT_STREQ(safety_rating_word(w.rating), w.safety) << w.rating;
        EXPECT_STREQ(performance_rating_word(w.rating), w.performance) << w.rating;
    }
}

TEST_F(Ratings, ProgressAndSummary) {
    // Twelve findings: three tweaked and one masked, so four are dealt with. Progress is therefore
    // 4/12, and the summary shows 33 % because the fraction is rounded down.
    std::vector<F> twelve(12, {Weight::Safety, 1, FindingOpen});
    twelve[0].status = twelve[4].status = twelve[7].status = FindingTweaked;
    twelve[9].status = FindingMasked;
    set_findings(twelve);
    g_main.tweak_view = true;
    redraw_pass();
    EXPECT_FLOAT_EQ(g_main.progress_fraction, 4.0f / 12);
    draw_report_page();
    EXPECT_EQ(row(12), "    Quorvane has 12 recommended tweaks for your file, 33 % have been applied");
    // The page row lists 12 findings for the page and 4 dealt with.
    EXPECT_EQ(row(17).substr(0, 70), "    Settings Page: 1    IGL Map                            12       4");

    // 29 of 100: the floor of a float division would say 28.
    g_main = {};
    g_findings = {};
    std::vector<F> hundred(100, {Weight::Safety, 1, FindingOpen});
    for (int i = 0; i < 29; ++i) hundred[size_t(i)].status = FindingTweaked;
    set_findings(hundred);
    draw_report_page();
    EXPECT_NE(row(12).find(" 29 % have been applied"), std::string::npos);

    // The screen is cleared so that rows left over from the earlier draws cannot satisfy the
    // checks below.
    plat::cls(0);
    g_main = {};  // no findings: progress full, every row without faults
    g_findings = {};
    g_main.scan_finished = true;
    g_main.tweak_view = true;
    compute_ratings();
    draw_report_page();
    EXPECT_EQ(row(12), "    Quorvane has found no faults in your Datafile!");
    // Rows 17 to 45, every second one, each carry the no-faults text at column 58.
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(row(15 + 2 * k).substr(58, 16), " No faults found") << k;
    EXPECT_EQ(row(15).find("Ready"), std::string::npos);
}

// The modal report: dials, words, the key wait, one redraw asked of the loop.
TEST_F(Ratings, ReportWaitsForAKeyAndAsksForARedraw) {
    // Safety weight 90 gives a rating of 70 and performance weight 10 gives 95, as the row checks
    // below expect.
    set_findings({{Weight::Safety, 90, FindingOpen}, {Weight::Performance, 10, FindingOpen}});
    g_main.report_requested = true;
    g_config.car_config.fuel_map_certified = false;
    g_main.hardware_issue_note = true;
    // A scripted space key at 3.0 ends the modal wait in show_analysis_report.
    plat::keys_script({{3.0, plat::Key::ch(' ')}});
    show_analysis_report();
    EXPECT_FALSE(g_main.report_requested);
    // The redraw is asked for by leaving a carriage return in timer_key for the loop to pick up.
    EXPECT_EQ(g_ui.timer_key, "\r");
    EXPECT_EQ(row(31).substr(126), "Good");       // safety 70
    EXPECT_EQ(row(52).substr(126), "Excellent");  // performance 95
    // The uncertified fuel map and the hardware note each add a starred note line to the report.
    EXPECT_EQ(row(48).substr(4, 6), "* This");
    EXPECT_EQ(row(50).substr(4, 6), "* Some");
    EXPECT_EQ(row(43).substr(45, 1), "*");
    // Safety dial swept to 70 %: emerald on the scale ring at t just below 2 pi.
    EXPECT_EQ(plat::get_pixel(915 + int(82 * std::sin(2 * 3.14159265 - 0.3)), 277 + int(82 * std::cos(2 * 3.14159265 - 0.3))),
              g_ui.colour_emerald);
}

// The report at rest (what its frame benchmark draws) is, pixel for pixel,
// the report as the sweep of its dials leaves it: full, part-way, empty.
TEST_F(Ratings, ReportAtRestIsWhereTheSweepEnds) {
    // Four scans: none (both dials full), part-way, tiny weights (dials just short of full) and
    // weights of 300 (both dials empty).
    const std::vector<std::vector<F>> scans = {
        {},
        {{Weight::Safety, 90, FindingOpen}, {Weight::Performance, 10, FindingOpen}},
        {{Weight::Safety, 2.4f, FindingOpen}, {Weight::Performance, 0.8f, FindingOpen}},
        {{Weight::Safety, 300, FindingOpen}, {Weight::Performance, 300, FindingOpen}},
    };
    for (const std::vector<F>& scan : scans) {
        SCOPED_TRACE(scan.size() ? scan[0].weight : 0);
        set_findings(scan);
        // The canvas is cleared before each draw so the comparison covers only what that draw
        // produces.
        plat::cls(g_ui.colour_background);
        draw_analysis_report(DialSweep::Animated);
        const std::vector<uint32_t> swept = plat::canvas().pixels;
        plat::cls(g_ui.colour_background);
        draw_analysis_report(DialSweep::AtRest);
        EXPECT_TRUE(plat::canvas().pixels == swept);
    }
}

class Boxes : public MainLoop {};

// A message is shown in the pass that set it, cut at the canvas edge, and the
// 5-second count starts again.
TEST_F(Boxes, MessageShownInItsPassAndTimerRestarted) {
    // A 300-character path makes the message longer than the 150 columns the row can show.
    const std::string path(300, 'p');
    g_ui.message_text = "File saved as: " + path;
    redraw_pass();
    // The text is consumed in the same pass, and the message timer is switched on again.
    EXPECT_TRUE(g_ui.message_text.empty());
    EXPECT_TRUE(plat::timer_is_on());
    EXPECT_EQ(row(26), ("File saved as: " + path).substr(0, 150));
    // The highlight pixels at x 0 and x 1199 show that the box spans the full canvas width.
    EXPECT_EQ(plat::get_pixel(0, 334), g_ui.colour_highlight);
    EXPECT_EQ(plat::get_pixel(1199, 334), g_ui.colour_highlight);
}

TEST_F(Boxes, DerivedValues) {
    struct Case {
        float secondary, unstable;
    } cases[] = {{800, 0.7f}, {1300, 0.775f}, {820, 0.695f}};
    // Only injector_data[7] changes between cases; 800 gives 0.7, 1300 gives 0.775 and 820 gives
    // 0.695.
    for (const Case& c : cases) {
        g_datafile.injector_data[7] = c.secondary;
        EXPECT_NEAR(current_page_pass().secondary_unstable_pw_ms, c.unstable, 1e-6) << c.secondary;
    }
    g_datafile.injector_data[6] = 550;
    g_datafile.injector_data[7] = 850;
    g_datafile.injector_data[8] = 550;
    EXPECT_NEAR(current_page_pass().transition_stability, 1.2, 1e-6);
    g_datafile.injector_data[7] = 1450;  // 0.8 ms: its single-precision form still counts 8 tenths
    g_datafile.injector_data[6] = 0;
    EXPECT_NEAR(current_page_pass().transition_stability, -0.8, 1e-6);

    // fuel_cut_target_index depends on turbo_setup: with 0, selection 2 picks 3 and 0 picks 1;
    // with -1, 200 is held to 3 and 0.5 picks 0.
    struct Cut {
        int turbo;
        float selection;
        int index;
    } cuts[] = {{0, 2, 3}, {0, 1, 1}, {0, 0, 1}, {-1, 2, 2}, {-1, 200, 3}, {-1, 0.5f, 0}};
    g_datafile.boost_target_kgcm2 = {0.1f, 0.2f, 0.3f, 0.4f};
    for (const Cut& c : cuts) {
        g_config.car_config.turbo_setup = c.turbo;
        g_datafile.boost_selection = c.selection;
        EXPECT_EQ(fuel_cut_target_index(), c.index) << c.turbo << " " << c.selection;
        // The pressure is 10000 times the chosen target plus 12832.3; for example, index 3 (0.4)
        // gives 16832.3.
        EXPECT_NEAR(current_map_pass().fuel_cut_pressure, 10000 * g_datafile.boost_target_kgcm2[size_t(c.index)] + 12832.3, 0.01);
    }
    EXPECT_EQ(g_datafile.boost_selection, 0.5f);  // the data is not changed
}

class TweakLog : public MainLoop {};

// The expected header text after the title. Its mixed \r\n and \r\r\n endings are part of the
// exact bytes the log must contain.
const char* const kHeaderTail =
    "Car configuration details\r\n"
    "\r\r\n"
    "RX7 model:               FC3S\r\n"
    "Flow mods & porting:     Intake,DP,MP,CB,SSP\r\n"
    "Primary Injectors type:  550 cc/min\r\n"
    "Secondary Injectors:     850 cc/min\r\n"
    "Boost sensor type:       Stock unit\r\n"
    "Thermostat type: 73-77\xC2\xB0" "C (Low Temp B)\r\n"
    "ISC (IAC) valve status:  Disabled \r\n"
    "Ignition type:           IGN-1A 4ms Smart Coils \r\n"
    "Fuel Octane Rating:      98 RON / 93 AKI\r\n"
    "Turbo setup:             Stock Sequential Twin \r\n"
    "IAT sensor location:     Stock location \r\n"
    "Fuel Rail Temp sensor:   Enabled \r\n"
    "Water Injection System:  Yes \r\n"
    "Oil metering method:     Stock OMP\r\n"
    "Boost Limiter:           External\r\n"
    "Lower intake manifold:   Stock\r\n"
    "Flywheel type:           Lightweight\r\n"
    "Turbo heat shields:      Installed\r\n"
    "Radiator size:           Stock\r\n"
    "Intercooler type:        SMIC\r\n"
    "\r\n"
    "Two step launch control: Disabled\r\n"
    "Fuel Map Certification:  Certified by Autotune\r\n"
    "\r\r\n";

// Builds one scan block: the title and total lines are each framed by '=' rules of their own
// length, with the page entries or notes in between.
std::string block(int scan, const std::string& pages, int total) {
    const std::string t = "Tweaks applied on scan number: " + std::to_string(scan);
    const std::string s = "Total number of applied tweaks on this scan: " + std::to_string(total);
    const std::string tb(t.size(), '='), sb(s.size(), '=');
    return tb + "\r\n" + t + "\r\n" + tb + "\r\r\n" + pages + sb + "\r\n" + s + "\r\n" + sb + "\r\n\r\r\n";
}

void car_for_log() {
    g_config.thermostat_temperature = 75;
    // The single byte 248 in thermostat_text is expected to come out as the two bytes C2 B0 in the
    // log header.
    g_config.thermostat_text = "73-77" + std::string(1, char(248)) + "C (Low Temp B)";
    // 550.7 is expected in the header as "550 cc/min", so only the whole number is shown.
    g_datafile.injector_data[6] = 550.7f;
    g_datafile.injector_data[7] = 850;
    g_datafile.boost_sensor_index = 0;
    g_config.car_config.ignition_type = 1;
}

// A scan, a tweak and an export from the findings view; then a second scan
// and export append their block without a header.
TEST_F(TweakLog, ExactBytesAfterScanTweakAndExport) {
    // No scan has run yet, so the export key writes no log.
    pass_with('X');  // before any scan: nothing is written
    EXPECT_FALSE(std::filesystem::exists(kTweakLogName));

    car_for_log();
    seed_findings({{2, Weight::Safety, 12}, {2, Weight::Performance, 1}, {2, Weight::Safety, 3},
                   {7, Weight::Safety, 4}});
    // The key sequence tweaks, masks and tweaks again; the log expects the three page-2 findings
    // as corrected, masked and corrected.
    pass_with('T');
    pass_with_ext(77);
    pass_with('M');
    pass_with_ext(77);
    pass_with('T');
    pass_with('X');
    EXPECT_TRUE(g_main.logfile_written);
    EXPECT_EQ(g_datafile.data_file_name, "~mymap.dat");
    // After the export, the scan state is cleared: no findings, no tweak view, no unsaved tweaks,
    // and the page is back to 1.
    EXPECT_EQ(g_findings.finding_total, 0);
    EXPECT_FALSE(g_main.scan_finished);
    EXPECT_FALSE(g_main.tweak_view);
    EXPECT_FALSE(g_main.unsaved_tweaks);
    EXPECT_EQ(g_findings.findings[0].page, 0);
    EXPECT_EQ(g_main.current_page, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "DATFILES" / "~mymap.dat"));

    // The header names the file without the "~" that the export adds to the saved name.
    const std::string h = "Quorvane Automated logfile for data file: mymap.dat";
    // The masked finding keeps its place and number; the total counts applied tweaks.
    const std::string pages = "=======\r\nIGT Map\r\n=======\r\r\n(1) Corrected fault 0\r\n"
                              "(2) Masked, not applied: Corrected fault 1\r\n(3) Corrected fault 2\r\n\r\r\n";
    std::string expected = std::string(h.size(), '=') + "\r\n" + h + "\r\r\nTweaked on: DATE  TIME\r\n" +
                           std::string(h.size(), '=') + "\r\r\n" + kHeaderTail + block(1, pages, 2);
    const std::string raw = slurp(dir / kTweakLogName);
    // The date and time vary, so they are replaced before the exact comparison.
    const std::string log = std::regex_replace(raw, std::regex("Tweaked on: \\d\\d-\\d\\d-\\d{4}  \\d\\d:\\d\\d:\\d\\d"),
                             "Tweaked on: DATE  TIME");
    EXPECT_EQ(log, expected);

    // Second scan of the written file: all still open; two notes of the export.
    seed_findings({{4, Weight::Safety, 2}});
    g_pages.soft_cut_rev_requested = true;
    g_pages.soft_cut_map_requested = true;
    g_pages.soft_cut_map_first_row = 7;
    // The three soft-cut requests turn into the two notes checked below.
    pass_with('X');
    const std::string notes =
        "** Soft Rev limiter IGL & IGT column N20 reprogrammed **\r\n\r\n"
        "** Soft boost limiter IGL & IGT rows >P 7 reprogrammed **\r\n\r\n";
    std::string second = slurp(dir / kTweakLogName);
    ASSERT_GT(second.size(), raw.size());
    // The second export only appends: the first log is unchanged byte for byte, and no second
    // header is written.
    EXPECT_EQ(second.substr(0, raw.size()), raw);
    EXPECT_EQ(second.substr(raw.size()), block(2, notes, 0));
    // 46 is the length of the total line when the count is 0, so its '=' rule is 46 characters
    // long.
    EXPECT_NE(second.find(std::string(46, '=') + "\r\nTotal number of applied tweaks on this scan: 0\r\n"),
              std::string::npos);
}

// The log tells of files written: an export that cannot write its file logs
// nothing, and the retry that writes it logs its scan once, with the notes of
// the requests the writer then carried out.
TEST_F(TweakLog, FailedExportLogsNothingAndTheRetryLogsOnce) {
    seed_findings({{2, Weight::Safety, 12}});
    pass_with('T');
    g_pages.injector_rescale_pending = true;
    // A directory at the output path makes the file impossible to write.
    std::filesystem::create_directories("DATFILES/~mymap.dat/keep");  // the file cannot be written
    pass_with('X');
    EXPECT_TRUE(plat::screen_contains("Export failed - ~mymap.dat could not be written"));
    EXPECT_FALSE(std::filesystem::exists(kTweakLogName));
    EXPECT_FALSE(g_main.logfile_written);

    std::filesystem::remove_all("DATFILES/~mymap.dat");
    // After the directory is removed, the same export writes the file and the log.
    pass_with('X');
    ASSERT_TRUE(std::filesystem::exists(dir / "DATFILES" / "~mymap.dat"));
    EXPECT_TRUE(g_main.logfile_written);
    EXPECT_FALSE(g_pages.injector_rescale_pending);  // the writer carried it out
    const std::string log = slurp(dir / kTweakLogName);
    const std::string heading = "Tweaks applied on scan number: 1\r\n";
    ASSERT_NE(log.find(heading), std::string::npos);
    // Equal first and last positions mean the scan-1 heading appears exactly once.
    EXPECT_EQ(log.find(heading), log.rfind(heading));
    EXPECT_NE(log.find("** Base fuel map recalculated for new Primary injector scaling **"), std::string::npos);
    EXPECT_NE(log.find("(1) Corrected fault 0\r\n"), std::string::npos);
}

// The program's own glyphs become UTF-8; a file name is copied as it is, in
// whatever encoding the file system gave it.
TEST_F(TweakLog, FileNamesAreCopiedThrough) {
    car_for_log();
    seed_findings({{1, Weight::Safety, 1}});
    // The first name is in UTF-8 and the second holds a single Latin-1 byte; both must appear
    // unchanged.
    for (const std::string name : {"Caf\xC3\xA9.dat", "Caf\xE9 1.dat"}) {
        SCOPED_TRACE(name);
        g_datafile.data_file_name = name;
        // Clearing tweak_log_started makes each write begin a fresh log with its header, so the
        // header is checked at offset 0.
        g_main.tweak_log_started = false;
        write_tweak_log();
        const std::string h = "Quorvane Automated logfile for data file: " + name;
        const std::string log = slurp(dir / kTweakLogName);
        EXPECT_EQ(log.rfind(std::string(h.size(), '=') + "\r\n" + h + "\r\r\n", 0), 0u);
        EXPECT_NE(log.find("Thermostat type: 73-77\xC2\xB0" "C (Low Temp B)\r\n"), std::string::npos);
    }
}

// A log that has grown past 16 MiB (here a sparse file) is not read to
// append to it: the next block starts it again, as it would a log that is gone.
TEST_F(TweakLog, ALogGrownTooLargeStartsAgain) {
    seed_findings({{1, Weight::Safety, 1}});
    write_tweak_log();
    // 16 MiB plus one byte is 16777217 bytes, just past the size at which the log is no longer
    // appended to.
    std::filesystem::resize_file(kTweakLogName, (16u << 20) + 1);
    g_main.scan_number = 2;
    write_tweak_log();
    const std::string log = slurp(dir / kTweakLogName);
    // The log restarts with the block rule, not the header, because this loaded file has already
    // started its log.
    EXPECT_EQ(log.rfind("=====", 0), 0u);
    EXPECT_NE(log.find("Tweaks applied on scan number: 2\r\n"), std::string::npos);
    EXPECT_EQ(log.find("Quorvane Automated logfile"), std::string::npos);
    // The size check proves that the sparse contents were dropped and not carried over.
    EXPECT_LT(log.size(), 4096u);
}

// A masked finding is listed as masked and not counted as applied, though the
// report still counts it as dealt with; the restart starts a new log.
TEST_F(TweakLog, MaskedIsNotAppliedAndANewFileStartsItsOwnLog) {
    // A log left from another file is expected to be replaced, not appended to.
    std::FILE* f = std::fopen(kTweakLogName, "wb");
    std::fputs("an older file's log\r\n", f);
    std::fclose(f);
    car_for_log();
    seed_findings({{15, Weight::Safety, 1}});
    g_findings.findings[0].status = FindingMasked;
    g_main.scan_number = 3;  // the first log of this loaded file, whatever its scan
    write_tweak_log();
    const std::string log = slurp(dir / kTweakLogName);
    EXPECT_EQ(log.find("an older"), std::string::npos);
    EXPECT_EQ(log.rfind("=====", 0), 0u);
    // The finding on page 15 is listed under the PFC internal data integrity heading.
    EXPECT_NE(log.find("PFC internal data integrity\r\n"), std::string::npos);
    EXPECT_NE(log.find("(1) Masked, not applied: Corrected fault 0\r\n"), std::string::npos);
    EXPECT_NE(log.find("Tweaks applied on scan number: 3\r\n"), std::string::npos);
    EXPECT_NE(log.find("Total number of applied tweaks on this scan: 0\r\n"), std::string::npos);
    // The masked finding still counts as resolved, although the log counts 0 applied tweaks.
    EXPECT_EQ(g_main.resolved_finding_count, 1);
}

}  // namespace
}  // namespace mltest
