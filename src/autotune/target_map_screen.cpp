/*
 * Shows the target air-fuel ratio map screen and handles its keys. show_target_afr_map loops
 * through prepare, draw and key handling. prepare_target_map rebuilds g_autotune.target_afr_map
 * from the data file axes and the screen's zone levels, or takes the own map file, unless an
 * override holds. draw_target_map_screen paints the result, and handle_target_map_key changes
 * levels, pastes, copies or regenerates and says when to leave. A paste or a used own map file
 * sets target_map_override, which freezes the map and the zone keys until Q ends autotune.
 */
#include "autotune/target_map_screen.h"

#include <algorithm>
#include <cmath>

#include "autotune/autotune.h"
#include "autotune/autotune_state.h"
#include "datafile/datafile_state.h"
#include "datalog/datalog_screens.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace {

// A one-character string of the kLamp glyph, the square drawn by the zone choices and the mode
// lines.
const std::string kSquare(1, kLamp);
// Opened from the paste error prompt, and only when the file exists.
constexpr const char* kSpreadsheet = "Wrenfold-D01.xlsx";

// Moves to a text row and column before printing, so later plat::print calls continue on the same
// line in the colour last set.
void print_at_cell(double row, double col, const std::string& text, plat::Color colour) {
    plat::color(colour);
    plat::locate(row, col);
    plat::print(text);
}

// A choice of the zone panel: its square (green when chosen) and its label.
void draw_choice(double x, double y, const char* label, bool chosen, plat::Color label_colour) {
    const UiState& s = g_ui;
    plat::color(chosen ? s.colour_green : s.colour_grey_80);
    // The square sits 12 pixels left of the label and 1 above it.
    plat::print_at(x - 12, y - 1, kSquare);
    plat::color(label_colour);
    plat::print_at(x, y, label);
}

void draw_setup_line(const TargetScreen& screen) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const AutotuneState& a = g_autotune;
    const TargetCar& car = screen.car;
    plat::font_select(12);
    const double row = s.grid_top_row + 52;
    const int water = car.water_injection ? -1 : 0;  // the last two items move left with it
    auto item = [&](double col, const std::string& label, const std::string& value) {
        print_at_cell(row, col, label, s.colour_white);
        plat::color(s.colour_silver);
        plat::print(value);
    };
    const int col = s.grid_column_origin;
    // Some break point differs from the generator's default axis.
    item(col + 7, "RPM Scaling: ", d.rpm_axis != a.default_rpm_axis ? "Modified" : "Default");
    item(col + 36, "PIM Scaling: ", d.pim_axis != a.default_pim_axis ? "Modified" : "Default");
    const std::string& flow = car.flow_setup_text;
    // The item's start moves left by the flow text's length, so longer text grows leftward. 10
    // characters start it at col + 75, one further left with water injection.
    item(col + 85 - int(flow.size()) + water, "Flow Setup: ", flow);
    item(col + 106 + water, "Water Injection: ", car.water_injection ? "Yes" : "No");
    // fuel_octane picks the higher octane label; the same flag drives the generator's octane step.
    item(col + 134, "Fuel Type: ", car.fuel_octane ? "RON 98/ AKI 93" : "RON 95/ AKI 91");
}

void draw_key_hints(const TargetScreen& screen) {
    const UiState& s = g_ui;
    // The hints match handle_target_map_key: Q only in autotune mode, Ctrl-C and G only outside
    // it, and Ctrl-V and Enter in both.
    if (screen.autotune_mode) {
        print_key_hint_at(3, 41, "Ctrl-V", "] Paste external map");
        print_key_hint_at(3, 77, "Q", "] Quit Autotune");
        print_key_hint_at(3, 113, "Enter", "] Proceed");
        plat::box(396, 44, 529, 57, s.colour_teal_dark, true);
        plat::font_select(10);
        plat::color(s.colour_grey_150);
        plat::print_at(400, 46, "(Advanced users only)");
        plat::font_select(14);
    } else {
        print_key_hint_at(3, 41, "Ctrl-C/V", "] Copy/Paste clipboard");
        print_key_hint_at(3, 77, "G", "] Regen true AFR Inj map");
        print_key_hint_at(3, 113, "Enter", "] Back ");
    }
    // The notice comes from prepare_target_map's own map file read or from a failed save after a
    // paste.
    if (!screen.notice.empty()) print_at_cell(4, 77, screen.notice, s.colour_yellow);
}

