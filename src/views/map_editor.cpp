/*
 * Edits the four map pages cell by cell from the keyboard and draws the map explorer beside the
 * grid. The explorer has a 20 x 20 mini map coloured by each cell's change from the loaded values,
 * a panel with the cursor cell's value and change, an autotune gauge and the key hints.
 * map_editor_keys moves the cursor, switches the editor and graph modes, then turns the key
 * through edit_key_of into an apply_map_edit call, which changes g_datafile's working maps and
 * sets map_edits_pending. draw_map_explorer calls its drawing steps in a fixed order, so later
 * steps draw over earlier ones.
 */
#include "views/map_editor.h"

#include <cmath>

#include "datafile/datafile_state.h"
#include "platform/canvas.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/ui_state.h"
#include "views/map_clipboard.h"
#include "views/map_ranges.h"
#include "views/map_views.h"
#include "views/views_state.h"

namespace {

// Within what the data file can hold.
bool advance_ok(double v) { return v >= kAdvanceLow && v <= kAdvanceHigh; }
// Negative bases fail too, which page 3 relies on to refuse a step whose new correction would be
// zero.
bool base_ok(double v) { return v >= 0 && v <= kBasePulseHigh; }

}  // namespace

// The shifted and unshifted forms of + and - give the same step. Every key not listed gives None.
EditKey edit_key_of(plat::Key key) {
    using plat::Key;
    if (key == Key::ch('+') || key == Key::ch('=')) return EditKey::Plus;
    if (key == Key::ch('-') || key == Key::ch('_')) return EditKey::Minus;
    if (key == Key::ext(plat::scan::AltEquals)) return EditKey::AltEquals;
    if (key == Key::ext(plat::scan::AltMinus)) return EditKey::AltMinus;
    if (key == Key::ext(plat::scan::Del)) return EditKey::Del;
    if (key == Key::ext(plat::scan::Ins)) return EditKey::Ins;
    return EditKey::None;
}

// Returns true only when a cell changed. A cell outside 0 to 19, or the None key, changes nothing.
bool apply_map_edit(int page, EditKey key, int n, int p, const MapAutotune& autotune) {
    if (n < 0 || n > 19 || p < 0 || p > 19 || key == EditKey::None) return false;
    DataFileState& d = g_datafile;
    // These references point into g_datafile's working maps, so every assignment below edits the
    // data directly.
    float& igl = d.igl_map(n, p);
    float& igt = d.igt_map(n, p);
    float& b = d.base_fuel_map(n, p);
    float& c = d.injector_correction_map(n, p);

    // Del returns a cell to its loaded values: both ignition maps on page 1, only IGT on page 2,
    // and both fuel maps on pages 3 and 4. It does not set map_edits_pending.
    if (key == EditKey::Del) {
        if (page == 1) {
            igl = d.igl_map_loaded(n, p);
            igt = d.igt_map_loaded(n, p);
        } else if (page == 2) {
            igt = d.igt_map_loaded(n, p);
        } else if (page == 3 || page == 4) {
            b = d.base_fuel_map_loaded(n, p);
            c = d.injector_correction_map_loaded(n, p);
        } else {
            return false;
        }
        return true;
    }
    // Ins takes the autotuned base value for the cell, indexed [n][p], with the loaded correction.
    // It only works on page 4 while autotune is active, and tuned_base_map must then be set.
    if (key == EditKey::Ins) {
        if (page != 4 || !autotune.active) return false;
        b = (*autotune.tuned_base_map)[size_t(n)][size_t(p)];
        c = d.injector_correction_map_loaded(n, p);
        return true;
    }

    const bool plus = key == EditKey::Plus, minus = key == EditKey::Minus;
    const bool alt_eq = key == EditKey::AltEquals, alt_minus = key == EditKey::AltMinus;
    bool changed = false;
    switch (page) {
        case 1: {
            // Both ignition maps move together so that the split stays.
            double step = 0;
            // The limits are tested on igl, but the data range is checked on igt + step. With igl
            // at 59, Alt-= is refused because 59 is not below 55, while + raises igl to 60 if igt
            // + 1 stays in range.
            if (plus && igl < 60) step = 1;
            else if (minus && igl > -20) step = -1;
            else if (alt_eq && igl < 55) step = 5;
            else if (alt_minus && igl > -15) step = -5;
            if (step != 0 && advance_ok(double(igt) + step)) {
                igl = float(double(igl) + step);
                igt = float(double(igt) + step);
                changed = true;
            }
            break;
        }
        case 2: {
            double step = 0;
            // The split is igl - igt, so + lowers IGT to widen it: igl 20 and igt 15 give a split
            // of 5, and + makes igt 14 and the split 6.
            if (g_views.igt_split_view) {  // keys act on the split: IGT the other way
                if (plus && igt > -20) step = -1;
                else if (minus && igt < 60) step = 1;
                else if (alt_eq && igt > -15) step = -5;
                else if (alt_minus && igt < 55) step = 5;
            } else {
                if (plus && igt < 60) step = 1;
                else if (minus && igt > -20) step = -1;
                else if (alt_eq && igt < 55) step = 5;
                else if (alt_minus && igt > -15) step = -5;
            }
            if (step != 0 && advance_ok(double(igt) + step)) {
                igt = float(double(igt) + step);
                changed = true;
            }
            break;
        }
        case 3: {
            // The correction moves; the base follows so that base x correction stays.
            double step = 0;
            // Bounds are single-precision constants, as the maps hold singles.
            if (minus && c < 1.496f) step = 1.0 / 256;
            else if (plus && c > 0.5f) step = -1.0 / 256;
            else if (alt_minus && c < 1.4569375f) step = 10.0 / 256;
            else if (alt_eq && c > 0.5390625f) step = -10.0 / 256;
            if (step != 0) {
                const double nc = double(c) + step;
                // A new correction of zero gives -1, which base_ok refuses.
                const double nb = nc != 0 ? double(c) * b / nc : -1;
                if (base_ok(nb)) {
                    b = float(nb);
                    c = float(nc);
                    changed = true;
                }
            }
            break;
        }
        case 4: {
            // Limited by the effective pulse, stepped on the base pulse.
            const double e = double(c) * b;
            double step = 0;
            // Bounds are single-precision constants, as the maps hold singles.
            if (plus && e < 50) step = 0.02f;
            else if (minus && e > 0.1f) step = -0.02f;
            else if (alt_eq && e < 49.8f) step = 0.2f;
            else if (alt_minus && e > 0.3f) step = -0.2f;
            if (step != 0 && base_ok(double(b) + step)) {
                b = float(double(b) + step);
                changed = true;
            }
            break;
        }
        default: break;
    }
    // Only step edits reach this line; Del and Ins have already returned.
    if (changed) g_views.map_edits_pending = true;
    return changed;
}

