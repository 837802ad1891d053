/*
 * Handles keys for and draws the car configuration page, where every value lives in the shared
 * `g_config` and `g_datafile` state. Each pass, `car_config_page` runs `car_config_keys` and then
 * `draw_car_config_page`, so the frame always shows the state after that pass's key. Enter opens
 * or closes editing, and Up and Down move between row -1, the tab header, and the tab's last row.
 * Left and Right switch tabs on the header; on a row they change that row's value. Row numbers
 * index the label and text tables and the field maps in `setup_flag` and `option_row`.
 */
#include "config/car_config_page.h"

#include <array>

#include "config/config_state.h"
#include "config/file_car_config.h"
#include "config/settings_files.h"
#include "datafile/datafile_state.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/message_box.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

namespace {

using plat::Key;
constexpr Key kEnter = Key::ch(plat::chr::Enter);
constexpr Key kRight = Key::ext(plat::scan::Right), kLeft = Key::ext(plat::scan::Left),
              kUp = Key::ext(plat::scan::Up), kDown = Key::ext(plat::scan::Down);

// Entry counts match `config_tab_last_row`: 16 Setup rows for last row 15, 10 Options rows for 9,
// and 7 Launch rows for 6.
constexpr const char* kSetupLabels[16] = {
    "Air flow mods and porting", "Thermostat type",       "ISC (IAC) valve status",
    "Ignition type",             "Fuel Octane Rating",    "Turbo setup",
    "IAT sensor location",       "Fuel Rail Temp sensor", "Tuned for water injection",
    "Oil Metering method",       "Boost Limiter",         "Lower Intake Manifold",
    "Flywheel type",             "Turbo heat shields",    "Radiator size",
    "Intercooler type"};
constexpr const char* kOptionLabels[10] = {
    "Allow negative split at vacuum",      "Enable smart MAP sensor calibration",
    "Recalc fuel map & disable O2FB",      "Enable soft-cut rev limiter",
    "Enable soft-cut boost limiter",       "Impose rear rotor protection",
    "Set imported target maps as default", "Exclude Quorvane user data",
    "Optimize for 2nd Gen RX7 FC3S",       "Enable two step launch control"};
constexpr const char* kLaunchLabels[7] = {
    "Launch RPM",       "Absolute IGL",      "Absolute IGT Split", "Lower auto-engage boost PIM",
    "Upper auto-engage boost PIM", "Fuel enrichment %", "Upper hard cut RPM limit"};

// Indexed by `air_flow_mods`, which `change_setup_row` keeps in 0..7; readers also mask with & 7.
constexpr const char* kAirFlowTexts[8] = {
    "Stock",           "Intake,DP,CB",         "Intake,DP,RC,CB",      "Intake,DP,MP,CB",
    "Intake,DP,RC,CB,SSP", "Intake,DP,MP,CB,SSP", "Intake,DP,RC,CB,LSP", "Intake,DP,MP,CB,LSP"};
constexpr const char* kIgnitionTexts[4] = {"Stock ignition", "IGN-1A Smart Coils",
                                           "SPK-61RW + FD3S coils", "SPK-61RW + FC3S coil"};
// Texts of the flag rows 2 and 4..15 of the setup tab: shown for -1, for 0.
constexpr const char* kSetupFlagTexts[16][2] = {
    {}, {}, {"Disabled", "Enabled"}, {},
    {"98 RON / 93 AKI", "95 RON / 91 AKI"}, {"Single/Non sequential", "Stock Sequential Twin"},
    {"Pre intake elbow", "Stock location"}, {"Deleted", "Enabled"}, {"Yes", "No"},
    {"Premix only", "Stock OMP"}, {"External", "Power FC"}, {"Symmetric", "Stock"},
    {"Lightweight", "Stock"}, {"Not present", "Installed"}, {"Upgraded", "Stock"},
    {"Front mount (FMIC)", "Stock mount (SMIC)"}};

// The flag of a setup row; nullptr on the rows of a value (0, 1 and 3).
bool* setup_flag(int row) {
    // Rebuilt on every call, so the pointers always reach the current `g_config`. Rows 0, 1 and 3
    // hold step values, not flags, so they map to nullptr.
    CarConfig& c = g_config.car_config;
    bool* const flags[16] = {nullptr,                 nullptr,                  &c.isc_valve_status,
                             nullptr,                 &c.fuel_octane,           &c.turbo_setup,
                             &c.iat_sensor_location,  &c.fuel_rail_temp_sensor, &c.water_injection,
                             &c.oil_metering,         &c.boost_limiter,         &c.lower_intake_manifold,
                             &c.flywheel_type,        &c.turbo_heat_shields,    &c.radiator_size,
                             &c.intercooler_type};
    // There is no bounds check here: callers pass only 0..15, and each caller either checks for
    // nullptr or reaches this only from a branch that excludes rows 0, 1 and 3.
    return flags[row];
}

// The flag of a session options row and the value that shows "Yes".
struct OptionRow {
    bool* field;
    // When the stored flag equals `yes`, the row reads "Yes". Rows with `yes` false read inverted:
    // row 1 shows "Yes" while `map_calibration_done` is false.
    bool yes;
};
OptionRow option_row(int row) {
    SessionToggles& t = g_config.session_toggles;
    SessionOptions& o = g_config.session_options;
    // Rows 1, 6 and 7 are inverted. Row 8 points into the car config, not the session state.
    const OptionRow rows[10] = {{&o.allow_negative_split, true},    {&t.map_calibration_done, false},
                                {&t.recalc_fuel_map, true},         {&t.soft_rev_limiter, true},
                                {&t.soft_boost_limiter, true},      {&t.rear_rotor_protection, true},
                                {&o.ignore_imported_target, false}, {&t.store_config_in_file, false},
                                {&g_config.car_config.fc3s_model, true},
                                {&t.two_step_requested, true}};
    return rows[row];
}

// Right steps up, Left down, within low..high.
void step_within(int& v, bool right, int low, int high, int step = 1) {
    // A step that would leave the range is dropped whole. With v = 7, high = 7 and Right, 8 > 7,
    // so v stays 7.
    if (right && v + step <= high) v += step;
    if (!right && v - step >= low) v -= step;
}

float axis_value(const std::array<float, 20>& axis, int index) {
    // An index outside 0..19 gives 0 instead of reading past the axis.
    return (index >= 0 && index < 20) ? axis[size_t(index)] : 0.0f;
}

// Every setup change renames the config to "Modified Config", marks it changed and clears fuel-map
// certification.
void change_setup_row(int row, bool right) {
    CarConfig& c = g_config.car_config;
    switch (row) {
        case 0: step_within(c.air_flow_mods, right, 0, 7); break;
        // Thermostat types run 0..3; `update_thermostat` turns type 3 into "Deleted".
        case 1: step_within(c.thermostat_type, right, 0, 3); break;
        case 3: step_within(c.ignition_type, right, 0, 3); break;
        // This branch covers flag rows 2 and 4..15 only, so `setup_flag` never returns nullptr
        // here.
        default: *setup_flag(row) = !*setup_flag(row); break;
    }
    g_config.config_name = "Modified Config";
    g_config.config_changed = true;
    c.fuel_map_certified = false;
}

void change_option_row(int row) {
    // Row 8 is locked while the data file's ECU model text is exactly that string. Row 9 is locked
    // once two-step launch is already in the car config, and the draw step then shows "Already
    // set!".
    if (row == 8 && g_datafile.ecu_model_text == "  13B1  ") return;
    if (row == 9 && g_config.car_config.two_step_launch) return;
    // Flipping the field flips Yes/No whatever its `yes` sense. Unlike setup rows, this keeps the
    // config name and certification.
    bool* f = option_row(row).field;
    *f = !*f;
    g_config.config_changed = true;
}

void change_launch_row(int row, bool right) {
    ConfigState& g = g_config;
    switch (row) {
        // The launch RPM is a column index into `rpm_axis`, kept to 8..16.
        case 0: step_within(g.launch_rpm_column, right, 8, 16); break;
        case 1: step_within(g.launch_igl, right, -25, 10); break;
        case 2: step_within(g.launch_igt_split, right, 6, 15); break;
        case 3:
            // Raising the low PIM row is allowed only if the new low stays at least 2 below the
            // high row. With low 9 and high 12 it rises to 10, then stops.
            if (!right || g.launch_pim_row_low + 1 <= g.launch_pim_row_high - 2)
                step_within(g.launch_pim_row_low, right, 5, 16);
            break;
        case 4:
            // The mirror rule applies: lowering the high row keeps it at least 2 above the low
            // row. Moving the two rows apart is limited only by `step_within`.
            if (right || g.launch_pim_row_high - 1 >= g.launch_pim_row_low + 2)
                step_within(g.launch_pim_row_high, right, 10, 17);
            break;
        case 5: step_within(g.launch_fuel_enrichment, right, 0, 40); break;
        case 6: {
            // The ceiling is the last RPM axis entry plus 1000. The value rises in steps of 100
            // while it is below the ceiling, so it can end up to 100 above it. It falls only from
            // 8200 or more, so its floor is 8100.
            const double top = double(axis_value(g_datafile.rpm_axis, 19)) + 1000;
            if (right && g.launch_hard_cut_rpm < top) g.launch_hard_cut_rpm += 100;
            if (!right && g.launch_hard_cut_rpm >= 8200) g.launch_hard_cut_rpm -= 100;
            break;
        }
        default: break;
    }
    // This is set on every Left/Right press on this tab, even when the value did not move.
    g.config_changed = true;
}

void arrow_key(bool right) {
    ConfigState& g = g_config;
    // On the header, Right goes Setup → Options → Launch. Launch is reachable only when two-step
    // was requested and is not yet set in the car config; Left walks back.
    if (g.config_row == -1) {
        if (right) {
            if (g.config_tab == ConfigTab::Setup) {
                g.config_tab = ConfigTab::Options;
            } else if (g.config_tab == ConfigTab::Options && g.session_toggles.two_step_requested &&
                       !g.car_config.two_step_launch) {
                g.config_tab = ConfigTab::Launch;
            }
        } else if (g.config_tab == ConfigTab::Options) {
            g.config_tab = ConfigTab::Setup;
        } else if (g.config_tab == ConfigTab::Launch) {
            g.config_tab = ConfigTab::Options;
        }
        return;
    }
    // Rows past the current tab's last row are ignored.
    if (g.config_row > config_tab_last_row(g.config_tab)) return;
    if (g.config_tab == ConfigTab::Setup) change_setup_row(g.config_row, right);
    else if (g.config_tab == ConfigTab::Options) change_option_row(g.config_row);
    else change_launch_row(g.config_row, right);
}

// The M key restores stock values. Rows 0 and 3 go to 0 and every flag row to false. Thermostat
// type 2 becomes 80 °C "(OE spec)" in `update_thermostat`.
void set_stock_setup() {
    CarConfig& c = g_config.car_config;
    c.air_flow_mods = 0;
    c.ignition_type = 0;
    for (int row = 0; row < 16; ++row)
        if (bool* flag = setup_flag(row)) *flag = false;
    c.thermostat_type = 2;
}

// Decoding the file again throws away applied tweaks and hand edits: nothing
// unsaved is left afterwards.
void decode_again(ConfigPageOutcome& outcome) {
    decode_loaded_file();
    outcome.file_decoded = true;
}

// If unsaved changes exist and the user declines, the key is cleared through the reference, so
// later steps of `car_config_keys` and the caller see no key. Otherwise, closing the form saves
// session options and re-decodes the file, and opening it re-decodes only if changes are unsaved.
// Both ways toggle editing, reset the row and tab, and flag findings and soft cuts as dropped.
void enter_key(Key& key, bool unsaved, ConfigPageOutcome& outcome) {
    ConfigState& g = g_config;
    if (unsaved && !confirm("Are you sure you want to discard unsaved changes? (Y/N)")) {
        key = {};
        return;
    }
    if (g.config_editing) {
        save_session_options();
        decode_again(outcome);
    } else if (unsaved) {
        decode_again(outcome);
    }
    g.config_editing = !g.config_editing;
    g.config_row = -1;
    outcome.findings_discarded = true;
    outcome.soft_cuts_dropped = true;
    g.config_tab = ConfigTab::Setup;
}

std::string right_chars(const std::string& s, size_t n) {
    // Keeps at most the last n characters: "102" with n = 2 gives "02".
    return s.size() <= n ? s : s.substr(s.size() - n);
}

void update_thermostat() {
    ConfigState& g = g_config;
    const int type = g.car_config.thermostat_type;
    // Type 0 or below gives 70, 1 gives 75, 2 gives 80, and anything else gives 0, shown as
    // "Deleted". For t = 80 the range is built from 78 and 82, followed by "(OE spec)".
    g.thermostat_temperature = type <= 0 ? 70 : type == 1 ? 75 : type == 2 ? 80 : 0;
    const int t = g.thermostat_temperature;
    if (t == 0) {
        g.thermostat_text = "Deleted";
        return;
    }
    g.thermostat_text = right_chars(plat::number_text(t - 2), 2) + "-" +
                        right_chars(plat::number_text(t + 2), 2) + kDegree + "C ";
    g.thermostat_text += t == 70 ? "(Low Temp A)" : t == 75 ? "(Low Temp B)" : "(OE spec)";
}

// Print with the top-left of the first cell at (x, y) in the given colours.
void put(double x, double y, const std::string& text, plat::Color fg) {
    // Only the foreground is set; the background stays as last set, which matters when
    // `print_fill` is on.
    plat::color(fg);
    plat::print_at(x, y, text);
}

void blanks_on(double x, double y, int count, plat::Color bg) {
    // Keeps the current foreground and changes only the background; with `print_fill` on this
    // paints a row band.
    plat::color(plat::color_fg(), bg);
    plat::print_at(x, y, std::string(size_t(count), ' '));
}

// The one size of the user's own car picture, that of the stock ones.
bool is_my_car_size(plat::PictureSize size) { return size == plat::PictureSize{547, 226}; }

void draw_picture(const std::string& path) {
    // A missing file is skipped silently.
    if (!plat::file_exists(path)) return;
    const plat::Image img = plat::image_load(plat::resolve_case(path));
    if (img.valid()) plat::image_put(img, 323, 158);  // a picture that does not decode is skipped
}

void draw_badge(plat::Color fill, double text_x, const char* text) {
    const UiState& s = g_ui;
    // Both badges share the same circle, so when both are drawn the later one covers the earlier.
    // The font is set back to 14 afterwards.
    plat::circle(795, 362, 60, s.colour_grey_150, 0.21);
    plat::paint(795, 362, fill, s.colour_grey_150);
    plat::font_select(10);
    put(text_x, 358, text, s.colour_white);
    plat::font_select(14);
}

}  // namespace