void draw_zone_panel(const TargetScreen& screen) {
    const UiState& s = g_ui;
    const TargetCar& car = screen.car;
    const TargetTuneLevels& o = screen.levels;
    // With an override the map is not generated, so the zone keys and choices are not drawn. The
    // line shown instead depends on ignore_imported_target.
    if (g_autotune.target_map_override) {
        print_at_cell(9, 47, "Manual Override mode ", s.colour_white);
        plat::color(s.colour_red);
        plat::print(kSquare);
        plat::color(s.colour_yellow);
        plat::print(screen.ignore_imported_target
                        ? "   Hint: You can set Session Options to make this target map your default."
                        : "     Please note: Autotune will use this manually modified AFR target map.");
        return;
    }
    if (screen.autotune_mode) {
        print_at_cell(9, 30, "Automated mode ", s.colour_white);
        plat::color(s.colour_green);
        plat::print(kSquare);
    }
    plat::box(388, 98, 629, 141, s.colour_teal);
    plat::box(640, 98, 881, 141, s.colour_teal);
    plat::box(892, 98, 1133, 141, s.colour_teal);
    auto zone_key = [&](double col, const char* key, const char* rest) {
        print_at_cell(9, col, " ", s.colour_white);
        print_key_hint(key, rest);
    };
    zone_key(50, "D", "] Idling zone");
    zone_key(81, "C", "] Cruise zone");
    zone_key(113, "B", "] Boost zone");

    plat::font_select(12);
    // These are the same tests as usable_boost_tune_level and grey the labels of levels the car
    // cannot use; the green square still follows the level held.
    const bool ready = boost_prerequisites_met(car);
    draw_choice(547, 103, "Performance", !o.idle_tune_emissions, s.colour_white);
    draw_choice(547, 124, "Emissions", o.idle_tune_emissions, s.colour_white);
    draw_choice(798, 103, "Performance", o.cruise_tune_performance, s.colour_white);
    draw_choice(798, 124, "Economy", !o.cruise_tune_performance, s.colour_white);
    draw_choice(1042, 100, "Conservative", o.boost_tune_level == 0, s.colour_white);
    draw_choice(1042, 114, "Moderate", o.boost_tune_level == 1, ready ? s.colour_white : s.colour_grey_150);
    draw_choice(1042, 128, "Aggressive", o.boost_tune_level == 2,
                ready && (car.water_injection || car.fuel_octane) ? s.colour_white : s.colour_grey_150);
    plat::font_select(14);
}

void draw_grid() {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const WorkGrid& map = g_autotune.target_afr_map;
    plat::font_select(12);
    draw_cell_grid_headings(d.rpm_axis, d.pim_axis);

    // The leanest cell green, the richest red.
    double lowest = 100, highest = -100;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            lowest = std::min(lowest, double(map[size_t(n)][size_t(p)]));
            highest = std::max(highest, double(map[size_t(n)][size_t(p)]));
        }
    // A map with one value everywhere would give a zero span; widening it puts every cell at t =
    // 0, drawn red.
    if (lowest == highest) highest = lowest + 1;
    // The extra 0.01 keeps t just under 1 for the highest cell. Example: lowest 10.5, highest
    // 14.7, cell 12.6 gives t = 2.1 / 4.21 = 0.499 and colour (128, 152, 25).
    const double span = highest + 0.01 - lowest;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const double v = map[size_t(n)][size_t(p)];
            const double t = (v - lowest) / span;
            const plat::Color c = plat::rgb(double(plat::round_even(255 - t * 255)),
                                            double(plat::round_even(t * 205 + 50)), 25);
            // Rows step two text rows per load cell and columns seven per RPM cell, so load runs
            // down the screen and RPM across.
            print_at_cell(s.grid_row_origin + 7 + 2 * p, 7 * n + 24, plat::format_picture("##.##", v), c);
        }
    plat::font_select(14);
}

// A modal prompt that sounds the alert and waits for one key. Only Y with the spreadsheet present
// opens it; any other key just closes the prompt.
void ask_about_paste_error() {
    const UiState& s = g_ui;
    play_alert_sound();
    const plat::Overlay over(329, 472);
    // Each pixel row gets a blue level rising from 40 to 179 across the 140 rows of the inner box.
    for (int y = 331; y <= 470; ++y) plat::line(353, y, 837, y, plat::rgb(0, 0, y - 331 + 40));
    plat::box(351, 329, 839, 472, s.colour_highlight);
    plat::box(353, 331, 837, 470, s.colour_highlight);
    print_at_cell(27, 50, "   No valid AFR target map present on clipboard!", s.colour_white);
    print_at_cell(29, 50, "   Do you want to open User Target spreadsheet?", s.colour_white);
    print_at_cell(33, 50, "                     [Y]/[N]", s.colour_white);
    plat::present();
    plat::clear_keys();
    plat::wait_key();
    if (plat::inkey().upper() == plat::Key::ch('Y') && plat::file_exists(kSpreadsheet))
        plat::open_document(plat::resolve_case(kSpreadsheet));
}