// Navigation keys are used up by clearing key, so later handlers do not see them. Edit keys stay
// in key after they are applied or refused.
void map_editor_keys(plat::Key& key, const MapPass& pass) {
    using plat::Key;
    namespace scan = plat::scan;
    ViewsState& v = g_views;
    if (!v.map_editor_on || pass.config_editing || pass.scan_running || pass.tweak_view)
        return;
    const int page = pass.current_page;
    if (page < 1 || page > 4) return;
    const bool autotune_off = !pass.autotune.active;
    // Page 4 draws load row 0 at the bottom: the arrows that step the load row swap there.
    const Key next_row = Key::ext(page == 4 ? scan::Up : scan::Down);
    const Key previous_row = Key::ext(page == 4 ? scan::Down : scan::Up);

    // Cursor moves stop at 0 and 19; they never wrap.
    if (key == Key::ext(scan::Right)) {
        key = {};
        if (v.map_cursor_n < 19) ++v.map_cursor_n;
    } else if (key == next_row) {
        key = {};
        if (v.map_cursor_p < 19) ++v.map_cursor_p;
    } else if (key == Key::ext(scan::Left)) {
        key = {};
        if (v.map_cursor_n > 0) --v.map_cursor_n;
    } else if (key == previous_row) {
        key = {};
        if (v.map_cursor_p > 0) --v.map_cursor_p;
    } else if (key == Key::ext(scan::AltE) && autotune_off) {
        key = {};
        v.map_editor_on = false;
    } else if (key == Key::ch(' ') && autotune_off) {
        key = {};
        // Space only switches between the 2D and 3D graphs. In table view it is used up without
        // any change.
        if (v.map_view_mode == ViewGraph2D) v.map_view_mode = ViewGraph3D;
        else if (v.map_view_mode == ViewGraph3D) v.map_view_mode = ViewGraph2D;
    }

    const EditKey e = edit_key_of(key);
    if (e == EditKey::None) return;
    const bool step_key = e != EditKey::Del && e != EditKey::Ins;
    // After a finished scan the maps cannot be edited: step keys show kMapEditRefused, and Del and
    // Ins are dropped without a message.
    if (pass.scan_finished) {
        if (step_key) g_ui.message_text = kMapEditRefused;
        return;
    }
    // While an autotune is active but not yet tuned, no edit applies, Del and Ins included.
    if (pass.autotune.active && !pass.autotune.tuned) return;
    apply_map_edit(page, e, v.map_cursor_n, v.map_cursor_p, pass.autotune);
}