int config_tab_last_row(ConfigTab tab) {
    // Any tab that is not Setup or Options is treated as Launch.
    return tab == ConfigTab::Setup ? 15 : tab == ConfigTab::Options ? 9 : 6;
}

std::string config_row_label(ConfigTab tab, int row) {
    // This range check is the only guard on the label tables.
    if (row < 0 || row > config_tab_last_row(tab)) return "";
    return tab == ConfigTab::Setup ? kSetupLabels[row]
           : tab == ConfigTab::Options ? kOptionLabels[row]
                                       : kLaunchLabels[row];
}

std::string config_row_value(ConfigTab tab, int row) {
    const ConfigState& g = g_config;
    const CarConfig& c = g.car_config;
    if (row < 0 || row > config_tab_last_row(tab)) return "";
    if (tab == ConfigTab::Setup) {
        switch (row) {
            case 0: return kAirFlowTexts[c.air_flow_mods & 7];
            case 1: return g.thermostat_text;
            case 3: return (c.ignition_type >= 0 && c.ignition_type <= 3) ? kIgnitionTexts[c.ignition_type] : "";
            // A true flag shows the first text of the pair.
            default: return kSetupFlagTexts[row][*setup_flag(row) ? 0 : 1];
        }
    }
    if (tab == ConfigTab::Options) {
        const OptionRow r = option_row(row);
        // "Yes" is decided by the row's `yes` sense, not by the raw flag.
        return *r.field == r.yes ? "Yes" : "No";
    }
    const std::string deg(1, kDegree);
    switch (row) {
        case 0: return plat::number_text(axis_value(g_datafile.rpm_axis, g.launch_rpm_column)) + " RPM";
        // Non-negative values get an explicit plus.
        case 1: return (g.launch_igl >= 0 ? " +" : " ") + plat::number_text(g.launch_igl) + deg;
        case 2: return " +" + plat::number_text(g.launch_igt_split) + deg;
        case 3: return plat::number_text(axis_value(g_datafile.pim_axis, g.launch_pim_row_low)) + " Kg/m" + kGlyphSquared;
        case 4: return plat::number_text(axis_value(g_datafile.pim_axis, g.launch_pim_row_high)) + " Kg/m" + kGlyphSquared;
        case 5: return " +" + plat::number_text(g.launch_fuel_enrichment) + " %";
        // After the range check above, only row 6 reaches here.
        default: return plat::number_text(g.launch_hard_cut_rpm) + " RPM";
    }
}