void paste_target_map(TargetScreen& screen) {
    AutotuneState& a = g_autotune;
    const PastedTargetMap pasted = parse_pasted_target_map(plat::clipboard_get());
    // On a bad paste nothing in the shared state changes.
    if (pasted.error) {
        ask_about_paste_error();
        return;
    }
    // The override stops prepare_target_map from generating over the pasted map on the next pass
    // of the screen loop.
    a.target_map_override = true;
    a.target_afr_map = pasted.map;
    play_alert_sound();
    // Clears the label that draw_clipboard_badge shows.
    g_views.clipboard_label.clear();
    // The pasted map holds for this session even when it cannot be kept.
    const std::string path = plat::resolve_case(kOwnTargetMapPath);
    // The map is written to the own map file so that a later prepare_target_map without the
    // override can load it. An empty notice on success also clears an older one.
    screen.notice = plat::write_file_atomic(path, own_target_map_text(pasted.map))
                        ? ""
                        : "Pasted target map not saved - MyAFRtargetmap.bin could not be written";
}

void copy_target_map() {
    play_alert_sound();
    // The badge then marks the clipboard as holding the target map.
    g_views.clipboard_label = " Target ";
    plat::clipboard_set(target_map_clipboard_text(g_autotune.target_afr_map));
}

// Rewrites the data file's base fuel and injector correction maps so the correction holds the true
// target ratios. It then switches the injector view to air-fuel ratio, marks edits pending and
// sets maps_regenerated, which the export reads. The data file flags are set below.
void regenerate() {
    DataFileState& d = g_datafile;
    play_alert_sound();
    regenerate_true_afr_maps(g_autotune.target_afr_map, d.base_fuel_map, d.injector_correction_map);
    g_views.injector_map_unit = InjectorMapUnit::AirFuelRatio;
    g_ui.message_text = "AFR map has been regenerated with true target values!";
    g_views.map_edits_pending = true;
    g_autotune.maps_regenerated = true;
    d.special_function_on[3] = true;  // the O2 feedback switch
    d.map_recalced = false;
    d.o2_feedback_in_boost = false;
}

}  // namespace

// Runs before every draw, and with the override in force it returns at once, so a pasted or own
// map and the paste notice stay. Otherwise it clamps the screen's boost level to a usable one, so
// the drawn choice matches the map, and regenerates. Unless ignore_imported_target is set, it then
// tries the own map file. A used file sets the override, so the file is read again only while it
// goes unused, and its notice replaces the screen's.
void prepare_target_map(TargetScreen& screen) {
    AutotuneState& a = g_autotune;
    if (a.target_map_override) return;
    TargetMapSetup setup;
    setup.rpm_axis = g_datafile.rpm_axis;
    setup.pim_axis = g_datafile.pim_axis;
    setup.car = screen.car;
    screen.levels.boost_tune_level = usable_boost_tune_level(screen.levels.boost_tune_level, screen.car);
    setup.levels = screen.levels;
    a.target_afr_map = generate_target_afr_map(setup);
    if (screen.ignore_imported_target) return;
    const OwnTargetMap own = read_own_target_map(kOwnTargetMapPath);
    if (own.used) {
        a.target_afr_map = own.map;
        a.target_map_override = true;
    }
    screen.notice = own.notice;
}