// --- Explorer ---------------------------------------------------------------

float explorer_value(int page, int n, int p, bool loaded) {
    // Page 2 gives the split and page 3 the AFR. Page 4 gives base x correction, or the wheel
    // power held at 999 in the power mode.
    const DataFileState& d = g_datafile;
    switch (page) {
        case 1: return loaded ? d.igl_map_loaded(n, p) : d.igl_map(n, p);
        case 2: return loaded ? split_loaded_value(n, p) : split_value(n, p);
        case 3: return loaded ? afr_loaded_value(n, p) : afr_value(n, p);
        case 4: {
            const float b = loaded ? d.base_fuel_map_loaded(n, p) : d.base_fuel_map(n, p);
            const float c = loaded ? d.injector_correction_map_loaded(n, p) : d.injector_correction_map(n, p);
            if (g_views.fuel_table_mode != FuelTableMode::WheelPower) return b * c;
            const float w = cell_wheel_power(n, b, c);
            return w > 999 ? 999.0f : w;
        }
        default: return 0;
    }
}

// The leading spaces line each heading up in the panel where it is printed at x 992.
std::string explorer_heading(int page) {
    switch (page) {
        case 1: return "IGL Advance";
        case 2: return " IGT Split";
        case 3: return "    AFR";
        case 4: return g_views.fuel_table_mode == FuelTableMode::WheelPower ? "  Wheel HP" : " Base x Inj";
        default: return "";
    }
}

// The sign is printed separately and the picture only gets the magnitude, so negative and positive
// values keep the same digit layout.
std::string panel_value_text(int page, float value) {
    const double v = value;
    switch (page) {
        case 1:
        case 2: {
            const double a = std::fabs(v);
            return std::string(v < 0 ? " -" : " +") + plat::format_picture(a < 10 ? "0#" : "##", a);
        }
        case 3: return plat::format_picture("##.##", v);
        case 4: return plat::format_picture(g_views.fuel_table_mode == FuelTableMode::WheelPower ? "###.##" : "##.###", v);
        default: return "";
    }
}

// The picture grows with the size of the change. The page 4 pulse mode shows a percentage of the
// loaded value instead: 2.2 against a loaded 2.0 gives r = 0.1, printed as +10 %.
std::string panel_change_text(int page, float value, float loaded) {
    const double d = double(value) - loaded;
    const std::string sign = d < 0 ? "-" : "+";
    const double a = std::fabs(d);
    switch (page) {
        case 1:
        case 2: return sign + plat::format_picture(a < 10 ? "0#" : "##", a);
        case 3: return sign + plat::format_picture(a < 10 ? "#.##" : "##.##", a);
        case 4:
            if (g_views.fuel_table_mode == FuelTableMode::WheelPower)
                return sign + plat::format_picture(a < 100 ? "##.##" : a < 1000 ? "###.##" : "####.#", a);
            else {
                // A loaded value of 0 shows this fixed text instead of dividing by zero.
                if (loaded == 0) return "> +100%";
                const double r = double(value) / loaded - 1;
                const double pc = 100 * std::fabs(r);
                return std::string(r < 0 ? "-" : "+") +
                       plat::format_picture(pc < 100 ? "##.##" : pc < 1000 ? "###.#" : "####", pc) + "%";
            }
        default: return "";
    }
}

