#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/datafile_fixture.h"
#include "picture_files.h"
#include "config/car_config_page.h"
#include "config/config_state.h"
#include "config/settings_files.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "mainloop/file_writes.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/pages_state.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace fs = std::filesystem;

namespace {

using plat::Key;
constexpr Key kNone{}, kEnter = Key::ch(plat::chr::Enter), kRight = Key::ext(plat::scan::Right),
              kLeft = Key::ext(plat::scan::Left), kUp = Key::ext(plat::scan::Up),
              kDown = Key::ext(plat::scan::Down);
Key ch(char c) { return Key::ch(uint8_t(c)); }

// The fixture's file is loaded (its record AD carries a configuration: air flow
// 5, thermostat 1, ignition 2, certified fuel map, FC3S), the screen is
// headless with the working font, and the folder has DATFILES/ and Resources/.
class CarConfigPage : public dftest::WorkFolder {
protected:
    void SetUp() override {
        dftest::WorkFolder::SetUp();
        fs::create_directory("Resources");
        plat::screen_open(plat::ScreenMode::Headless);
        ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
        ASSERT_TRUE(dftest::load(dftest::FileBuilder().text()));
        load_session_options();
        set_palette();
        set_state_colours();
        plat::font_select(14);
        plat::image_cache_clear();
        plat::clear_keys();
        g_main.scan_finished = false;
        g_config.config_fields_read = 16;
        plat::cls(0xFF000000);
    }
    // One run of the page routine with this key, after a cleared screen, as the
    // main loop runs it (and takes what it reports).
    static void press(Key key) {
        g_main.key_pressed = key;
        g_main.current_page = 0;
        plat::cls(0xFF000000);
        run_current_page();
    }
    static void open_form() {
        press(kEnter);
        ASSERT_TRUE(g_config.config_editing);
    }
    // The text printed with its first cell at (x, y), "" when none was.
    static std::string text_at(int x, int y) {
        std::string found;
        for (const plat::TextRun& r : plat::text_runs())
            if (r.x == x && r.y == y) found = r.text;
        return found;
    }
    static plat::Color colour_at(int x, int y) {
        for (const plat::TextRun& r : plat::text_runs())
            if (r.x == x && r.y == y) return r.fg;
        return 0;
    }
    static int row_y(int r) { return 410 + 20 * r; }
};

TEST_F(CarConfigPage, ClosedFormShowsTheFileSetup) {
    press(kNone);
    EXPECT_FALSE(g_config.config_editing);
    EXPECT_EQ(plat::screen_row(9).substr(33), "Car configuration: User data " + std::string(23, ' ') +
                                                  "[Enter] Edit car configuration");
    EXPECT_EQ(text_at(528, 390), "Car Setup Details");
    EXPECT_EQ(text_at(344, row_y(0)), "Air flow mods and porting");
    EXPECT_EQ(text_at(672, row_y(0)), "Intake,DP,MP,CB,SSP");
    EXPECT_EQ(text_at(672, row_y(1)), "73-77" + std::string(1, char(248)) + "C (Low Temp B)");
    EXPECT_EQ(text_at(672, row_y(3)), "SPK-61RW + FD3S coils");
    EXPECT_EQ(text_at(672, row_y(15)), "Stock mount (SMIC)");
    EXPECT_EQ(g_config.thermostat_temperature, 75);
    EXPECT_EQ(g_config.flow_setup_text, "Intake,DP,MP,CB,SSP");
    // The certification badge and the row backgrounds.
    EXPECT_TRUE(plat::screen_contains("Certified Fuel Map"));
    EXPECT_EQ(plat::get_pixel(795, 353), g_ui.colour_blue_dark);
    EXPECT_EQ(plat::get_pixel(340, 392), g_ui.colour_key_box);
    EXPECT_EQ(plat::get_pixel(340, row_y(2) + 2), g_ui.colour_panel_light);
    // Rows Myconfig.bin did not supply are darker.
    g_config.config_fields_read = 2;
    press(kNone);
    EXPECT_EQ(plat::get_pixel(340, row_y(1) + 2), g_ui.colour_panel_light);
    EXPECT_EQ(plat::get_pixel(340, row_y(2) + 2), g_ui.colour_background);
}

TEST_F(CarConfigPage, ArrowsOnTheSetupTab) {
    open_form();
    EXPECT_TRUE(plat::screen_contains("Car configuration:"));
    EXPECT_FALSE(plat::screen_contains("Edit car configuration"));
    EXPECT_EQ(plat::get_pixel(340, 392), g_ui.colour_blue_alt);  // the tab bar selected
    press(kDown);
    EXPECT_EQ(g_config.config_row, 0);
    EXPECT_EQ(plat::get_pixel(340, row_y(0) + 2), g_ui.colour_blue_alt);
    ASSERT_TRUE(g_config.car_config.fuel_map_certified);
    press(kRight);
    EXPECT_EQ(g_config.car_config.air_flow_mods, 6);
    EXPECT_EQ(g_config.config_name, "Modified Config");
    EXPECT_TRUE(g_config.config_changed);
    EXPECT_FALSE(g_config.car_config.fuel_map_certified);
    EXPECT_FALSE(plat::screen_contains("Certified Fuel Map"));
    EXPECT_EQ(text_at(672, row_y(0)), "Intake,DP,RC,CB,LSP");
    // The arrows frame the value: left glyph, its length plus two blanks, right glyph.
    EXPECT_EQ(text_at(656, row_y(0)), char(17) + std::string(21, ' ') + char(16));

    // At the top of the range nothing changes, yet the setup counts as changed.
    press(kRight);
    g_config.config_name = "My Config";
    g_config.car_config.fuel_map_certified = true;
    press(kRight);
    EXPECT_EQ(g_config.car_config.air_flow_mods, 7);
    EXPECT_EQ(g_config.config_name, "Modified Config");
    EXPECT_FALSE(g_config.car_config.fuel_map_certified);

    // Thermostat: Left from 1 to 0, the low-temperature text; Right up to 3, "Deleted".
    press(kDown);
    press(kLeft);
    EXPECT_EQ(text_at(672, row_y(1)), "68-72" + std::string(1, char(248)) + "C (Low Temp A)");
    press(kRight);
    press(kRight);
    EXPECT_EQ(text_at(672, row_y(1)), "78-82" + std::string(1, char(248)) + "C (OE spec)");
    press(kRight);
    press(kRight);
    EXPECT_EQ(g_config.car_config.thermostat_type, 3);
    EXPECT_EQ(g_config.thermostat_temperature, 0);
    EXPECT_EQ(text_at(672, row_y(1)), "Deleted");

    // A flag row toggles on either arrow; the ignition row warns about stock coils.
    press(kDown);
    EXPECT_EQ(text_at(672, row_y(2)), "Disabled");
    press(kLeft);
    EXPECT_FALSE(g_config.car_config.isc_valve_status);
    EXPECT_EQ(text_at(672, row_y(2)), "Enabled");
    press(kDown);
    EXPECT_FALSE(plat::screen_contains("Not for stock coils"));
    press(kRight);
    EXPECT_EQ(g_config.car_config.ignition_type, 3);
    EXPECT_EQ(text_at(456, row_y(3)), "* Not for stock coils *");
    press(kRight);
    EXPECT_EQ(g_config.car_config.ignition_type, 3);

    // Down stops at the last row, Up at the tab bar.
    for (int k = 0; k < 20; ++k) press(kDown);
    EXPECT_EQ(g_config.config_row, 15);
    for (int k = 0; k < 20; ++k) press(kUp);
    EXPECT_EQ(g_config.config_row, -1);
}

TEST_F(CarConfigPage, SessionOptionsTabAndTheTwoStepTab) {
    open_form();
    press(kRight);
    EXPECT_EQ(g_config.config_tab, ConfigTab::Options);
    EXPECT_EQ(text_at(528, 390), " Session Options ");
    EXPECT_EQ(text_at(488, 390), char(17) + std::string(25, ' ') + char(16));
    // Without the two-step request the tab bar stops here.
    press(kRight);
    EXPECT_EQ(g_config.config_tab, ConfigTab::Options);
    EXPECT_EQ(text_at(672, row_y(1)), "No");   // calibration done: "No"
    EXPECT_EQ(text_at(672, row_y(7)), "No");   // user data stored in the file
    EXPECT_EQ(text_at(672, row_y(8)), "Yes");  // the fixture's FC3S flag
    EXPECT_EQ(colour_at(704, row_y(8)), g_ui.colour_green);
    EXPECT_EQ(colour_at(704, row_y(0)), g_ui.colour_grey_80);

    for (int k = 0; k < 10; ++k) press(kDown);
    ASSERT_EQ(g_config.config_row, 9);
    EXPECT_EQ(text_at(704, row_y(9)), "");  // no square on the edited row
    g_config.config_changed = false;
    press(kRight);
    EXPECT_TRUE(g_config.session_toggles.two_step_requested);
    EXPECT_TRUE(g_config.config_changed);
    EXPECT_EQ(text_at(672, row_y(9)), "Yes");

    // The FC3S row is fixed for a 13B1 unit.
    press(kUp);
    g_datafile.ecu_model_text = "  13B1  ";
    press(kLeft);
    EXPECT_TRUE(g_config.car_config.fc3s_model);
    g_datafile.ecu_model_text = "13B-REW ";
    press(kLeft);
    EXPECT_FALSE(g_config.car_config.fc3s_model);

    for (int k = 0; k < 10; ++k) press(kUp);
    press(kRight);
    EXPECT_EQ(g_config.config_tab, ConfigTab::Launch);
    EXPECT_EQ(text_at(496, 390), " Two Step launch control ");
    EXPECT_EQ(text_at(672, row_y(0)), " 6800 RPM");  // rpm_axis(16)
    EXPECT_EQ(text_at(672, row_y(1)), " + 0" + std::string(1, char(248)));
    EXPECT_EQ(text_at(672, row_y(3)), " 9000 Kg/m" + std::string(1, char(253)));
    EXPECT_EQ(text_at(672, row_y(5)), " + 10 %");
    EXPECT_EQ(text_at(672, row_y(6)), " 8300 RPM");
    press(kLeft);
    press(kLeft);
    EXPECT_EQ(g_config.config_tab, ConfigTab::Setup);

    // A file that already carries a launch map: row 9 is fixed and the third tab stays shut.
    g_config.session_toggles.two_step_requested = false;
    g_config.car_config.two_step_launch = true;
    press(kRight);
    for (int k = 0; k < 10; ++k) press(kDown);
    press(kRight);
    EXPECT_FALSE(g_config.session_toggles.two_step_requested);
    EXPECT_EQ(text_at(720, row_y(9)), "Already set!");
    EXPECT_TRUE(plat::screen_contains("Drag Racing Map"));
    EXPECT_EQ(plat::get_pixel(795, 353), g_ui.colour_purple);
    g_config.session_toggles.two_step_requested = true;
    for (int k = 0; k < 10; ++k) press(kUp);
    press(kRight);
    EXPECT_EQ(g_config.config_tab, ConfigTab::Options);
}

TEST_F(CarConfigPage, LaunchRowsKeepTheirLimits) {
    struct Case {
        int row;
        int start;
        Key key;
        int want;
    } cases[] = {
        {0, 16, kRight, 16}, {0, 8, kLeft, 8},   {0, 9, kLeft, 8},     {1, 10, kRight, 10},
        {1, -25, kLeft, -25}, {2, 6, kLeft, 6},  {2, 14, kRight, 15},  {5, 40, kRight, 40},
        {5, 0, kLeft, 0},
        {3, 12, kRight, 12},  // low 12, high 14: two rows apart at least
        {3, 11, kRight, 12}, {3, 5, kLeft, 5},
        {4, 14, kLeft, 14},   // high 14 over low 12
        {4, 17, kRight, 17},
        {6, 8100, kLeft, 8100}, {6, 8200, kLeft, 8100}, {6, 8900, kRight, 9000},
        {6, 9000, kRight, 9000},  // the file's top RPM 8000 + 1000
        {6, 8950, kRight, 9050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " from " + std::to_string(c.start));
        g_config.config_editing = true;
        g_config.config_tab = ConfigTab::Launch;
        g_config.config_row = c.row;
        g_config.launch_pim_row_low = 12;
        g_config.launch_pim_row_high = 14;
        int* fields[7] = {&g_config.launch_rpm_column,   &g_config.launch_igl,
                          &g_config.launch_igt_split,    &g_config.launch_pim_row_low,
                          &g_config.launch_pim_row_high, &g_config.launch_fuel_enrichment,
                          &g_config.launch_hard_cut_rpm};
        *fields[c.row] = c.start;
        press(c.key);
        EXPECT_EQ(*fields[c.row], c.want);
    }
    g_config.launch_igl = -5;
    press(kNone);
    EXPECT_EQ(text_at(672, row_y(1)), " -5" + std::string(1, char(248)));
}

TEST_F(CarConfigPage, StockReloadAndSave) {
    open_form();
    press(ch('M'));
    EXPECT_EQ(g_config.config_name, "Mazda stock config");
    EXPECT_EQ(g_config.car_config.air_flow_mods, 0);
    EXPECT_EQ(g_config.car_config.thermostat_type, 2);
    EXPECT_FALSE(g_config.car_config.boost_limiter);
    EXPECT_FALSE(g_config.car_config.fuel_map_certified);
    EXPECT_TRUE(g_config.car_config.fc3s_model);  // not part of the setup

    // S saves the setup, closes the form and throws the findings away.
    press(kDown);
    press(kRight);
    g_findings.finding_total = 3;
    g_findings.findings[2].status = FindingTweaked;
    g_main.scan_finished = true;
    press(ch('S'));
    EXPECT_EQ(plat::read_file("Resources/Myconfig.bin"), car_config_file_text());
    EXPECT_FALSE(g_config.config_editing);
    EXPECT_EQ(g_config.config_row, -1);
    EXPECT_EQ(g_config.config_name, "My Config");
    EXPECT_EQ(g_config.config_fields_read, 100);
    EXPECT_TRUE(g_config.config_changed);
    EXPECT_EQ(g_findings.finding_total, 0);
    EXPECT_EQ(g_findings.findings[2].status, FindingOpen);
    EXPECT_FALSE(g_main.scan_finished);

    // R reloads it (and the fuel map is no longer certified).
    open_form();
    press(ch('M'));
    g_config.car_config.fuel_map_certified = true;
    press(ch('R'));
    EXPECT_EQ(g_config.car_config.air_flow_mods, 1);
    EXPECT_EQ(g_config.config_name, "My Config");
    EXPECT_FALSE(g_config.car_config.fuel_map_certified);

    // M, R and S act only on the first tab while editing.
    press(kRight);
    ASSERT_EQ(g_config.config_tab, ConfigTab::Options);
    press(ch('M'));
    EXPECT_EQ(g_config.car_config.air_flow_mods, 1);
    press(ch('S'));
    EXPECT_TRUE(g_config.config_editing);
}

// "R" without a saved setup: the prompt shows and the open form stays open.
TEST_F(CarConfigPage, FirstRunPromptOpensTheFormButNeverClosesIt) {
    g_config.config_incomplete = true;
    press(kNone);
    EXPECT_EQ(g_ui.message_text,
              " Please confirm the new setup options and [S]ave your updated car config.");
    EXPECT_TRUE(g_config.config_editing);
    EXPECT_FALSE(g_config.config_incomplete);
    g_ui.message_text.clear();

    press(ch('R'));  // no Myconfig.bin
    EXPECT_TRUE(g_config.config_incomplete);
    EXPECT_EQ(g_config.config_fields_read, 0);
    press(kNone);
    EXPECT_TRUE(g_config.config_editing);
    EXPECT_FALSE(g_ui.message_text.empty());
    EXPECT_EQ(plat::get_pixel(340, row_y(0) + 2), g_ui.colour_background);
}

// Enter in and out: the session options are saved and the file decoded again on
// the way out; unsaved tweaks or map edits are given up only after "Y".
TEST_F(CarConfigPage, EnterAsksBeforeUnsavedChangesAreLost) {
    g_findings.finding_total = 4;
    g_findings.findings[1].page = 3;
    g_pages.soft_cut_rev_requested = true;
    open_form();
    EXPECT_EQ(g_findings.finding_total, 0);
    EXPECT_EQ(g_findings.findings[1].page, 0);
    EXPECT_FALSE(g_pages.soft_cut_rev_requested);
    EXPECT_FALSE(fs::exists("Resources/Options.bin"));

    g_datafile.igl_map(0, 0) += 5;  // as a hand edit would
    g_views.map_view_mode = ViewGraph3D;
    press(kEnter);
    EXPECT_FALSE(g_config.config_editing);
    EXPECT_EQ(plat::read_file("Resources/Options.bin"), session_options_file_text());
    EXPECT_EQ(g_datafile.igl_map, g_datafile.igl_map_loaded);

    // With unsaved tweaks: "N" keeps everything as it was.
    g_main.unsaved_tweaks = true;
    g_datafile.igl_map(0, 0) += 5;
    plat::keys_script({{0.01, plat::Key::ch('n')}});
    press(kEnter);
    EXPECT_EQ(g_main.key_pressed, kNone);
    EXPECT_FALSE(g_config.config_editing);
    EXPECT_TRUE(g_main.unsaved_tweaks);
    EXPECT_NE(g_datafile.igl_map, g_datafile.igl_map_loaded);

    // "Y" goes on; the decode clears both flags.
    g_views.map_edits_pending = true;
    plat::keys_script({{0.01, plat::Key::ch('y')}});
    press(kEnter);
    EXPECT_TRUE(g_config.config_editing);
    EXPECT_FALSE(g_main.unsaved_tweaks);
    EXPECT_FALSE(g_views.map_edits_pending);
    EXPECT_EQ(g_datafile.igl_map, g_datafile.igl_map_loaded);
}

// The configuration travels in record AD: after S and an export the written
// file carries it, and reading that file shows "User data".
TEST_F(CarConfigPage, SavedSetupTravelsInRecordAD) {
    open_form();
    press(ch('M'));
    press(kDown);
    for (int k = 0; k < 6; ++k) press(kRight);   // air flow 6
    press(kDown);
    press(kLeft);                                 // thermostat 1
    for (int k = 0; k < 9; ++k) press(kDown);     // row 10: boost limiter
    press(kRight);
    press(ch('S'));
    const CarConfig saved = g_config.car_config;

    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message));
    const std::string written = slurp(dir / "DATFILES" / g_datafile.data_file_name);
    const size_t at = written.find("\r\nAD");
    ASSERT_NE(at, std::string::npos);
    // Bytes 3..7: c1 (FC3S) c2 "~" c4 (air flow 6 + thermostat 1 x 8 + limiter 32) c5.
    EXPECT_EQ(written.substr(at + 2 + 2 + 6, 10), "3130" "7E" + dftest::hex2(48 + 6 + 8 + 32) + "30");

    ASSERT_TRUE(dftest::load(written, "again.dat"));
    const CarConfig& back = g_config.car_config;
    EXPECT_EQ(back.air_flow_mods, saved.air_flow_mods);
    EXPECT_EQ(back.thermostat_type, 1);
    EXPECT_TRUE(back.boost_limiter);
    EXPECT_FALSE(back.isc_valve_status);
    EXPECT_TRUE(back.fc3s_model);
    set_palette();
    press(kNone);
    EXPECT_TRUE(plat::screen_contains(" User data "));
    EXPECT_FALSE(plat::screen_contains("No car data in file!"));

    // A file without the configuration under "My Config" says so.
    g_config.config_name = "My Config";
    g_datafile.car_config_text = "        ";
    press(kNone);
    EXPECT_EQ(text_at(0, 0), "");
    EXPECT_NE(plat::screen_row(9).find("No car data in file!"), std::string::npos);
}