// Paints the whole screen on each pass: frames, title, mode label, the setup line, key hints, zone
// panel and the grid.
void draw_target_map_screen(const TargetScreen& screen) {
    const UiState& s = g_ui;
    draw_title_bar(screen.title);
    // The panel, its lighter body, the black grid and its two heading strips,
    // each pixel filled once (the same picture as filling them one over the other).
    plat::box(15, 94, 1185, 145, s.colour_panel, true);
    plat::box(15, 707, 1185, 736, s.colour_panel, true);
    plat::box(15, 146, 1185, 160, s.colour_panel_light, true);
    plat::box(15, 692, 1185, 706, s.colour_panel_light, true);
    plat::box(15, 161, 67, 691, s.colour_panel_light, true);
    plat::box(1134, 161, 1185, 691, s.colour_panel_light, true);
    plat::box(15, 94, 1185, 736, s.colour_highlight);
    plat::box(155, 210, 1133, 691, s.colour_black, true);
    plat::box(155, 161, 1133, 209, s.colour_teal_dark, true);
    plat::box(68, 161, 154, 691, s.colour_teal_dark, true);
    plat::box(310, 10, 1185, 70, s.colour_panel, true);
    plat::box(310, 10, 1185, 70, s.colour_highlight);
    plat::box(1112, 12, 1183, 30, s.colour_blue, true);
    // The clipboard badge is shown only outside autotune, where Ctrl-C is available.
    if (!screen.autotune_mode) draw_clipboard_badge(g_views.clipboard_label, false);

    plat::font_select(16);
    plat::color(s.colour_white);
    plat::print_at(68, 110, "Target AFR Map");
    plat::font_select(14);
    if (screen.autotune_mode) {
        plat::print_at(1116, 14, "Autotune");
        draw_wide_progress_bar(0.25f);
    } else {
        print_at_cell(2, 141, "MAP Gen", s.colour_white);
    }
    draw_setup_line(screen);

    plat::font_select(14);
    plat::box(15, 38, 300, 70, s.colour_panel, true);
    plat::box(15, 38, 300, 60, s.colour_grey_80, true);
    plat::box(15, 10, 300, 70, s.colour_highlight);
    print_at_cell(4, 4, "Customized Target AFR Map", s.colour_white);
    draw_key_hints(screen);
    draw_zone_panel(screen);
    draw_grid();
    plat::color(s.colour_white);
}

// Takes the upper-cased key and returns true to leave the screen. D, C and B change the zone
// levels only for a generated map, and the next prepare_target_map applies them. G regenerates the
// data file maps and leaves with exit.regenerated set. Q in autotune mode ends autotune and drops
// the override, so the next visit generates again.
bool handle_target_map_key(plat::Key key, TargetScreen& screen, TargetScreenExit& exit) {
    using plat::Key;
    namespace chr = plat::chr;
    AutotuneState& a = g_autotune;
    TargetTuneLevels& o = screen.levels;
    const bool generated = !a.target_map_override;
    if (key == Key::ch('D') && generated) o.idle_tune_emissions = !o.idle_tune_emissions;
    if (key == Key::ch('C') && generated) o.cruise_tune_performance = !o.cruise_tune_performance;
    if (key == Key::ch('B') && generated) o.boost_tune_level = next_boost_tune_level(o.boost_tune_level, screen.car);
    if (key == Key::ch(chr::CtrlC) && !screen.autotune_mode) copy_target_map();
    if (key == Key::ch('G') && !screen.autotune_mode) {
        regenerate();
        exit.regenerated = true;
        return true;
    }
    // Ctrl-V works in both modes; after a successful paste the zone keys do nothing.
    if (key == Key::ch(chr::CtrlV)) paste_target_map(screen);
    if (key == Key::ch(chr::Enter)) return true;
    if (key == Key::ch('Q') && screen.autotune_mode) {
        a.autotune_active = false;
        a.target_map_override = false;
        return true;
    }
    return false;
}

TargetScreenExit show_target_afr_map(TargetScreen& screen) {
    // autotune_mode is taken once on entry, so it holds for the whole visit even after Q clears
    // autotune_active.
    screen.autotune_mode = g_autotune.autotune_active;
    TargetScreenExit exit;
    for (;;) {
        prepare_target_map(screen);
        draw_target_map_screen(screen);
        plat::present();
        // inkey is polled first; with no key waiting the loop blocks in wait_key and reads again.
        plat::Key key = plat::inkey();
        if (key.none()) {
            plat::wait_key();
            key = plat::inkey();
        }
        // Without a window no key may ever come: the screen is left as by
        // Enter, or by Q in autotune mode.
        if (key.none() && plat::screen_headless())
            key = plat::Key::ch(screen.autotune_mode ? 'Q' : plat::chr::Enter);
        // Upper-casing lets d, c, b, g and q act like their capitals.
        const bool leave = handle_target_map_key(key.upper(), screen, exit);
        plat::drop_key_repeats();
        plat::color(g_ui.colour_white);
        plat::font_select(14);
        if (leave) return exit;
    }
}