namespace {

// A turtle string drawn from a pixel, without plotting the start point.
void turtle_from(double x, double y, const char* commands, plat::Color c) {
    plat::canvas().cursor_x = x;
    plat::canvas().cursor_y = y;
    plat::draw(commands, c);
}

// Cells are 13 pixels wide and 6 tall from (899, 532); the edge after cell 19 is at x 899 + 260 =
// 1159 and y 532 + 120 = 652, where the last grid lines are drawn.
double cell_x(int n) { return 899 + 13 * n; }
double cell_y(int r) { return 532 + 6 * r; }

// Protected rectangles of an autotune zone as (left N, top P, right N, bottom P).
struct ZoneBox { int left, top, right, bottom; };

// Returns how many boxes it wrote: 0 for FullMap, 1 for IdleProtect and Boost, 2 for Cruise and
// Idle. top is the higher P because page 4 draws P 0 at the bottom.
int zone_boxes(AutotuneZone zone, ZoneBox out[3]) {
    int k = 0;
    if (zone == AutotuneZone::IdleProtect || zone == AutotuneZone::Cruise) out[k++] = {0, 5, 5, 0};
    if (zone == AutotuneZone::Boost) out[k++] = {0, 8, 19, 0};
    if (zone == AutotuneZone::Cruise) out[k++] = {0, 19, 19, 9};
    if (zone == AutotuneZone::Idle) {
        out[k++] = {0, 19, 19, 6};
        out[k++] = {6, 5, 19, 0};
    }
    return k;
}

void draw_mini_map(const MapPass& pass) {
    const UiState& s = g_ui;
    ViewsState& v = g_views;
    const int page = pass.current_page;
    const bool page4 = page == 4;
    const MapAutotune& a = pass.autotune;
    const bool autotuned = page4 && a.tuned;
    plat::box(880, 527, 1178, 657, s.colour_charcoal, true);

    ZoneBox boxes[3];
    // Zone boxes are only drawn on page 4 once a tune is ready.
    const int nboxes = autotuned ? zone_boxes(a.zone, boxes) : 0;
    for (int k = 0; k < nboxes; ++k) {
        const ZoneBox& z = boxes[k];
        // cell_y(19 - z.top) puts the higher P on the upper row: zone {0, 5, 5, 0} covers N 0 to 5
        // and P 0 to 5, drawn on rows 14 to 19.
        plat::box(cell_x(z.left) + 1, cell_y(19 - z.top) + 1, cell_x(z.right) + 12,
                  cell_y(19 - z.bottom) + 6, s.colour_grey_50, true);
    }
    // 21 lines each way bound the 20 x 20 cells.
    for (int i = 0; i <= 20; ++i) {
        plat::line(899, 532 + 6 * i, 1159, 532 + 6 * i, s.colour_blue);
        plat::line(899 + 13 * i, 532, 899 + 13 * i, 652, s.colour_blue);
    }
    // The highlighted corner mark sits at the top left (y 529) or the bottom left (y 655), on the
    // side where P 0 is drawn.
    const bool row0_top = !page4;
    turtle_from(912, 529, "L16D9R1U8R15", row0_top ? s.colour_highlight : s.colour_blue);
    turtle_from(912, 655, "L16U9R1D8R15", row0_top ? s.colour_blue : s.colour_highlight);
    turtle_from(1146, 529, "R16d9L1U8L15", s.colour_blue);
    turtle_from(1146, 655, "R16U9L1D8L15", s.colour_blue);

    const DataFileState& d = g_datafile;
    const bool autotune_mode = page4 && a.active;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            // Page 4 turns the rows upside down, like its grid.
            const int r = page4 ? 19 - p : p;
            const double fx = cell_x(n) + 1, fy = cell_y(r) + 1;
            float cell_change = 0;
            if (page == 1 || page == 2) {
                cell_change = explorer_value(page, n, p, false) - explorer_value(page, n, p, true);
                // paint flood-fills the cell up to the blue grid lines: green when the value is
                // below the loaded one, red when above.
                if (cell_change < 0) plat::paint(fx, fy, s.colour_green_190, s.colour_blue);
                else if (cell_change > 0) plat::paint(fx, fy, s.colour_fault_red, s.colour_blue);
            } else if (page == 3) {
                // Page 3 compares the correction itself, with the colours the other way round: a
                // higher correction paints green.
                cell_change = d.injector_correction_map(n, p) - d.injector_correction_map_loaded(n, p);
                if (cell_change > 0) plat::paint(fx, fy, s.colour_green_190, s.colour_blue);
                else if (cell_change < 0) plat::paint(fx, fy, s.colour_fault_red, s.colour_blue);
            } else if (page4) {
                // Page 4 compares the base x correction products of the working and loaded maps.
                const double loaded = double(d.base_fuel_map_loaded(n, p)) * d.injector_correction_map_loaded(n, p);
                cell_change = float(double(d.base_fuel_map(n, p)) * d.injector_correction_map(n, p) - loaded);
                // The cells the last autotune run changed carry a small mark.
                plat::Color mark = s.colour_white;
                if (autotune_mode) {
                    // During autotune the change is relative to the loaded product, and a loaded
                    // value of 0 counts as no change. Only changes beyond 1 % either way paint, in
                    // a tint from change_tint.
                    const float change_ratio = loaded > 0 ? float(cell_change / loaded) : 0.0f;
                    const int g = change_tint(change_ratio);
                    if (change_ratio < -0.01f) plat::paint(fx, fy, plat::rgb(0, g, 0), s.colour_blue);
                    else if (change_ratio > 0.01f) plat::paint(fx, fy, plat::rgb(g, 0, 0), s.colour_blue);
                } else if (cell_change < -0.01f) {
                    plat::paint(fx, fy, s.colour_green_190, s.colour_blue);
                    mark = s.colour_black;
                } else if (cell_change > 0.01f) {
                    plat::paint(fx, fy, s.colour_fault_red, s.colour_blue);
                }
                // cell_marks is read on every page 4 draw, so it must be set even outside
                // autotune.
                if ((*a.cell_marks)[size_t(n)][size_t(p)] > 0)
                    plat::box(fx + 5, fy + 2, fx + 6, fy + 3, mark, true);
            }
        }
    // Zone outlines come after the cell fills so the fills never cover them; the cursor outline is
    // drawn last of all.
    for (int k = 0; k < nboxes; ++k) {
        const ZoneBox& z = boxes[k];
        plat::box(cell_x(z.left), cell_y(19 - z.top), cell_x(z.right) + 13, cell_y(19 - z.bottom) + 6,
                  s.colour_lime, false, kZoneLine);
    }
    const int r = page4 ? 19 - v.map_cursor_p : v.map_cursor_p;
    plat::box(cell_x(v.map_cursor_n) + 1, cell_y(r) + 1, cell_x(v.map_cursor_n) + 12, cell_y(r) + 6,
              s.colour_white);
}

