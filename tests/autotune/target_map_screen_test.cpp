// The target map screen through the text record: both modes' hints and zone
// panel, the override texts, the own map file's notice, the zone keys, paste,
// copy and G; and its own key loop through the main loop's "A" and "?".
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "sample_screen.h"
#include "target_map_text.h"
#include "autotune/autotune.h"
#include "autotune/target_map_screen.h"
#include "config/config_state.h"
#include "mainloop/file_writes.h"
#include "mainloop/main_loop.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/message_box.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace {

using plat::Key;

// Fixture for the target map screen tests: each test runs in a fresh work folder with the sample
// data file on the headless screen, no queued keys and an empty clipboard. `screen` carries the
// screen's state from pass to pass, and `exit` collects what a key asks of the caller.
class TargetScreenTest : public dftest::WorkFolder {
protected:
    TargetScreen screen;
    TargetScreenExit exit;

    // `open_sample_screen` asserts inside a helper, and a failed ASSERT only returns from that
    // helper. The HasFatalFailure check stops the fixture from going on with no file loaded.
    // "Stock" is the flow setup text that the setup line check later expects to read.
    void SetUp() override {
        WorkFolder::SetUp();
        autotest::open_sample_screen();
        if (HasFatalFailure()) return;
        screen.car.flow_setup_text = "Stock";
        plat::clear_keys();
        plat::clipboard_set("");
    }
    void TearDown() override {
        // The script is emptied before the queue, so scripted keys a test did not use cannot reach
        // the next test.
        plat::keys_script({});
        plat::clear_keys();
        WorkFolder::TearDown();
    }
    // One pass of the screen: the map, then the frame.
    void pass() {
        // Prepare runs before draw, so the frame shows the map just worked out from the levels,
        // the own file or the map in force. Drawing alone would show the previous map.
        prepare_target_map(screen);
        draw_target_map_screen(screen);
    }
    // Returns what `handle_target_map_key` returns. The tests read true as the key leaving the
    // screen: Enter in either mode, Q in autotune mode, and G in generator mode.
    bool press(Key k) { return handle_target_map_key(k, screen, exit); }
    // Reads one text row in the given font size. 14 is the size `open_sample_screen` selects; the
    // grid and setup line are drawn at 12.
    static std::string row(int r, int font = 14) { return plat::screen_row(r, font); }
    // The own map file, relative to the work folder. Paste writes it and the screen's pass reads
    // it.
    static std::string own_file() { return slurp("Resources/MyAFRtargetmap.bin"); }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TargetScreenTest, BothModesShowTheirHintsZonePanelAndMap) {
    screen.autotune_mode = true;
    pass();
    // Row 3 holds the key hints, which differ by mode.
    EXPECT_TRUE(contains(row(3), "[Ctrl-V] Paste external map"));
    EXPECT_TRUE(contains(row(3), "[Q] Quit Autotune"));
    EXPECT_TRUE(contains(row(3), "[Enter] Proceed"));
    EXPECT_TRUE(plat::screen_contains("(Advanced users only)"));
    EXPECT_TRUE(contains(row(4), "Customized Target AFR Map"));
    EXPECT_TRUE(contains(row(9), "Automated mode " + std::string(1, char(254))));
    // Row 9 holds the zone panel.
    EXPECT_TRUE(contains(row(9), " [D] Idling zone"));
    EXPECT_TRUE(contains(row(9), " [C] Cruise zone"));
    EXPECT_TRUE(contains(row(9), " [B] Boost zone"));
    EXPECT_TRUE(plat::screen_contains("Autotune"));
    EXPECT_TRUE(plat::screen_contains("Progress:"));
    // The setup line and the grid, in the 12-pixel font.
    const std::string setup = row(g_ui.grid_top_row + 52, 12);
    EXPECT_TRUE(contains(setup, "RPM Scaling: Default")) << setup;
    EXPECT_TRUE(contains(setup, "Flow Setup: Stock"));
    EXPECT_TRUE(contains(setup, "Water Injection: No"));
    EXPECT_TRUE(contains(setup, "Fuel Type: RON 95/ AKI 91"));
    EXPECT_TRUE(contains(row(g_ui.grid_row_origin + 3, 12), "N01    N02"));
    const std::string first_row = row(g_ui.grid_row_origin + 7, 12);
    EXPECT_TRUE(contains(first_row, "P01")) << first_row;
    // The first grid cell shows `target_afr_map[0][0]` to two decimals, so the grid is drawn from
    // the map the pass just prepared.
    EXPECT_TRUE(contains(first_row, plat::format_picture("##.##", g_autotune.target_afr_map[0][0])));

    screen.autotune_mode = false;
    // In generator mode the hints and page title change and the automated mode labels go away, but
    // the zone keys stay on row 9.
    pass();
    EXPECT_TRUE(contains(row(3), "[Ctrl-C/V] Copy/Paste clipboard"));
    EXPECT_TRUE(contains(row(3), "[G] Regen true AFR Inj map"));
    EXPECT_TRUE(contains(row(3), "[Enter] Back"));
    EXPECT_TRUE(contains(row(2), "MAP Gen"));
    EXPECT_FALSE(plat::screen_contains("Automated mode"));
    EXPECT_FALSE(plat::screen_contains("(Advanced users only)"));
    EXPECT_TRUE(contains(row(9), " [D] Idling zone"));
}

