/*
 * Drives the main loop's key dispatch through the MainLoop fixture, mostly one pass at a time. A
 * table pairs a state set-up and one key with the effect that key must have. Further tests cover
 * leaving the loop with or without confirmation, the window's close request reaching Esc's path,
 * which frame a question or a key's redraw is presented on, the '>' copy, and an export whose
 * output name exists in another spelling. All tests share the fixture's globals, so each case
 * reloads the file and restores any page routine, hook or key script it changed before the next
 * case.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/main_loop_fixture.h"
#include "autotune/autotune_state.h"
#include "config/car_config_page.h"
#include "config/config_state.h"
#include "mainloop/main_state.h"
#include "mainloop/tweak_log.h"
#include "mainloop/ratings_report.h"
#include "pages/findings.h"
#include "platform/canvas.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace mltest {
namespace {

// Adds only a helper that leaves the findings a finished scan would, so rules that depend on a
// scan can be checked without running one.
class KeyDispatch : public MainLoop {
protected:
    // Two findings, the first on page 2 and the second on page 10. The cursor rows and the page-10
    // Up rule rely on this order, and the export test expects their total of 2.
    static void scanned() { seed_findings({{2, Weight::Safety, 12}, {10, Weight::Performance, 3}}); }
};

using plat::Key;
// Arrows and the Alt combinations come as extended keys with their keyboard scan codes; Tab and
// Ctrl-C come as the plain control characters 9 and 3.
const Key kRight = Key::ext(77), kLeft = Key::ext(75), kUp = Key::ext(72), kTab = Key::ch(9),
          kAltE = Key::ext(18), kAltX = Key::ext(45), kCtrlC = Key::ch(3);

// One dispatch case. setup runs after the fresh load, key is fed to exactly one pass, check then
// asserts the effect, and name labels any failure.
struct Row {
    const char* name;
    void (*setup)();
    Key key;
    void (*check)();
};

// Searches the whole screen text, so a message counts wherever its box is drawn.
bool shown(const std::string& text) { return plat::screen_contains(text); }

// A map page shown while its routine is not built, and built again.
void unbuilt_map_page(int page) {
    // Installs show_unbuilt_page as the page's routine, so the map keys find no routine to act
    // through.
    set_page_routine(page, show_unbuilt_page);
    g_main.current_page = page;
}
// Every row that unbuilds a page calls this from its check, so the unbuilt routine does not leak
// into later rows.
void built_again(int page) { set_page_routine(page, stand_in_page); }

// Every key of the dispatch with its condition: (state, key) -> effect.
TEST_F(KeyDispatch, Table) {
    // Rows run in order against one fixture, each from a reloaded file on page 0 with the report
    // count reset (see the loop below).
    static const Row rows[] = {
        {"T in the tweak view marks unsaved tweaks", [] { scanned(); }, Key::ch('T'),
         [] { EXPECT_TRUE(g_main.unsaved_tweaks); EXPECT_NE(plat::screen_row(2).find("Dat file*:"), std::string::npos); }},
        {"T that tweaks nothing does not", [] { scanned(); unbuilt_map_page(2); }, Key::ch('T'),
         [] { EXPECT_FALSE(g_main.unsaved_tweaks); EXPECT_NE(plat::screen_row(2).find("Dat file:"), std::string::npos);
              // With page 2 unbuilt, T has nothing to tweak, so the title keeps "Dat file:"
              // without the star for unsaved changes.
              built_again(2); }},
        {"T in the page view does not", [] { scanned(); g_main.tweak_view = false; }, Key::ch('t'),
         [] { EXPECT_FALSE(g_main.unsaved_tweaks); }},
        {"Ctrl-C on a map page copies", [] { g_main.current_page = 2; }, kCtrlC,
         [] { EXPECT_TRUE(shown("Map data has been copied to clipboard")); }},
        {"Ctrl-C on page 5 does not", [] { g_main.current_page = 5; }, kCtrlC,
         [] { EXPECT_FALSE(shown("Map data")); }},
        {"A without a datalog", [] {}, Key::ch('a'),
         [] { EXPECT_TRUE(shown("Cannot proceed with autotune. No log file exists for this map.")); }},
        {"A on a drag racing map", [] { g_datafile.has_datalog = true; g_config.car_config.two_step_launch = true; },
         Key::ch('A'), [] { EXPECT_TRUE(shown("Cannot autotune drag racing map.")); }},
        {"A with corrupt scaling", [] { g_datafile.has_datalog = true; g_datafile.rpm_scaling_corrupt = true; },
         Key::ch('A'), [] { EXPECT_TRUE(shown("Cannot perform Auto-tune on this map due to corrupt map scaling")); }},
        {"A after unsaved map edits: the redraw dropped the datalog",
         [] { g_datafile.has_datalog = true; g_views.map_edits_pending = true; redraw_pass(); }, Key::ch('A'),
         [] { EXPECT_TRUE(shown("No log file exists for this map.")); }},
        {"A after a scan does nothing", [] { scanned(); g_main.tweak_view = false; }, Key::ch('A'),
         [] { EXPECT_FALSE(shown("Cannot proceed")); }},
        {"Right on page 15 without notes stays", [] { g_main.current_page = 15; }, kRight,
         [] { EXPECT_EQ(g_main.current_page, 15); }},
        {"Right on page 15 with notes goes to 16",
         [] { g_main.current_page = 15; g_datafile.note_line_count = 1; }, kRight,
         [] { EXPECT_EQ(g_main.current_page, 16); }},
        {"Left on page 0 stays", [] {}, kLeft, [] { EXPECT_EQ(g_main.current_page, 0); }},
        {"Left on page 3", [] { g_main.current_page = 3; }, kLeft, [] { EXPECT_EQ(g_main.current_page, 2); }},
        {"Right in the tweak view on the last finding stays",
         [] { scanned(); g_findings.finding_cursor = 1; g_main.current_page = 10; }, kRight,
         [] { EXPECT_EQ(g_findings.finding_cursor, 1); EXPECT_EQ(g_main.current_page, 10); }},
        {"Alt-E on a graph warns and opens the editor", [] { g_main.current_page = 2; g_views.map_view_mode = ViewGraph2D; },
         kAltE, [] { EXPECT_TRUE(shown("**** Careful! You are now entering manual map editing mode ****"));
                     // The warning and the editor both come from the one Alt-E pass on a graph; on
                     // a table, the next row shows, the editor stays closed.
                     EXPECT_TRUE(g_views.map_editor_on); }},
        {"Alt-E on a table does not", [] { g_main.current_page = 2; }, kAltE,
         [] { EXPECT_FALSE(g_views.map_editor_on); }},
        {"Space cycles the view from 3D to table", [] { g_main.current_page = 1; g_views.map_view_mode = ViewGraph3D; },
         Key::ch(' '), [] { EXPECT_EQ(g_views.map_view_mode, ViewTable); }},
        {"Space off the map pages", [] { g_main.current_page = 6; }, Key::ch(' '),
         [] { EXPECT_EQ(g_views.map_view_mode, ViewTable); }},
        {"S on page 2 toggles the split view", [] { g_main.current_page = 2; }, Key::ch('s'),
         [] { EXPECT_TRUE(g_views.igt_split_view); }},
        {"C on page 3 table: correction", [] { g_main.current_page = 3; g_views.injector_map_unit = InjectorMapUnit::AirFuelRatio; },
         Key::ch('C'), [] { EXPECT_EQ(g_views.injector_map_unit, InjectorMapUnit::Correction); }},
        {"L on page 3 table: lambda", [] { g_main.current_page = 3; }, Key::ch('L'),
         [] { EXPECT_EQ(g_views.injector_map_unit, InjectorMapUnit::Lambda); }},
        {"R on page 3 table: air-fuel ratio", [] { g_main.current_page = 3; }, Key::ch('R'),
         [] { EXPECT_EQ(g_views.injector_map_unit, InjectorMapUnit::AirFuelRatio); EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::BasePulse); }},
        {"C on a 3D graph toggles the colour code", [] { g_main.current_page = 1; g_views.map_view_mode = ViewGraph3D; },
         Key::ch('C'), [] { EXPECT_TRUE(g_views.graph3d_colour_code); }},
        {"F on the duty table cycles the injectors",
         [] { g_main.current_page = 4; g_views.fuel_table_mode = FuelTableMode::InjectorDuty; g_views.duty_injector_view = DutyInjectors::Secondaries; }, Key::ch('F'),
         [] { EXPECT_EQ(g_views.duty_injector_view, DutyInjectors::All); EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::InjectorDuty); }},
        {"F in another table selects the duty table", [] { g_main.current_page = 4; g_views.fuel_table_mode = FuelTableMode::EffectivePulse; },
         Key::ch('F'), [] { EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::InjectorDuty); EXPECT_EQ(g_views.duty_injector_view, DutyInjectors::All); }},
        {"P on page 4", [] { g_main.current_page = 4; }, Key::ch('P'),
         [] { EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::WheelPower); }},
        {"R on page 4", [] { g_main.current_page = 4; }, Key::ch('R'), [] { EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::RealPulse); }},
        {"I on page 4", [] { g_main.current_page = 4; }, Key::ch('I'), [] { EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::EffectivePulse); }},
        {"B on page 4 graph does nothing", [] { g_main.current_page = 4; g_views.fuel_table_mode = FuelTableMode::EffectivePulse; g_views.map_view_mode = ViewGraph2D; },
         Key::ch('B'), [] { EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::EffectivePulse); }},
        {"O on a 2D graph toggles the markers", [] { g_main.current_page = 4; g_views.map_view_mode = ViewGraph2D; },
         Key::ch('O'), [] { EXPECT_TRUE(g_views.graph_markers); }},
        {"Up after a scan opens the report", [] { scanned(); g_main.tweak_view = false; }, kUp,
         [] { EXPECT_EQ(g_reports, 1); }},
        {"Up before a scan does not", [] {}, kUp, [] { EXPECT_EQ(g_reports, 0); }},
        {"Up on page 10 in the tweak view before calibration belongs to the page",
         [] { scanned(); g_findings.finding_cursor = 1; g_main.current_page = 10;
              // Before the calibration, Up on the page-10 finding enters the boost reading instead
              // of opening the report, so no report is counted.
              g_config.session_toggles.map_calibration_done = false; }, kUp, [] { EXPECT_EQ(g_reports, 0); }},
        {"Tab with pending map edits and autotune: only the first refusal",
         [] { g_views.map_edits_pending = true; g_autotune.autotune_active = true; }, kTab,
         [] { EXPECT_TRUE(shown("Cannot start a new scan before you confirm all manual map edits by [X] exporting file or discard by [Q] reloading file"));
              // Both pending edits and autotune refuse a scan, but only the first refusal's
              // message is shown, and no scan starts.
              EXPECT_FALSE(shown("exit Autotune mode")); EXPECT_FALSE(g_main.scan_running); }},
        {"Tab with a corrupt PIM table", [] { g_datafile.pim_scaling_corrupt = true; }, kTab,
         [] { EXPECT_TRUE(shown("Cannot tweak this file due to a corrupt PIM scaling table!")); }},
        {"Tab with corrupt PIM and RPM tables: the last message shows",
         [] { g_datafile.pim_scaling_corrupt = true; g_datafile.rpm_scaling_corrupt = true; }, kTab,
         [] { EXPECT_TRUE(shown("Cannot tweak this file due to a corrupt RPM scaling table!")); }},
        {"Tab in autotune mode", [] { g_autotune.autotune_active = true; }, kTab,
         [] { EXPECT_TRUE(shown("Cannot start a new scan before you exit Autotune mode")); }},
        {"Tab after a scan toggles the tweak view off", [] { scanned(); }, kTab,
         [] { EXPECT_FALSE(g_main.tweak_view); EXPECT_FALSE(g_main.scan_running); }},
        {"Tab in the page view shows the finding's page",
         [] { scanned(); g_main.tweak_view = false; g_main.current_page = 7; g_views.map_editor_on = true; }, kTab,
         [] { EXPECT_TRUE(g_main.tweak_view); EXPECT_EQ(g_main.current_page, 2); EXPECT_FALSE(g_views.map_editor_on); }},
        {"G without a tweak log does nothing", [] {}, Key::ch('G'), [] { EXPECT_FALSE(g_main.logfile_written); }},
        {"H in the tweak view shows the help line of the finding under the cursor",
         [] { scanned(); g_findings.finding_cursor = 1; g_findings.findings[1].detail_text = std::string(134, 'a') + "bcd"; },
         Key::ch('H'), [] { EXPECT_TRUE(shown("Help: " + std::string(134, 'a'))); EXPECT_FALSE(shown("abcd")); }},
        {"M in the page view does nothing", [] { scanned(); g_main.tweak_view = false; }, Key::ch('M'),
         [] { EXPECT_EQ(g_findings.findings[0].status, FindingOpen); }},
        {"X right after loading does nothing", [] {}, Key::ch('X'),
         [] { EXPECT_FALSE(std::filesystem::exists("DATFILES/~mymap.dat")); EXPECT_FALSE(g_main.logfile_written); }},
        {"Alt-X on page 1: no clone menu", [] { g_main.current_page = 1; g_clone_key = '3'; }, kAltX,
         [] { EXPECT_FALSE(std::filesystem::exists("DATFILES/~mymap.dat")); }},
        {"Alt-X on page 0, then 3: clone exported in the same pass", [] { g_clone_key = '3'; }, kAltX,
         [] { EXPECT_TRUE(std::filesystem::exists("DATFILES/~mymap.dat"));
              // The clone key '3' is read in the same pass, so the export happens there: the
              // version text becomes the clone's, and the pass ends on page 1.
              EXPECT_EQ(g_datafile.ecu_version_text, "6.07 "); EXPECT_EQ(g_main.current_page, 1);
              EXPECT_FALSE(g_main.logfile_written); EXPECT_FALSE(g_views.map_edits_pending);
              // The message names the plain "~" export, because the map was not autotuned.
              EXPECT_TRUE(shown("Your tuned file has been saved as: ~mymap.dat")); }},
        {"Alt-X on page 0, then Esc: nothing", [] { g_clone_key = 27; }, kAltX,
         [] { EXPECT_FALSE(std::filesystem::exists("DATFILES/~mymap.dat"));
              // Esc at the clone menu exports nothing and leaves the imported version text.
              EXPECT_EQ(g_datafile.ecu_version_text, "5.07 "); EXPECT_FALSE(g_views.map_edits_pending); }},
        {"> in the tweak view does nothing", [] { scanned(); g_save_path = "copy.dat"; }, Key::ch('>'),
         [] { EXPECT_FALSE(std::filesystem::exists("copy.dat")); }},
        {"? with corrupt scaling", [] { g_datafile.pim_scaling_corrupt = true; }, Key::ch('?'),
         [] { EXPECT_TRUE(shown(" Cannot create target map due to corrupt map scaling factors")); }},
        // Until a map page has its routine, its map keys do nothing.
        {"Space on a map page without its routine", [] { unbuilt_map_page(3); }, Key::ch(' '),
         [] { EXPECT_EQ(g_views.map_view_mode, ViewTable); built_again(3); }},
        {"Alt-E on a map page without its routine",
         [] { unbuilt_map_page(3); g_views.map_view_mode = ViewGraph2D; }, kAltE,
         [] { EXPECT_FALSE(g_views.map_editor_on); EXPECT_FALSE(shown("Careful!")); built_again(3); }},
        {"+ in the editor on a map page without its routine",
         [] { unbuilt_map_page(3); g_views.map_view_mode = ViewGraph2D; g_views.map_editor_on = true; },
         Key::ch('+'),
         [] { EXPECT_EQ(g_datafile.injector_correction_map, g_datafile.injector_correction_map_loaded);
              // The '+' edit would change the correction map; with no routine, the map stays equal
              // to its loaded copy and no edit is pending.
              EXPECT_FALSE(g_views.map_edits_pending); built_again(3); }},
        {"Ctrl-C on a map page without its routine", [] { unbuilt_map_page(4); }, kCtrlC,
         [] { EXPECT_FALSE(shown("Map data")); built_again(4); }},
        {"Keys of the map pages wait while the configuration is edited",
         [] { g_config.config_editing = true; g_main.current_page = 3; }, kRight,
         [] { EXPECT_EQ(g_main.current_page, 3); }},
    };
    // Each row reloads the file and resets the page and the report count. Page routines are not
    // reset here, which is why rows restore them themselves.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        load_file();
        g_reports = 0;
        g_main.current_page = 0;
        r.setup();
        pass_with(r.key);
        r.check();
        // Removes any export, so rows that check that nothing was written are not misled by an
        // earlier row's file.
        std::filesystem::remove("DATFILES/~mymap.dat");
    }
}

// "Q" and Esc leave the loop; with unsaved changes only "Y" (either case) lets them.
TEST_F(KeyDispatch, QuitAndExitConfirmations) {
    // unsaved and edits are ints, so -1 (any non-zero) sets the flag. answer is queued right
    // behind the key for the confirmation question, where one is asked.
    struct Case {
        char key;
        int unsaved, edits;
        Key answer;
        bool leaves;
    } cases[] = {
        {'q', 0, 0, Key::ch('N'), true},         // no question asked
        {'Q', -1, 0, Key::ch('N'), false},
        {'Q', -1, 0, Key::ch('y'), true},
        {'Q', 0, -1, Key::ch(27), false},
        {27, 0, 0, Key::ch('N'), true},
        {27, -1, 0, Key::ch('N'), false},
        {27, 0, -1, Key::ch('Y'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " unsaved " + std::to_string(c.unsaved) + " edits " +
                     std::to_string(c.edits));
        load_file();
        // -1 means no end code; the check below shows the pass never sets one, not even when Esc
        // leaves the loop.
        g_end_code = -1;
        g_main.unsaved_tweaks = c.unsaved;
        g_views.map_edits_pending = c.edits;
        // Empties the queue, so an earlier case's unread answer cannot reach this pass.
        plat::clear_keys();
        plat::key_push(Key::ch(uint8_t(c.key)));
        plat::key_push(c.answer);
        main_loop_pass();
        // Any value but Stay means the loop was left; the next check also requires that only Esc
        // gives Exit.
        EXPECT_EQ(g_main.leave_loop != LeaveLoop::Stay, c.leaves);
        // Esc ends the program: the loop's caller runs the shut-down.
        EXPECT_EQ(g_main.leave_loop == LeaveLoop::Exit, c.leaves && c.key == 27);
        EXPECT_EQ(g_end_code, -1);
    }
}

TEST_F(KeyDispatch, QuitReturnsFromTheLoop) {
    // Q at 0.1 seconds of the scripted clock, with no unsaved changes, so no question is asked.
    plat::keys_script({{0.1, Key::ch('Q')}});
    // Returns: the caller goes back to the restart point.
    EXPECT_EQ(run_main_loop(), LeaveLoop::Reload);
    EXPECT_EQ(g_end_code, -1);
}

// The keys, then a key of no meaning every 10 seconds from 30 on, so that no
// pass waits for ever when a close request went missing.
void script_with_idle_keys(std::vector<std::pair<double, Key>> keys) {
    // Forty 'Z' keys at 30, 40, ... 420 seconds after the given keys. Each one lets a waiting pass
    // return, so the loop can notice a close request.
    for (int i = 0; i < 40; ++i) keys.push_back({30.0 + 10 * i, Key::ch('Z')});
    plat::keys_script(keys);
}

// The close button takes Esc's path as soon as Esc would reach it, and is
// never lost on the way: not to the open form, not to a running scan, not to
// the report (which it ends) nor to a question (which it answers "no").
TEST_F(KeyDispatch, CloseButtonWaitsForEscsPathAndIsNeverLost) {
    // Every bound is 6 seconds or less, well before the first idle key at 30 s, so a close request
    // that is handled only through an idle key fails the case.
    struct Case {
        const char* name;
        void (*setup)();
        double at_most;  // seconds of the fake clock until the loop is left
    } cases[] = {
        {"the car configuration form is open",
         [] {
             // A form that Enter closes; Esc does nothing in it.
             set_page_routine(0, [](PagePass& pass) {
                 // Enter closes the form; Esc does nothing in it, so the close request must wait
                 // until the form is closed before it takes Esc's path.
                 if (pass.key == Key::ch(13)) g_config.config_editing = false;
             });
             g_config.config_editing = true;
             // The close request arrives at 0.05 s, before the Enter at 0.5 s, so it must survive
             // while the form is open.
             plat::close_script(0.05);
             script_with_idle_keys({{0.5, Key::ch(13)}});
         },
         1},
        {"a scan runs",
         [] {
             // Tab starts a scan, and the close request arrives while the scan runs.
             plat::key_push(kTab);
             plat::close_script(0.05);
             script_with_idle_keys({});
         },
         5},
        {"the report is open",
         [] {
             scanned();
             // Uses the real report routine instead of the fixture's recorder, so the report
             // actually opens and the close must end it; the clean-up below puts record_report
             // back.
             g_main_calls.show_analysis_report = show_analysis_report;
             g_main.report_requested = g_main.redraw_requested = true;
             plat::close_script(0.05);
             script_with_idle_keys({});
         },
         3},
        {"the quit question is asked",
         [] {
             // Unsaved tweaks make Q ask its question. The close answers it "no" and then follows
             // Esc's path, whose exit question the Y at 5 s answers, hence the bound of 6.
             g_main.unsaved_tweaks = true;
             plat::key_push(Key::ch('Q'));
             plat::close_script(0.05);
             script_with_idle_keys({{5, Key::ch('Y')}});  // the Y answers the exit question
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_file();
        g_main.leave_loop = LeaveLoop::Stay;
        plat::clear_keys();
        const double t0 = plat::now_seconds();
        c.setup();
        // Passes may wait on the scripted clock; the cap of 40 stops a case that never leaves the
        // loop.
        for (int pass = 0; pass < 40 && g_main.leave_loop == LeaveLoop::Stay; ++pass) main_loop_pass();
        EXPECT_EQ(g_main.leave_loop, LeaveLoop::Exit);
        EXPECT_LE(plat::now_seconds() - t0, c.at_most);
        // The request was used on the way to Exit and is not left pending.
        EXPECT_FALSE(plat::close_requested());
        // Clean-up for the next case: an empty script, no leftover close request, page 0's unbuilt
        // routine and the recording report hook.
        plat::keys_script({});
        plat::take_close_request();
        set_page_routine(0, show_unbuilt_page);
        g_main_calls.show_analysis_report = record_report;
    }
}

// Enter on page 0 with unsaved changes asks its question over the last full
// frame, as the Q and Esc questions are, not over the frame half drawn.
TEST_F(KeyDispatch, PageZeroQuestionShowsOverTheLastFullFrame) {
    // Static because the present hook's lambda has no captures. Each entry records, for one
    // presented frame, whether the question, page 0's body and its key help are on it.
    static std::vector<std::array<bool, 3>> frames;  // question, page body, key help
    frames.clear();
    // The real car configuration page, so that the body and key-help texts exist to be checked.
    set_page_routine(0, show_car_config_page);
    g_main.unsaved_tweaks = true;
    // Draws a full frame of page 0 first, so the question has a complete frame to appear over.
    redraw_pass();
    plat::present_set_hook([] {
        frames.push_back({plat::screen_contains("Are you sure you want to discard unsaved changes? (Y/N)"),
                          plat::screen_contains("] Edit car configuration"),
                          plat::screen_contains("] Quit & Reload")});
    });
    // The 'n' at 0.05 s answers the question that Enter asks.
    plat::keys_script({{0.05, Key::ch('n')}});
    pass_with(Key::ch(13));
    plat::present_set_hook(nullptr);
    bool asked = false;
    // Every frame that shows the question must also show the page body and the key help.
    for (const auto& f : frames) {
        if (!f[0]) continue;
        asked = true;
        EXPECT_TRUE(f[1] && f[2]) << "the question over a frame half drawn";
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(g_main.unsaved_tweaks);  // "n" kept them
    EXPECT_TRUE(plat::screen_contains("] Quit & Reload"));  // the pass's frame is whole again
}

// A question is drawn on the frame without the message box before it, so no
// two boxes' texts or borders mix: the quit question after the refusal of a
// new scan (page 1's map edited by hand: Space, Alt-E, "+", Tab, then Q), and
// the export question after the autotune's message, a box of another width.
TEST_F(KeyDispatch, QuestionShowsOverTheFrameWithoutTheMessageBox) {
    // golden names the reference image; before brings up the message box; key asks the question;
    // message must be on screen first, and question marks the frame to capture.
    struct Case {
        const char* golden;
        void (*before)();  // up to the message box
        Key key;
        const char *message, *question;
    } cases[] = {
        {"quit_question_after_refusal", [] { pass_with(kTab); }, Key::ch('Q'),
         "Cannot start a new scan before you confirm all manual map edits by [X] exporting file or discard by [Q] "
         "reloading file",
         "Are you sure you want to quit without saving changes? (Y/N)"},
        {"export_question_after_autotune",
         [] {
             // A file whose name differs from the autotuned export's only in case makes X ask the
             // replace question.
             std::ofstream("DATFILES/+MYMAP-auto.dat", std::ios::binary) << "old";
             g_autotune.map_autotuned = true;
             // A message box of another width than the refusal's, put up and drawn before X.
             g_ui.message_text = "Auto Tune successfully tuned your maps & ready to export";
             redraw_pass();
         },
         Key::ch('X'), "Auto Tune successfully tuned your maps & ready to export",
         "+MYMAP-auto.dat already exists. Replace it? (Y/N)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // Each case starts from a hand edit of page 1's map. The pending edit is what makes Tab
        // refuse a scan and makes Q ask its question.
        load_with_real_pages({1});
        g_main.current_page = 1;
        // Space turns page 1's table into a graph, where Alt-E opens the editor and '+' changes
        // the map.
        pass_with(' ');
        pass_with(kAltE);
        pass_with('+');
        ASSERT_TRUE(g_views.map_edits_pending);
        c.before();
        ASSERT_TRUE(shown(c.message));
        // The frame presented with the question.
        static std::vector<uint32_t> asked;
        static const char* question;
        static bool message_beside;
        asked.clear();
        question = c.question;
        message_beside = false;
        plat::present_set_hook([] {
            // Only the first frame that shows the question is kept.
            if (!asked.empty() || !shown(question)) return;
            asked = plat::canvas().pixels;
            message_beside = shown("Cannot start") || shown("Auto Tune");
        });
        plat::clear_keys();
        plat::key_push(c.key);
        // 'N' declines, so the pass ends with neither a quit nor an export.
        plat::key_push(Key::ch('N'));
        main_loop_pass();
        plat::present_set_hook(nullptr);
        ASSERT_FALSE(asked.empty());
        EXPECT_FALSE(message_beside);
        // Puts the captured frame back on the canvas, so the golden comparison sees it exactly as
        // it was presented.
        plat::canvas().pixels = asked;
        EXPECT_TRUE(golden::matches_in("tests/mainloop/golden", c.golden, 0, 300, 1200, 120));
        // Removes the file and the autotune flag, so the next case starts without them.
        std::filesystem::remove("DATFILES/+MYMAP-auto.dat");
        g_autotune.map_autotuned = false;
    }
}

// The tweak key help says what Up does: on page 10, before the boost sensor is
// calibrated, it enters the boost reading; everywhere else it opens the report.
TEST_F(KeyDispatch, TweakKeyHelpSaysWhatUpDoes) {
    // The character the help row draws for Up.
    const std::string up(1, char(30));
    struct Case {
        const char* name;
        int cursor;  // the finding under the cursor: 0 on page 2, 1 on page 10
        bool calibrated;
        std::string hint;  // row 2 from column 76
        const char* golden = nullptr;
    } cases[] = {
        {"page 2", 0, false, "[" + up + "] Report  [M] Mask"},
        {"page 10 before the calibration", 1, false, "[" + up + "] Value   [M] Mask", "tweak_hint_boost_reading"},
        {"page 10 once calibrated", 1, true, "[" + up + "] Report  [M] Mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_file();
        scanned();
        g_findings.finding_cursor = c.cursor;
        // The page is the one the finding under the cursor belongs to.
        g_main.current_page = int(g_findings.findings[size_t(c.cursor)].page);
        g_config.session_toggles.map_calibration_done = c.calibrated;
        redraw_pass();
        // substr(75) is column 76, counted from one as in the hint's comment.
        EXPECT_EQ(row(2).substr(75, c.hint.size()), c.hint);
        // Only the boost-reading case also compares its pixel region with a golden image.
        if (c.golden) {
            EXPECT_TRUE(golden::matches_in("tests/mainloop/golden", c.golden, 320, 14, 880, 14));
        }
    }
}

// A key's redraw is on screen when the pass that read it ends: presented
// without a limiter wait after the key was read, not after the next pass's.
TEST_F(KeyDispatch, KeysFrameIsPresentedInThePassThatReadsIt) {
    // Static because the hook's lambda has no captures. Each entry holds a presented frame's clock
    // time and whether page 2's "IGT Map" title is on it.
    static std::vector<std::pair<double, bool>> frames;  // when, the new page shown
    frames.clear();
    g_main.current_page = 1;
    // Page 1 is fully drawn first, so the pass's first frame still shows the old page.
    redraw_pass();
    plat::present_set_hook([] { frames.push_back({plat::now_seconds(), shown("IGT Map")}); });
    pass_with(kRight);
    plat::present_set_hook(nullptr);
    ASSERT_EQ(g_main.current_page, 2);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_FALSE(frames.front().second);  // the frame before the key was read
    EXPECT_TRUE(frames.back().second);
    // The same clock time for both frames: no limiter wait came between the frame before the key
    // was read and the frame with the new page.
    EXPECT_EQ(frames.back().first, frames.front().first);
}

// ">" copies the loaded file with the platform's file functions.
TEST_F(KeyDispatch, CopyFile) {
    // The loaded file must be unchanged after every case, whether the copy succeeded or was
    // refused.
    const std::string original = slurp(dir / "DATFILES" / "mymap.dat");
    struct Case {
        std::string path, message;
        std::string written = path;  // the file the copy writes and the message names
    } cases[] = {
        {"", ""},
        {"copy.dat", "File saved as: copy.dat"},
        // A name that differs only in case is the existing file.
        {"COPY.DAT", "File saved as: copy.dat", "copy.dat"},
        {"DATFILES/mymap.dat", "Access denied - cannot save at this location"},
        {"DATFILES/../DATFILES/mymap.dat", "Access denied - cannot save at this location"},
        {"DATFILES/MYMAP.DAT", "Access denied - cannot save at this location", "DATFILES/mymap.dat"},
        {"missing/copy.dat", "Access denied - cannot save at this location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        g_save_path = c.path;
        pass_with('>');
        // The path the copy writes and names; for "COPY.DAT" that is the existing "copy.dat".
        EXPECT_EQ(g_main.dialog_file_path, c.written);
        // An empty path writes nothing and shows neither message.
        if (c.message.empty())
            EXPECT_FALSE(shown("File saved") || shown("Access denied"));
        else
            EXPECT_TRUE(shown(c.message));
        EXPECT_EQ(slurp(dir / "DATFILES" / "mymap.dat"), original);
    }
    // In the end only one copy exists: "COPY.DAT" reused "copy.dat", and no refused path created a
    // file or a folder.
    EXPECT_EQ(slurp(dir / "copy.dat"), original);
    EXPECT_FALSE(std::filesystem::exists(dir / "COPY.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "DATFILES" / "MYMAP.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// An export whose output name exists only in another spelling asks before it
// replaces that file (keeping its spelling); "N" leaves every file and the
// findings as they were. The usual re-export, and an export beside a case twin
// of the loaded file (its own spelling), ask nothing.
TEST_F(KeyDispatch, ExportAsksBeforeReplacingAnotherSpelling) {
    using Files = std::map<std::string, std::string>;
    // One export case. extra is written into DATFILES before the load, and answer is queued right
    // behind the export key.
    struct Row {
        const char* what;
        Files extra;           // in DATFILES besides the loaded mymap.dat
        bool autotuned, clone;
        char answer;
        const char* asked;     // the file named in the question ("": none asked)
        const char* written;   // the file the export writes ("": nothing written)
    } rows[] = {
        {"other spelling, Y: replaced, spelling kept", {{"~MyMap.dat", "old"}}, false, false, 'y', "~MyMap.dat",
         "~MyMap.dat"},
        {"other spelling, N: nothing written", {{"~MyMap.dat", "old"}}, false, false, 'N', "~MyMap.dat", ""},
        {"autotuned export, other spelling, N", {{"+MYMAP-auto.dat", "old"}}, true, false, 27, "+MYMAP-auto.dat",
         ""},
        {"clone, other spelling, N: the texts stay", {{"~MYMAP.DAT", "old"}}, false, true, 'n', "~MYMAP.DAT", ""},
        {"the same spelling: replaced without a question", {{"~mymap.dat", "old"}}, false, false, 'N', "",
         "~mymap.dat"},
        {"a case twin: its own spelling, no question", {{"MyMap.dat", "twin"}, {"~MyMap.dat", "old"}}, false, false,
         'N', "", "~mymap.dat"},
    };
    // Maps every regular file under the work folder, by its path relative to the folder, to its
    // contents; comparing two maps shows exactly which files a pass wrote.
    const auto all_files = [&] {
        Files got;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file()) got[e.path().lexically_relative(dir).string()] = slurp(e.path());
        return got;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from an empty DATFILES and no tweak log, so one row's export cannot
        // trigger the next row's question.
        std::filesystem::remove_all(dir / "DATFILES");
        std::filesystem::create_directory(dir / "DATFILES");
        std::filesystem::remove(dir / kTweakLogName);
        for (const auto& [name, data] : r.extra) std::ofstream(dir / "DATFILES" / name, std::ios::binary) << data;
        load_file();
        scanned();
        g_main.current_page = 0;
        g_autotune.map_autotuned = r.autotuned;
        // Only Alt-X reads the clone key; it is set in every row so that the clone row has its
        // menu answered.
        g_clone_key = '3';
        const Files before = all_files();
        plat::clear_keys();
        plat::key_push(r.clone ? kAltX : Key::ch('X'));
        plat::key_push(Key::ch(uint8_t(r.answer)));
        // The question, when one is asked, is on a presented frame.
        static std::string question;
        static bool asked, asked_right;
        // asked catches any replace question; asked_right catches only the one that names the
        // expected file.
        question = std::string(r.asked) + " already exists. Replace it? (Y/N)";
        asked = asked_right = false;
        plat::present_set_hook([] {
            asked = asked || shown("already exists");
            asked_right = asked_right || shown(question);
        });
        main_loop_pass();
        plat::present_set_hook(nullptr);
        // Both are true only when the row names a file; a question naming another file would set
        // asked alone.
        EXPECT_EQ(asked, *r.asked != '\0');
        EXPECT_EQ(asked_right, *r.asked != '\0');
        // Nothing written: every file, the loaded name, the tweak view, the findings, the autotune
        // flag and the imported version text stay as before, and the cancel message is shown.
        if (!*r.written) {
            EXPECT_EQ(all_files(), before);
            EXPECT_TRUE(shown("Export cancelled - nothing was written"));
            EXPECT_EQ(g_datafile.data_file_name, "mymap.dat");
            EXPECT_TRUE(g_main.tweak_view);
            EXPECT_EQ(g_findings.finding_total, 2);
            EXPECT_EQ(g_autotune.map_autotuned, r.autotuned);
            EXPECT_EQ(g_datafile.ecu_version_text, "5.07 ");
            EXPECT_FALSE(g_views.map_edits_pending);
            EXPECT_FALSE(g_main.logfile_written);
            continue;
        }
        // A write changes exactly two files: the export, under the existing spelling or (beside a
        // case twin) its own, and the tweak log.
        Files want = before;
        want["DATFILES/" + std::string(r.written)] = slurp(dir / "DATFILES" / r.written);
        want[kTweakLogName] = slurp(dir / kTweakLogName);
        EXPECT_EQ(all_files(), want);
        // The old contents were replaced, not kept.
        EXPECT_NE(want["DATFILES/" + std::string(r.written)], "old");
        EXPECT_EQ(g_datafile.data_file_name, r.written);
        EXPECT_TRUE(shown(std::string("Your tuned file has been saved as: ") + r.written));
        // After a written export, no findings remain.
        EXPECT_EQ(g_findings.finding_total, 0);
    }
}

}  // namespace
}  // namespace mltest