// The quantity at the cursor cell, working and loaded.
struct CursorValues {
    float value = 0, loaded = 0;
};

// The cursor cell's panel; returns the values it shows.
CursorValues draw_cell_panel(const MapPass& pass) {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const int page = pass.current_page;
    plat::box(876, 663, 1182, 704, s.colour_slate_dark, true);
    plat::box(984, 663, 1182, 704, s.colour_slate, true);
    plat::box(1089, 663, 1182, 704, s.colour_slate_dark, true);
    // The extra light box below the panel is only drawn on page 4 outside a finished scan and
    // outside autotune.
    if (page == 4 && !pass.scan_finished && !pass.autotune.active)
        plat::box(984, 704, 1088, 735, s.colour_panel_light, true);
    plat::box(876, 663, 1182, 704, s.colour_sky);
    plat::line(876, 680, 1182, 680, s.colour_sky);
    plat::color(s.colour_text);
    plat::print_at(880, 665, " RPM    PIM                  Change");
    plat::print_at(992, 665, explorer_heading(page));

    const int n = v.map_cursor_n, p = v.map_cursor_p;
    // The values are read once and returned, so the gauge uses the same numbers the panel printed.
    const CursorValues cursor{explorer_value(page, n, p, false), explorer_value(page, n, p, true)};
    plat::font_select(18);
    const double row = s.grid_row_origin + 27;
    plat::locate(row, s.grid_column_origin + 77);
    // N and P are shown counting from 1: cursor n 0 prints as N with the value 1.
    plat::print("N:" + two_digits(n + 1));
    plat::locate(row, s.grid_column_origin + 82);
    plat::print("P:" + two_digits(p + 1));
    // Page 4 moves the value and change one column left.
    const int shift = page == 4 ? -1 : 0;
    plat::locate(row, s.grid_column_origin + 89 + shift);
    plat::print(panel_value_text(page, cursor.value));
    plat::locate(row, s.grid_column_origin + 98 + shift);
    plat::print(panel_change_text(page, cursor.value, cursor.loaded));
    plat::font_select(14);
    return cursor;
}