TEST_F(TargetScreenTest, OverrideTextsFollowTheSessionOption) {
    // With a map in force, row 9 shows the override label instead of the zone keys. Which of the
    // two texts follows depends only on `ignore_imported_target`.
    g_autotune.target_map_override = true;
    for (const bool ignore : {true, false}) {
        SCOPED_TRACE(ignore);
        screen.ignore_imported_target = ignore;
        screen.autotune_mode = true;
        pass();
        const std::string r = row(9);
        EXPECT_TRUE(contains(r, "Manual Override mode " + std::string(1, char(254)))) << r;
        EXPECT_EQ(contains(r, "Hint: You can set Session Options to make this target map your default."), ignore);
        EXPECT_EQ(contains(r, "Please note: Autotune will use this manually modified AFR target map."), !ignore);
        EXPECT_FALSE(contains(r, "Idling zone"));
    }
}

// The generator's levels through the keys; with a map in force they stay.
TEST_F(TargetScreenTest, ZoneKeysChangeTheLevelsOfTheGeneratedMap) {
    TargetCar& car = screen.car;
    // The front mount intercooler and 98 RON (`fuel_octane`) make boost levels 1 and 2 usable.
    // From level 0, B therefore steps 1, 2, 0, 1.
    car.front_mount_intercooler = true;
    car.fuel_octane = true;
    TargetTuneLevels& o = screen.levels;
    screen.autotune_mode = true;
    pass();
    const WorkGrid before = g_autotune.target_afr_map;
    // Zone keys return false: they change a level but stay on the screen. D turns idle emissions
    // on, and C turns cruise performance off.
    EXPECT_FALSE(press(Key::ch('D')));
    EXPECT_TRUE(o.idle_tune_emissions);
    EXPECT_FALSE(press(Key::ch('C')));
    EXPECT_FALSE(o.cruise_tune_performance);
    for (int want : {1, 2, 0, 1}) {
        press(Key::ch('B'));
        EXPECT_EQ(o.boost_tune_level, want);
    }
    pass();
    // The pass regenerates the map from the new levels, so the grid differs from the one before
    // the keys.
    EXPECT_NE(g_autotune.target_afr_map, before);
    // A level the car cannot use is lowered (and kept so) at the next pass.
    car.front_mount_intercooler = false;
    // Without the intercooler no boost level is usable, so the pass writes level 1 back as 0.
    pass();
    EXPECT_EQ(o.boost_tune_level, 0);

    g_autotune.target_map_override = true;
    const TargetTuneLevels kept = o;
    // With `target_map_override` set, none of the three zone keys touches the levels.
    for (char k : {'D', 'C', 'B'}) press(Key::ch(uint8_t(k)));
    EXPECT_EQ(o.idle_tune_emissions, kept.idle_tune_emissions);
    EXPECT_EQ(o.cruise_tune_performance, kept.cruise_tune_performance);
    EXPECT_EQ(o.boost_tune_level, kept.boost_tune_level);
}

