/*
 * Builds a text copy of the current map page, 20 lines of 20 tab-separated cells, and puts it on
 * the desktop clipboard together with a label for the page. The label and each cell's value depend
 * on the same g_views settings that decide what the page shows, so the copy matches what is on
 * screen. map_clipboard_copy walks the grid through map_clipboard_cell, which reads g_datafile.
 * copy_map_to_clipboard then stores the label, sets the message and beeps. The help line of a
 * finding and the datalog status box are also drawn here.
 */
#include "views/map_clipboard.h"

#include <cmath>

#include "datafile/datafile_state.h"
#include "platform/clipboard.h"
#include "platform/numbers.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "ui/ui_state.h"
#include "views/map_ranges.h"
#include "views/views_state.h"

namespace {

std::string first(const std::string& s, size_t n) { return s.substr(0, n); }

std::string label_of(int page) {
    const ViewsState& v = g_views;
    switch (page) {
        case 1: return " IGL Map";
        case 2: return v.igt_split_view ? "  Split" : " IGT Map";
        case 3:
            // On page 3 only the table view shows the correction or lambda units; any graph view
            // is labelled as AFR, matching the values map_clipboard_cell copies.
            if (v.injector_map_unit == InjectorMapUnit::Correction && v.map_view_mode == ViewTable) return " Inj Map";
            if (v.injector_map_unit == InjectorMapUnit::Lambda && v.map_view_mode == ViewTable) return " Lambda";
            return " AFR Map";
        case 4:
            if (v.fuel_table_mode == FuelTableMode::BasePulse && v.map_view_mode == ViewTable) return " Basemap";
            if (v.fuel_table_mode != FuelTableMode::WheelPower) return " Base*Inj";
            return "  Power";
        default: return "";
    }
}

// Quotient for the copy; a factor of 0 (never in a file) copies 0, not infinity.
double ratio(double a, double b) { return b != 0 ? a / b : 0; }

}  // namespace

// cell_power and cell_duty in g_views are left holding this cell's values after the call.
float copied_cell_power(int n, int p) {
    ViewsState& v = g_views;
    const float b = g_datafile.base_fuel_map(n, p), c = g_datafile.injector_correction_map(n, p);
    v.cell_power = cell_wheel_power(n, b, c);
    v.cell_duty = cell_injector_duty(n, b, c);
    // Above 100 % duty the power is scaled down in proportion: 800 at 125 % duty gives 800 * 100 /
    // 125 = 640.
    if (v.cell_duty > 100) v.cell_power = v.cell_power * 100 / v.cell_duty;
    if (v.cell_power > 1000) v.cell_power = 1000;
    return v.cell_power;
}

std::string map_clipboard_cell(int page, int n, int p) {
    const ViewsState& v = g_views;
    const DataFileState& d = g_datafile;
    const double c = d.injector_correction_map(n, p);
    switch (page) {
        case 1: return plat::number_text(std::floor(double(d.igl_map(n, p))));
        case 2:
            return plat::number_text(std::floor(v.igt_split_view
                                                    ? double(d.igl_map(n, p)) - d.igt_map(n, p)
                                                    : double(d.igt_map(n, p))));
        case 3:
            // Correction values are cut to their first 6 characters; the fuel pulse values below
            // are cut to 7.
            if (v.injector_map_unit == InjectorMapUnit::Correction && v.map_view_mode == ViewTable) return first(plat::number_text(c), 6);
            if (v.injector_map_unit == InjectorMapUnit::Lambda && v.map_view_mode == ViewTable)
                return first(plat::number_text(float(ratio(1, c))), 6);
            // The AFR is 14.7 divided by the correction: a correction of 1.05 gives 14.0, and a
            // correction of 0 gives 0.
            return first(plat::number_text(float(ratio(14.7, c))), 6);
        case 4:
            if (v.fuel_table_mode == FuelTableMode::BasePulse && v.map_view_mode == ViewTable)
                return first(plat::number_text(d.base_fuel_map(n, p)), 7);
            if (v.fuel_table_mode != FuelTableMode::WheelPower)
                return first(plat::number_text(d.base_fuel_map(n, p) * d.injector_correction_map(n, p)), 7);
            return first(plat::number_text(copied_cell_power(n, p)), 6);
        default: return "";
    }
}

MapCopy map_clipboard_copy(int page) {
    MapCopy out;
    if (page < 1 || page > 4) return out;
    out.label = label_of(page);
    // The text is built in g_views.clipboard_text and cleared again once it has been copied into
    // the result, so that buffer is left empty.
    std::string& t = g_views.clipboard_text;
    t.clear();
    // Each output line is one p row with the 20 n values across it, so a pasted table runs p down
    // and n across.
    for (int p = 0; p < 20; ++p) {
        for (int n = 0; n < 20; ++n) {
            t += map_clipboard_cell(page, n, p);
            if (n != 19) t += '\t';
        }
        t += "\r\n";
    }
    out.text = t;
    t.clear();
    return out;
}

// Pages outside 1 to 4 change neither the label nor the clipboard nor the message.
void copy_map_to_clipboard(int current_page) {
    if (current_page < 1 || current_page > 4) return;
    const MapCopy copy = map_clipboard_copy(current_page);
    g_views.clipboard_label = copy.label;
    plat::clipboard_set(copy.text);
    g_ui.message_text = kMapCopiedMessage;
    plat::beep();
}

// substr stops at the end of a shorter detail, so a shorter text is kept whole.
std::string finding_help_text(const std::string& detail) { return "Help: " + detail.substr(0, 134); }

void show_finding_help(const std::string& detail) { g_ui.message_text = finding_help_text(detail); }

// Always shows "Loaded" in a green box. It ends with white text in the 14-pixel font, ready for
// what is drawn next.
void draw_datalog_status() {
    const UiState& s = g_ui;
    plat::font_select(10);
    plat::color(s.colour_text);
    plat::print_at(1095, 708, "Datalog status");
    plat::box(1093, 720, 1180, 732, s.colour_panel, true);
    plat::box(1093, 720, 1180, 732, s.colour_key_green);
    plat::print_at(1095, 722, "    Loaded");
    plat::color(s.colour_white);
    plat::font_select(14);
}