// The gauge of the cursor cell's change after an autotune.
void draw_autotune_gauge(const CursorValues& cursor, const MapAutotune& autotune) {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    // 41 ticks 3 pixels apart from y 532 to 652. Index 20, at y 592, is the zero line drawn at the
    // end.
    for (int j = 0; j <= 40; ++j) plat::line(1164, 532 + 3 * j, 1174, 532 + 3 * j, s.colour_key_box);
    const int n = v.map_cursor_n, p = v.map_cursor_p;
    const float mark = (*autotune.cell_marks)[size_t(n)][size_t(p)];
    const double limit = autotune.limit;
    const double loaded = cursor.loaded;
    // The marker is scaled so that the autotune limit equals 20 ticks. With mark x correction /
    // loaded at 1.05 and a limit of 10, the step is 5 x 20 / 10 = 10, so the marker is at y 532 +
    // 3 x 10 = 562.
    if (mark > 0) {
        // A loaded value of 0 shows full deflection.
        double step = 20;
        if (loaded != 0 && limit != 0)
            step = double(plat::round_even((double(mark) * g_datafile.injector_correction_map(n, p) / loaded - 1) *
                                           100 * 20 / limit));
        if (step > 20) step = 20;
        if (step < -20) step = -20;
        plat::pset(1164, 532 + 3 * (20 - step), s.colour_white);
        plat::pset(1174, 532 + 3 * (20 - step), s.colour_white);
    }
    // A loaded value of 0, or a change beyond the limit, gives the full 20 ticks.
    double pct = loaded != 0 ? std::fabs(double(cursor.value) / loaded - 1) * 100 : 1e9;
    // round_even rounds halves to even: pct 1.25 with a limit of 10 gives 2.5 and then 2 ticks.
    double step = (limit > 0 && pct <= limit) ? double(plat::round_even(pct * 20 / limit)) : 20;
    if (step > 20) step = 20;
    // An increase draws red bars up from the zero line and a decrease draws green bars down. An
    // unchanged cell draws no bar.
    if (cursor.value > loaded)
        for (int j = 20 - int(step); j <= 20; ++j) plat::line(1166, 532 + 3 * j, 1172, 532 + 3 * j, s.colour_red);
    else if (cursor.value < loaded)
        for (int j = 20; j <= 20 + int(step); ++j)
            plat::line(1166, 532 + 3 * j, 1172, 532 + 3 * j, s.colour_key_green);
    plat::line(1166, 592, 1172, 592, s.colour_text);
}

void draw_explorer_keys(const MapPass& pass) {
    const UiState& s = g_ui;
    const int row = s.grid_row_origin + 40;
    const MapAutotune& a = pass.autotune;
    const bool page4_tuning = pass.current_page == 4 && a.active;
    // The Alt-E hint only shows while no autotune is active.
    if (!a.active) {
        plat::locate(row, s.grid_column_origin + 121);
        print_key_hint("Alt-E", "] Back");
    }
    // Everything after this line is only drawn on page 4 during autotune, and not after a finished
    // scan.
    if (!page4_tuning || pass.scan_finished) return;
    if (!a.tuned) {
        plat::locate(row, s.grid_column_origin + 107);
        print_key_hint("Home", "] AI ");
        plat::color(a.smoothing ? s.colour_green : s.colour_grey_80);
        plat::print(std::string(1, kLamp));
        plat::locate(row, s.grid_column_origin + 121);
        print_key_hint("A", "]uto-tune");
        plat::font_select(10);
        plat::color(s.colour_grey_150);
        std::string limit = "[   /   ] Autotune limit: ";
        if (a.limit_auto) {
            limit += "Auto";
        } else {
            // The leading space number_text leaves for the sign is removed before the ± glyph is
            // added.
            std::string t = plat::number_text(std::floor(a.limit));
            if (!t.empty() && t[0] == ' ') t.erase(0, 1);
            limit += std::string(1, kGlyphPlusMinus) + t + "%";
        }
        plat::print_at(940, 511, limit);
        plat::color(s.colour_highlight);
        // Printed again at the same spot, so the key names inside the brackets take the highlight
        // colour.
        plat::print_at(940, 511, " PgU PgD");
        plat::box(1092, 509, 1122, 521, s.colour_key_green);
        plat::font_select(14);
        draw_datalog_status();
    } else {
        plat::locate(row, s.grid_column_origin + 108);
        print_key_hint("X", "] Export");
        plat::locate(row, s.grid_column_origin + 135);
        print_key_hint(std::string(1, kGlyphPlusMinus), "] Edit");
        plat::locate(row, s.grid_column_origin + 121);
        plat::color(s.colour_lime);
        plat::print("Tune Ready!");
        plat::font_select(10);
        plat::color(s.colour_text);
        switch (a.zone) {
            case AutotuneZone::FullMap: plat::print_at(960, 511, "Autotune mode: Full map"); break;
            case AutotuneZone::IdleProtect: plat::print_at(950, 511, "Autotune mode: Idle protect"); break;
            case AutotuneZone::Boost: plat::print_at(955, 511, "Autotune mode: Boost zone"); break;
            case AutotuneZone::Cruise: plat::print_at(955, 511, "Autotune mode: Cruise zone"); break;
            case AutotuneZone::Idle: plat::print_at(955, 511, "Autotune mode: Idle zone"); break;
        }
        plat::font_select(14);
    }
    plat::color(s.colour_white);
}

}  // namespace