// Order matters here. Setup keys and arrows change values first. The thermostat text is then
// refreshed so row 1 shows the new value this frame. Enter may reset the tab, and Up/Down then use
// the last row of that tab.
ConfigPageOutcome car_config_keys(Key& key, bool unsaved_changes) {
    ConfigState& g = g_config;
    CarConfig& c = g.car_config;
    ConfigPageOutcome outcome;

    // The notice shows once, because the flag is cleared. On a closed form the key becomes Enter,
    // which opens editing through `enter_key`.
    if (g.config_incomplete) {
        g_ui.message_text = " Please confirm the new setup options and [S]ave your updated car config.";
        play_alert_sound();
        g.config_incomplete = false;
        // An open form is not closed under the user's hands.
        if (!g.config_editing) key = kEnter;
    }
    const bool setup_keys = g.config_editing && g.config_tab == ConfigTab::Setup;
    if (setup_keys && key == Key::ch('M')) {
        play_alert_sound();
        c.fuel_map_certified = false;
        set_stock_setup();
        g_config.config_name = "Mazda stock config";
    }
    if (setup_keys && key == Key::ch('R')) {
        // Loading the saved config clears certification, like any setup edit.
        load_saved_car_config();
        c.fuel_map_certified = false;
        play_alert_sound();
    }
    // Saving closes the form and re-decodes the file. `config_fields_read` = 100 lies above every
    // row index, so no setup row is drawn as unread afterwards.
    if (setup_keys && key == Key::ch('S')) {
        save_car_config();
        decode_again(outcome);
        g.config_editing = false;
        g.config_row = -1;
        outcome.findings_discarded = true;
        g_config.config_name = "My Config";
        play_alert_sound();
        g.config_fields_read = 100;
        g.config_changed = true;
    }
    if (g.config_editing && (key == kRight || key == kLeft)) arrow_key(key == kRight);

    update_thermostat();

    if (key == kEnter) enter_key(key, unsaved_changes, outcome);

    g.config_last_row = config_tab_last_row(g.config_tab);
    // Up stops at the header, row -1.
    if (g.config_editing && key == kUp && g.config_row > -1) g.config_row -= 1;
    // Down stops at the tab's last row.
    if (g.config_editing && key == kDown && g.config_row < g.config_last_row) g.config_row += 1;

    // Refreshed on every pass from the current air-flow setting, with the same & 7 guard.
    g.flow_setup_text = kAirFlowTexts[c.air_flow_mods & 7];
    return outcome;
}