TEST_F(TargetScreenTest, EnterQAndOtherKeysByMode) {
    struct Case {
        bool autotune;
        Key key;
        bool leaves, still_active;
    };
    // In autotune mode Enter leaves and the autotune stays on, Q leaves and ends it, and G and Esc
    // do nothing. In generator mode Enter leaves and Q does not.
    const Case cases[] = {
        {true, Key::ch(plat::chr::Enter), true, true},  {true, Key::ch('Q'), true, false},
        {true, Key::ch('G'), false, true},              {true, Key::ch(plat::chr::Esc), false, true},
        {false, Key::ch(plat::chr::Enter), true, false}, {false, Key::ch('Q'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.autotune) + " " + std::to_string(c.key.code));
        g_autotune.autotune_active = c.autotune;
        g_autotune.target_map_override = true;
        screen.autotune_mode = c.autotune;
        EXPECT_EQ(press(c.key), c.leaves);
        EXPECT_EQ(g_autotune.autotune_active, c.still_active);
        // Q abandons the autotune and with it the map in force.
        EXPECT_EQ(g_autotune.target_map_override, !(c.autotune && c.key == Key::ch('Q')));
        // No key in this table marks the maps as edited.
        EXPECT_FALSE(g_views.map_edits_pending);
    }
}

TEST_F(TargetScreenTest, PasteKeepsAGoodMapAndRefusesAnythingElse) {
    // `parsed` is the reference map; every accepted case must end with exactly this grid.
    const std::string good = autotest::spreadsheet_text(autotest::ramp_map());
    WorkGrid too_lean = autotest::ramp_map();
    too_lean[7][3] = 16.5f;
    const PastedTargetMap parsed = parse_pasted_target_map(good);
    ASSERT_FALSE(parsed.error);
    struct Case {
        const char* name;
        std::string clipboard;
        bool resources_folder;
        bool override_after;
        bool file_written;
        bool error_box;
        const char* notice;
    };
    // The cases refuse a value of 16.5 (outside 10..16), a first value with a decimal comma, and
    // an empty clipboard. A good map with no Resources folder is used but not saved, and the
    // failure is reported as a notice.
    const Case cases[] = {
        {"a spreadsheet map", good, true, true, true, false, ""},
        {"the map, but Resources cannot be written", good, false, true, false, false,
         "Pasted target map not saved - MyAFRtargetmap.bin could not be written"},
        {"one value outside 10..16", autotest::spreadsheet_text(too_lean), true, false, false, true, ""},
        {"one value with a decimal comma", std::string(good).replace(0, 5, "12,50"), true, false, false, true, ""},
        {"an empty clipboard", "", true, false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resources is rebuilt for each case, so the file's existence reflects only that case.
        std::filesystem::remove_all("Resources");
        if (c.resources_folder) std::filesystem::create_directory("Resources");
        g_autotune.target_map_override = false;
        // A marker label that only an accepted paste clears.
        g_views.clipboard_label = " IGL ";
        // Resetting the screen clears levels and notice, so the generated map compared against is
        // the default one.
        screen = {};
        screen.autotune_mode = true;
        pass();
        const WorkGrid generated = g_autotune.target_afr_map;
        plat::clipboard_set(c.clipboard);
        // A scripted N answers the error box of a refused paste, so the box does not wait and
        // nothing is opened.
        plat::keys_script({{0.01, Key::ch('N')}});
        EXPECT_FALSE(press(Key::ch(plat::chr::CtrlV)));
        EXPECT_EQ(g_autotune.target_map_override, c.override_after);
        EXPECT_EQ(g_autotune.target_afr_map, c.override_after ? parsed.map : generated);
        EXPECT_EQ(std::filesystem::exists("Resources/MyAFRtargetmap.bin"), c.file_written);
        if (c.file_written) {
            // The saved file has the same text form that OwnMapFileIsUsedOrIgnoredWithANotice
            // loads.
            EXPECT_EQ(own_file(), own_target_map_text(parsed.map));
        }
        EXPECT_EQ(plat::screen_contains("No valid AFR target map present on clipboard!"), c.error_box);
        EXPECT_EQ(g_views.clipboard_label, c.override_after ? "" : " IGL ");
        EXPECT_EQ(screen.notice, c.notice);
        // The pasted map survives the next passes.
        pass();
        EXPECT_EQ(g_autotune.target_afr_map, c.override_after ? parsed.map : generated);
        if (*c.notice) {
            EXPECT_TRUE(contains(row(4), c.notice));
        }
    }
}

// "Y" in the paste error box opens the spreadsheet when it is in the program
// folder, through the document opener (a stand-in on PATH records the call).
TEST_F(TargetScreenTest, PasteErrorOpensTheSpreadsheetOnlyWhenItIsThere) {
    const std::string record = (dir / "opened").string();
    const std::string opener = (dir / "bin").string();
    std::filesystem::create_directory(opener);
    // The marker is made only once the record is complete, so a wait on it never reads a half-written record.
    std::ofstream(opener + "/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > " << record << "\n: > " << record
                                        << ".done\n";
    // Makes the script executable so it can be found through PATH.
    chmod((opener + "/xdg-open").c_str(), 0755);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH holds only the opener folder, so the only document opener found is this script. The old
    // PATH is restored at the end.
    setenv("PATH", opener.c_str(), 1);
    // The opener may finish after `press` returns. This polls for the marker up to 3000 × 10 ms =
    // 30 s and returns whether it appeared.
    auto wait_for_record = [&] {
        for (int i = 0; i < 3000 && !std::filesystem::exists(record + ".done"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(record + ".done");
    };
    // The clipboard is empty from SetUp, so every Ctrl-V here raises the error box.
    screen.autotune_mode = false;
    for (const char answer : {'Y', 'N'}) {
        plat::keys_script({{0.01, Key::ch(uint8_t(answer))}});
        press(Key::ch(plat::chr::CtrlV));
    }
    // The 100 ms wait gives any opener started in error time to write before its absence is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(record));  // no spreadsheet, nothing opened

    std::ofstream("wrenfold-d01.XLSX") << "sheet";
    // The lowercase answers show that n and y work like N and Y. The record then holds the single
    // argument the opener got: the file's name.
    plat::keys_script({{0.01, Key::ch('n')}});
    press(Key::ch(plat::chr::CtrlV));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(record));
    plat::keys_script({{0.01, Key::ch('y')}});
    press(Key::ch(plat::chr::CtrlV));
    EXPECT_TRUE(wait_for_record());
    EXPECT_EQ(slurp(record), "wrenfold-d01.XLSX");
    setenv("PATH", old_path.c_str(), 1);
}

TEST_F(TargetScreenTest, OwnMapFileIsUsedOrIgnoredWithANotice) {
    std::filesystem::create_directory("Resources");
    WorkGrid own{};
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) own[size_t(n)][size_t(p)] = 12.0f + 0.01f * float(n + p);
    struct Case {
        const char* name;
        std::string file;  // "" for none
        bool ignore_option;
        bool used;
        const char* notice;
    };
    const std::string text = own_target_map_text(own);
    // The truncated text and the text with " 0\r\n" in front are each refused, with a notice
    // naming the reason.
    const Case cases[] = {
        {"no own file", "", false, false, ""},
        {"the own map", text, false, true, ""},
        {"the session options ignore it", text, true, false, ""},
        {"399 targets", text.substr(0, text.size() - 8), false, false,
         "Own target map ignored - it does not hold 400 targets"},
        {"a target of 0", " 0\r\n" + text, false, false, "Own target map ignored - it holds a target of 0 or below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("Resources/MyAFRtargetmap.bin");
        // Written in binary so the "\r\n" line ends stay as given.
        if (!c.file.empty()) std::ofstream("Resources/MyAFRtargetmap.bin", std::ios::binary) << c.file;
        g_autotune.target_map_override = false;
        screen = {};
        screen.ignore_imported_target = c.ignore_option;
        screen.autotune_mode = true;
        pass();
        EXPECT_EQ(g_autotune.target_map_override, c.used);
        // A used file must be loaded exactly, set the override, and switch row 9 to override mode.
        EXPECT_EQ(g_autotune.target_afr_map == own, c.used);
        EXPECT_EQ(screen.notice, c.notice);
        EXPECT_EQ(contains(row(9), "Manual Override mode"), c.used);
        if (*c.notice) {
            EXPECT_TRUE(contains(row(4), c.notice)) << row(4);
        }
    }
}

TEST_F(TargetScreenTest, CopyAndRegenerateInGeneratorMode) {
    screen.autotune_mode = false;
    pass();
    // Ctrl-C puts `target_map_clipboard_text` of the current map on the clipboard and labels it "
    // Target ". The next pass shows the Clipboard label.
    press(Key::ch(plat::chr::CtrlC));
    EXPECT_EQ(plat::clipboard_get(), target_map_clipboard_text(g_autotune.target_afr_map));
    EXPECT_EQ(g_views.clipboard_label, " Target ");
    pass();
    EXPECT_TRUE(plat::screen_contains("Clipboard"));

    // A copy of the file state, for comparing the effective pulse after G.
    const DataFileState before = g_datafile;
    EXPECT_TRUE(press(Key::ch('G')));
    EXPECT_TRUE(exit.regenerated);
    const DataFileState& d = g_datafile;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const double target = g_autotune.target_afr_map[size_t(n)][size_t(p)];
            // For each cell, 14.7 over the new correction is the ratio the stored byte really
            // gives; for a 12.5 target that is byte 173, giving 12.502. The base pulse times the
            // correction must equal the product before G.
            EXPECT_NEAR(14.7 / d.injector_correction_map(n, p), regen_true_afr(regen_correction_byte(target)), 1e-4);
            EXPECT_NEAR(double(d.base_fuel_map(n, p)) * d.injector_correction_map(n, p),
                        double(before.base_fuel_map(n, p)) * before.injector_correction_map(n, p), 1e-4);
        }
    // G also switches the map view to air-fuel ratios, sets the message, and marks the maps as
    // edited and regenerated.
    EXPECT_EQ(g_views.injector_map_unit, InjectorMapUnit::AirFuelRatio);
    EXPECT_EQ(g_ui.message_text, "AFR map has been regenerated with true target values!");
    EXPECT_TRUE(g_views.map_edits_pending);
    EXPECT_TRUE(g_autotune.maps_regenerated);
    EXPECT_TRUE(d.special_function_on[3]);
    EXPECT_FALSE(d.map_recalced);
    EXPECT_FALSE(d.o2_feedback_in_boost);

    // Neither key acts in autotune mode.
    TargetScreenExit none;
    screen.autotune_mode = true;
    plat::clipboard_set("");
    // In autotune mode G returns false and leaves the exit untouched. Ctrl-C leaves the clipboard
    // as just emptied.
    EXPECT_FALSE(handle_target_map_key(Key::ch('G'), screen, none));
    EXPECT_FALSE(none.regenerated);
    handle_target_map_key(Key::ch(plat::chr::CtrlC), screen, none);
    EXPECT_EQ(plat::clipboard_get(), "");
}

// The screen's own loop from the main loop: "?" then G shows page 3 in
// air-fuel ratios; "A" then Q leaves the autotune; the key is used up.
TEST_F(TargetScreenTest, ReachedFromTheMainLoop) {
    // The main loop's message timer is created and stopped so it does not fire during the passes;
    // it is stopped again at the end.
    plat::timer_create(5.0, on_message_timer);
    plat::timer_off();
    // Queues the key the main loop reads, scripts the key the screen's own loop gets 0.05 later,
    // and runs one main loop pass.
    auto pass_with = [](Key first, Key in_screen) {
        plat::clear_keys();
        plat::key_push(first);
        plat::keys_script({{0.05, in_screen}});
        main_loop_pass();
    };
    pass_with(Key::ch('?'), Key::ch('g'));
    EXPECT_EQ(g_main.current_page, 3);
    EXPECT_EQ(g_views.injector_map_unit, InjectorMapUnit::AirFuelRatio);
    EXPECT_TRUE(g_autotune.maps_regenerated);
    EXPECT_TRUE(g_main.key_pressed.none());
    EXPECT_TRUE(plat::screen_contains("AFR map has been regenerated with true target values!"));
    // After G, the name the writer would use carries a "~RG-" prefix.
    EXPECT_EQ(output_file_name(g_datafile.data_file_name, current_writer_requests()), "~RG-Sample-FC3S.dat");

    // The levels the screen leaves are the session options' (a level the car
    // cannot use comes back lowered).
    g_config.session_options.boost_tune_level = 2;
    plat::clear_keys();
    plat::key_push(Key::ch('?'));
    plat::keys_script({{0.05, Key::ch('d')}, {0.1, Key::ch(plat::chr::Enter)}});
    main_loop_pass();
    EXPECT_TRUE(g_config.session_options.idle_tune_emissions);
    EXPECT_EQ(g_config.session_options.boost_tune_level, 0);

    // The sample is reloaded because G changed its maps. With a datalog present, a opens the
    // screen in autotune mode, and q ends the autotune and clears the map in force.
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    g_datafile.has_datalog = true;
    g_autotune.target_map_override = true;
    pass_with(Key::ch('a'), Key::ch('q'));
    EXPECT_FALSE(g_autotune.autotune_active);
    EXPECT_FALSE(g_autotune.target_map_override);
    EXPECT_FALSE(g_views.map_editor_on);
    plat::timer_off();
}

}  // namespace