void draw_map_explorer(const MapPass& pass) {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const int page = pass.current_page;
    if (page < 1 || page > 4) return;
    plat::box(874, 472, 1184, 522, s.colour_panel, true);
    plat::box(874, 705, 1184, 735, s.colour_panel, true);
    plat::line(873, 471, 1185, 471, s.colour_highlight);
    plat::color(s.colour_text);
    plat::font_select(22);
    // The title digit is the view mode's value plus one.
    const std::string digit = std::to_string(int(v.map_view_mode) + 1);
    if (pass.scan_finished)
        plat::print_at(945, 487, digit + "D Map Explorer");
    else if (page == 4 && pass.autotune.active)
        plat::print_at(945, 485, "  Auto-tune");
    else
        plat::print_at(945, 487, digit + "D Map Editor");
    if (!pass.scan_finished) {
        plat::circle(1150, 496, 18, s.colour_text);
        plat::paint(1150, 496, s.colour_panel_light, s.colour_text);
        plat::color(s.colour_text);
        // Each sign is printed at four one-pixel offsets in the text colour. The centre copy is
        // then printed over them in the panel colour, or in red and green while no autotune is
        // active or ready.
        for (auto [x, y] : {std::pair{1143, 480}, {1144, 481}, {1144, 479}, {1145, 480}}) plat::print_at(x, y, "+");
        for (auto [x, y] : {std::pair{1143, 496}, {1144, 495}, {1144, 497}, {1145, 496}}) plat::print_at(x, y, "-");
        const bool live = !pass.autotune.active && !pass.autotune.tuned;
        plat::color(s.colour_panel);
        plat::print_at(1144, 480, "+");
        plat::print_at(1144, 496, "-");
        if (live) {
            plat::color(s.colour_fault_red);
            plat::print_at(1144, 480, "+");
            plat::color(s.colour_key_green);
            plat::print_at(1144, 496, "-");
        }
    }
    plat::font_select(14);
    plat::color(s.colour_highlight);
    plat::print_at(888, 490, std::string(1, kGlyphRight) + "   " + std::string(1, kGlyphLeft));
    plat::print_at(904, 476, std::string(1, kGlyphUp));
    plat::print_at(904, 504, std::string(1, kGlyphDown));

    // The gauge needs the cursor values the cell panel returns, so the panel is drawn before it.
    draw_mini_map(pass);
    const CursorValues cursor = draw_cell_panel(pass);
    if (page == 4 && pass.autotune.tuned) draw_autotune_gauge(cursor, pass.autotune);
    draw_explorer_keys(pass);
    plat::color(s.colour_white);
}