void draw_car_config_page() {
    const UiState& s = g_ui;
    const ConfigState& g = g_config;
    const DataFileState& d = g_datafile;
    const bool editing = g.config_editing;
    plat::font_select(14);
    plat::print_fill(false);

    // Two filled panels, then the outline drawn over them.
    plat::box(251, 94, 942, 746, s.colour_panel, true);
    plat::box(251, 144, 942, 746, s.colour_panel_light, true);
    plat::box(251, 94, 942, 746, s.colour_highlight);

    plat::color(s.colour_white);
    plat::locate(9, 34);
    plat::print("Car configuration:");
    if (editing) {
        plat::color(s.colour_white, s.colour_green_dark);
        plat::print_fill(true);
    }
    plat::print(" " + g.config_name + " ");
    // The warning depends only on the config name and on the third character of the file's car
    // config text not being '~'.
    if (g.config_name == "My Config" && (d.car_config_text.size() < 3 || d.car_config_text[2] != '~')) {
        plat::color(s.colour_white, s.colour_green_dark);
        plat::locate(9, 64);
        plat::print("No car data in file!");
    }
    plat::print_fill(false);
    plat::color(s.colour_white);

    if (!editing) print_key_hint_at(9, 86, "Enter", "] Edit car configuration");

    plat::box(323, 156, 870, 732, s.colour_panel, true);
    plat::box(321, 156, 872, 732, s.colour_text);

    // The personal picture is read once, its size taken from its header on
    // the way: one of another size gets the notice and is never decoded. One
    // that cannot be read or decoded counts as none.
    bool mine_shown = false;
    if (plat::file_exists("mycar.jpg")) {
        plat::PictureSize size;
        const plat::Image mine = plat::image_load(plat::resolve_case("mycar.jpg"), is_my_car_size, &size);
        // A picture whose header gives another size shows the notice instead. It still counts as
        // shown, so the stock pictures are not drawn over it.
        if (size.known() && !is_my_car_size(size)) {
            put(400, 264, "Personalized picture resolution must be 547 x 226", plat::color_fg());
            mine_shown = true;
        } else if (mine.valid()) {
            plat::image_put(mine, 323, 158);
            mine_shown = true;
        }
    }
    if (!mine_shown) {
        // The stock base picture is drawn first; the FC3S and drag pictures are drawn over it at
        // the same spot.
        draw_picture(plat::native_path(".\\Resources\\carongrey93b.jpg"));
        if (g.car_config.fc3s_model) draw_picture(plat::native_path(".\\Resources\\carongreyrx7fc3s.jpg"));
        if (g.car_config.two_step_launch) draw_picture(plat::native_path(".\\Resources\\carongreydrag.jpg"));
    }

    if (g.car_config.fuel_map_certified) draw_badge(s.colour_blue_dark, 742, "Certified Fuel Map");
    if (g.car_config.two_step_launch) draw_badge(s.colour_purple, 750, "Drag Racing Map");

    // The form: row backgrounds first.
    const int last = config_tab_last_row(g.config_tab);
    // Row 0 sits at 410 with 20 per row, so row -1 maps to the header line at 390.
    auto row_y = [](int r) { return 410.0 + 20.0 * r; };
    plat::print_fill(true);
    blanks_on(336, 390, 65, s.colour_key_box);
    for (int r = 0; r <= last; ++r) {
        // Setup rows at or past `config_fields_read` are drawn in the background colour.
        const bool unread = g.config_tab == ConfigTab::Setup && r >= g.config_fields_read;
        blanks_on(336, row_y(r), 65, unread ? s.colour_background : s.colour_panel_light);
    }
    // The edit highlight is painted over the row backgrounds, including the header when row is -1.
    if (editing) blanks_on(336, g.config_row == -1 ? 390 : row_y(g.config_row), 65, s.colour_blue_alt);
    plat::print_fill(false);

    if (g.config_tab == ConfigTab::Setup) put(528, 390, "Car Setup Details", s.colour_text);
    else if (g.config_tab == ConfigTab::Options) put(528, 390, " Session Options ", s.colour_text);
    else put(496, 390, " Two Step launch control ", s.colour_text);
    if (editing && g.config_row == -1)
        put(488, 390, std::string(1, kGlyphLeft) + std::string(25, ' ') + kGlyphRight, s.colour_text);

    for (int r = 0; r <= last; ++r) {
        const double y = row_y(r);
        const bool edited = editing && g.config_row == r;
        const std::string value = config_row_value(g.config_tab, r);
        // After the loop this holds the last row's value.
        g_config.option_value_text = value;
        put(344, y, config_row_label(g.config_tab, r), s.colour_text);
        put(672, y, value, s.colour_text);
        if (edited)
            put(656, y, std::string(1, kGlyphLeft) + std::string(value.size() + 2, ' ') + kGlyphRight, s.colour_text);
        if (g.config_tab == ConfigTab::Setup && r == 3 && edited &&
            (g.car_config.ignition_type == 1 || g.car_config.ignition_type == 3))
            put(456, y, "* Not for stock coils *", s.colour_text);
        // The lamp is drawn only on rows not being edited; it is green for "Yes" and grey
        // otherwise.
        if (g.config_tab == ConfigTab::Options && !edited)
            put(704, y, std::string(1, kLamp), value == "Yes" ? s.colour_green : s.colour_grey_80);
        if (g.config_tab == ConfigTab::Options && r == 9 && edited && g.car_config.two_step_launch)
            put(720, y, "Already set!", s.colour_text);
    }
    plat::color(s.colour_white);
}

ConfigPageOutcome car_config_page(Key& key, bool unsaved_changes) {
    // Keys are handled before drawing, so the frame reflects this pass's key.
    const ConfigPageOutcome outcome = car_config_keys(key, unsaved_changes);
    draw_car_config_page();
    return outcome;
}