// The stock pictures one over the other; the user's own picture only at 547 x 226.
TEST_F(CarConfigPage, CarPictures) {
    const fs::path res = fs::path(QV_APP_DIR) / "Resources";
    for (const char* name : {"carongrey93b.jpg", "carongreyrx7fc3s.jpg", "carongreydrag.jpg"})
        ASSERT_TRUE(fs::exists(res / name)) << name;
    auto picture_pixel = [&](const char* name, int x, int y) {
        plat::Image img = plat::image_load((res / name).string());
        return img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
    };
    const int px = 200, py = 130;  // on the car's body in every picture

    press(kNone);  // no pictures in the folder: the inner frame only
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), g_ui.colour_panel);

    fs::copy_file(res / "carongrey93b.jpg", "Resources/carongrey93b.jpg");
    fs::copy_file(res / "carongreyrx7fc3s.jpg", "Resources/carongreyrx7fc3s.jpg");
    fs::copy_file(res / "carongreydrag.jpg", "Resources/carongreydrag.jpg");
    g_config.car_config.fc3s_model = false;
    press(kNone);
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), picture_pixel("carongrey93b.jpg", px, py));
    g_config.car_config.fc3s_model = true;
    press(kNone);
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), picture_pixel("carongreyrx7fc3s.jpg", px, py));
    g_config.car_config.two_step_launch = true;
    press(kNone);
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), picture_pixel("carongreydrag.jpg", px, py));

    // A personal picture of the wrong size: the notice and no picture at all.
    // Its size comes from the header alone: one whose pixel data is cut off
    // (which no decoder could draw) gets the notice just the same.
    {
        const std::string whole = plat::read_file((res / "backscreen.jpg").string());
        std::ofstream("mycar.jpg", std::ios::binary) << whole.substr(0, whole.find("\xFF\xDA") + 40);
    }
    press(kNone);
    EXPECT_EQ(text_at(400, 264), "Personalized picture resolution must be 547 x 226");
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), g_ui.colour_panel);
    fs::remove("mycar.jpg");
    fs::copy_file(res / "backscreen.jpg", "mycar.jpg");
    press(kNone);
    EXPECT_EQ(text_at(400, 264), "Personalized picture resolution must be 547 x 226");
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), g_ui.colour_panel);
    // One that does not decode counts as none: the stock pictures, no notice.
    {
        std::string hostile = plat::read_file((res / "carongrey93b.jpg").string());
        hostile.replace(hostile.find("\xFF\xC4") + 5, 16, std::string(16, '\xFF'));
        fs::remove("mycar.jpg");
        std::ofstream("mycar.jpg", std::ios::binary) << hostile;
    }
    press(kNone);
    EXPECT_FALSE(plat::screen_contains("Personalized picture"));
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), picture_pixel("carongreydrag.jpg", px, py));
    // So does a broken one: more than 1,000 pieces before its image data.
    fs::remove("mycar.jpg");
    std::ofstream("mycar.jpg", std::ios::binary)
        << picture_files::png_bytes(547, 226, std::vector<uint32_t>(547 * 226, 0xFF808080u),
                                    {.empty_chunks_before_data = 2000});
    press(kNone);
    EXPECT_FALSE(plat::screen_contains("Personalized picture"));
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), picture_pixel("carongreydrag.jpg", px, py));
    // The right size is drawn (a changed file is decoded again).
    fs::remove("mycar.jpg");
    fs::copy_file(res / "carongrey93b.jpg", "mycar.jpg");
    press(kNone);
    EXPECT_FALSE(plat::screen_contains("Personalized picture"));
    EXPECT_EQ(plat::get_pixel(323 + px, 158 + py), picture_pixel("carongrey93b.jpg", px, py));
}

}  // namespace