void draw_map_key_panel(const MapPass& pass) {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const int page = pass.current_page;
    const MapAutotune& a = pass.autotune;
    const bool tuning = a.active;
    const bool autotuned = a.tuned;
    plat::box(15, 94, 858, 143, s.colour_panel, true);  // the head band; the body below it
    plat::box(15, 144, 858, 736, s.colour_charcoal, true);
    plat::box(15, 94, 858, 736, s.colour_highlight);

    // The Del hint needs the editor on and edits pending. It is not shown on page 2, or while an
    // autotune is active but not yet tuned.
    if (v.map_editor_on && v.map_edits_pending && page != 2 && !(tuning && !autotuned)) {
        plat::locate(s.grid_top_row, s.grid_column_origin + 35);
        print_key_hint("Del", "] Reset cell");
    }
    if (page == 4 && v.map_editor_on && v.map_edits_pending && autotuned) {
        plat::locate(s.grid_top_row, s.grid_column_origin + 15);
        print_key_hint("Ins", "] Retune cell");
        const int count = a.tuned_cell_count;
        plat::color(s.colour_white, s.colour_navy_mid);
        plat::print_fill(true);
        plat::locate(9, 58);
        // A count of 1, or of 0, uses the singular text.
        plat::print(plat::format_picture("###", count) + (count > 1 ? " autotuned cells " : " autotuned cell"));
        plat::print_fill(false);
        plat::color(s.colour_white);
        plat::locate(9, 83);
        plat::print("Map Editor ");
        plat::color(s.colour_green);
        plat::print(std::string(1, kLamp));
        plat::color(s.colour_white);
        plat::locate(9, 100);
        plat::print("AI ");
        plat::color(a.smoothing ? s.colour_green : s.colour_grey_80);
        plat::print(std::string(1, kLamp));
    }
    if (!tuning) {
        plat::locate(s.grid_top_row, s.grid_column_origin + 54);
        print_key_hint("Alt-E", v.map_editor_on && !pass.scan_finished ? "] Map Editor " : "] Map Explorer ");
        plat::color(v.map_editor_on ? s.colour_green : s.colour_grey_80);
        plat::print(std::string(1, kLamp));
    }
    if (v.map_editor_on && !pass.tweak_view && !pass.scan_finished) {
        // Page 4 during autotune has no protected word, so no box is drawn.
        const char* word = page == 1 ? "  Protected Split"
                         : page == 2 ? "   Protected IGL"
                         : page == 3 ? "Protected BasexInj"
                         : (page == 4 && !tuning) ? "   Protected AFR" : nullptr;
        if (word) {
            plat::box(673, 710, 830, 730, s.colour_green);
            plat::color(s.colour_text);
            plat::locate(s.grid_row_origin + 40, s.grid_column_origin + 82);
            plat::print(word);
        }
    }
    if (page == 4 && tuning && v.map_view_mode == ViewGraph2D) {
        plat::font_select(12);
        if (!autotuned) {
            plat::color(s.colour_text);
            plat::print_at(69, 715,
                           "Select tuning zone: [ ] Normal  [     ] All zones  [     ] Boost only  [     ] "
                           "Cruise only  [     ] Idle only");
            plat::color(s.colour_highlight);
            // The space counts place each key name inside its bracket: "Select tuning zone: " is
            // 20 characters, so "[" is at index 20 and "A" lands at 21. After A, 11 spaces put
            // Alt-A at 33, just inside the next "[".
            plat::print_at(69, 715, std::string(21, ' ') + "A" + std::string(11, ' ') + "Alt-A" +
                                        std::string(14, ' ') + "Alt-B" + std::string(15, ' ') + "Alt-C" +
                                        std::string(16, ' ') + "Alt-D");
        } else if (!a.target_map_override) {
            const AutotuneZone zone = a.zone;
            using enum AutotuneZone;
            plat::color(s.colour_text);
            plat::print_at(71, 715, "Idling zone tuned for:");
            plat::print_at(332, 715, "Cruise zone tuned for:");
            plat::print_at(593, 715, "Boost zone tuned for:");
            plat::color(s.colour_highlight);
            // The idle result is only shown for FullMap and Idle zones; IdleProtect shows N/A.
            plat::print_at(232, 715, (zone == FullMap || zone == Idle)
                                         ? (a.idle_tune_emissions ? "Emissions" : "Performance")
                                         : "N/A");
            plat::print_at(493, 715, (zone == Boost || zone == Idle)
                                         ? "N/A"
                                         : (a.cruise_tune_performance ? "Performance" : "Economy"));
            const char* boost[3] = {"Conservative", "Moderate", "Aggressive"};
            // A boost level outside 0 to 2 shows as Conservative.
            const int bl = a.boost_tune_level >= 0 && a.boost_tune_level <= 2 ? a.boost_tune_level : 0;
            plat::print_at(747, 715, (zone == Cruise || zone == Idle) ? "N/A" : boost[bl]);
        } else {
            plat::color(s.colour_text);
            plat::print_at(310, 715, "Map tuned to an imported user defined AFR target map.");
        }
        plat::font_select(14);
    }
    // The Space hint names the views Space can switch to: the graphs in the editor, and the table
    // or graph otherwise.
    if (!tuning) {
        plat::locate(s.grid_top_row, s.grid_column_origin + 78);
        if (v.map_editor_on) {
            print_key_hint("Space", "] Graph ");
            plat::print("/ 3D Graph");
        } else {
            print_key_hint("Space", "] Table/ Graph");
            plat::print("/ 3D");
        }
    }
    plat::color(s.colour_white);
}
