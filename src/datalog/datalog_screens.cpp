// The datalog viewer's screens: what each draws comes in as arguments, the
// colours from the palette.
#include "datalog/datalog_screens.h"

#include <string_view>

#include "platform/canvas.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/map_views.h"

namespace {

// A one-character string holding the lamp glyph, so it prints like any label.
const std::string kLampText(1, kLamp);
// Five spaces, the width of the "#####" picture, for cells that show nothing.
constexpr std::string_view kBlankCell = "     ";

// Text row of the grid's load row P (12-pixel font) and column of RPM cell N.
double cell_row(int p) { return g_ui.grid_row_origin + 7 + 2 * p; }
// Cells are 7 text columns apart, and each load row takes two text rows. N 0 starts at column 24,
// N 19 at column 157, and P 0 sits at grid_row_origin + 7.
double cell_col(int n) { return 7 * n + 24; }

// The box at the top left with its stripe and one line of text.
void header_box(plat::Color stripe, std::string_view text) {
    const UiState& s = g_ui;
    // The fill comes first, then the stripe over its upper part (y 38 to 57), then the outline
    // from y 10, so the frame is drawn last and stays visible.
    plat::font_select(14);
    plat::box(15, 38, 300, 70, s.colour_panel, true);
    plat::box(15, 38, 300, 57, stripe, true);
    plat::box(15, 10, 300, 70, s.colour_highlight);
    plat::color(s.colour_white);
    plat::locate(4, 4);
    plat::print(text);
}

// The big panel: its head band, its light body around the black area from
// (68, 161) to (1133, 691), and its frame. The black area itself is the
// caller's: the same pixels as filling the panel, the body and the black box
// whole, without filling most of them two or three times over.
void panel_around_black_area(double panel_bottom) {
    const UiState& s = g_ui;
    plat::box(15, 94, 1185, 143, s.colour_panel, true);
    // Only a panel reaching below 706 gets this extra band: the viewer passes 736, while the
    // dashboard passes 706 and gets none. The frame below still reaches 736 either way.
    if (panel_bottom > 706) plat::box(15, 707, 1185, panel_bottom, s.colour_panel, true);
    // The four light strips enclose x 68 to 1133 and y 161 to 691 exactly, leaving that area to
    // the caller.
    plat::box(15, 144, 1185, 160, s.colour_panel_light, true);
    plat::box(15, 161, 67, 691, s.colour_panel_light, true);
    plat::box(1134, 161, 1185, 691, s.colour_panel_light, true);
    plat::box(15, 692, 1185, 706, s.colour_panel_light, true);
    plat::box(15, 94, 1185, 736, s.colour_highlight);
}

void header_right_box() {
    const UiState& s = g_ui;
    // Fill, then the outline over it.
    plat::box(310, 10, 1185, 70, s.colour_panel, true);
    plat::box(310, 10, 1185, 70, s.colour_highlight);
}

void screen_titles(std::string_view title) {
    const UiState& s = g_ui;
    plat::color(s.colour_white);
    plat::font_select(16);
    plat::print_at(65, 110, title);
    plat::font_select(14);
    // This label lands on the blue box that callers draw at (1112, 12) before calling this.
    plat::print_at(1116, 14, "Autotune");
}

// Ten rating bars from pixel x, lit up to `rating` (a fraction lights none more).
void rating_bars(double x, float rating) {
    const UiState& s = g_ui;
    // Bars sit 4 pixels apart, each 2 pixels wide and running from y 720 to 730. A rating of 7.5
    // lights bars 1 to 7, since bar 8 needs at least 8.
    for (int i = 1; i <= 10; ++i) {
        const double left = x + 4 * (i - 1);
        plat::box(left, 720, left + 1, 730, float(i) <= rating ? s.colour_green : s.colour_grey_80);
    }
}

// A lamp glyph in its colour, then its label in silver.
void channel_lamp(plat::Color lamp, std::string_view label) {
    plat::color(lamp);
    // Leaves the colour set to silver; callers reset it when they are done.
    plat::print(kLampText);
    plat::color(g_ui.colour_silver);
    plat::print(label);
}

// The cell count the selection line shows for the quantity, and whether it
// reads as good news (valid cells) rather than a warning.
struct CountNotice {
    std::string text;
    bool good = false;
};

CountNotice count_notice(const StatsView& view, const CellCounts& c) {
    // Counts print in a three-digit picture, followed by the singular or plural label.
    auto counted = [](int count, const char* one, const char* many) {
        return plat::format_picture("###", count) + (count == 1 ? one : many);
    };
    switch (view.parameter) {
    case StatsParameter::Afr:
        if (!view.show_average) return {};
        // AFR shows its count only in the average view, and it reads as good news once at least
        // one cell is valid.
        return {counted(c.valid_cell_count, " valid cell", " valid cells "), c.valid_cell_count >= 1};
    case StatsParameter::Knock: {
        const int knock = c.knock_cells_boost + c.knock_cells_low;
        // The two knock counts are summed. These notices, like the EGT ones, keep good false and
        // so show as warnings.
        if (knock > 0) return {counted(knock, " knock cell ", " knock cells ")};
        return {};
    }
    case StatsParameter::Egt1:
        if (c.hot_cells_egt1 > 0) return {counted(c.hot_cells_egt1, " high EGT cell ", " high EGT cells ")};
        return {};
    case StatsParameter::Egt2:
        if (c.hot_cells_egt2 > 0) return {counted(c.hot_cells_egt2, " high EGT cell ", " high EGT cells ")};
        return {};
    case StatsParameter::Samples:
        return {};
    }
    // Reached only by a value outside the listed parameters.
    return {};
}

// The red of row i (0..64) of a lit dashboard lamp.
plat::Color lamp_red(int i) { return plat::rgb(250 - 2.5 * i, 0, 0); }

const char* parameter_name(StatsParameter p) {
    switch (p) {
    // The brackets close the left-arrow key hint and open the right glyph printed after it.
    case StatsParameter::Afr: return "]  AFR  [";
    case StatsParameter::Knock: return "] Knock [";
    case StatsParameter::Samples: return "]  Num  [";
    case StatsParameter::Egt1: return "] EGT 1 [";
    case StatsParameter::Egt2: return "] EGT 2 [";
    }
    return "";
}

}  // namespace

// The value depends on the parameter and on the average/maximum filter, and each shade rule
// applies in only one of the two filters. For example, Knock in the maximum view with a cell
// maximum of 9 and a knock_limit of 8 gives an Alarm cell.
StatsCell stats_cell(const StatsView& view, const CellStats& st, const CellCounts& counts, int n, int p) {
    const bool avg = view.show_average;
    float value = 0;
    const char* picture = "#####";
    CellShade shade = CellShade::Plain;
    switch (view.parameter) {
    case StatsParameter::Afr:
        picture = "##.##";
        value = avg ? st.cell_afr_avg(n, p) : st.cell_afr_max(n, p);
        if (avg && st.cell_steady_count(n, p) >= kValidCellSteadySamples) shade = CellShade::Valid;
        break;
    case StatsParameter::Knock:
        value = avg ? st.cell_knock_avg(n, p) : st.cell_knock_max(n, p);
        if (!avg && value >= counts.knock_limit) shade = CellShade::Alarm;
        break;
    case StatsParameter::Samples:
        // The average view shows a cell's steady samples, and the maximum view shows all of its
        // hits.
        value = avg ? st.cell_steady_count(n, p) : st.cell_hits(n, p);
        break;
    case StatsParameter::Egt1:
    case StatsParameter::Egt2: {
        const bool first = view.parameter == StatsParameter::Egt1;
        value = avg ? (first ? st.egt1_avg_map(n, p) : st.egt2_avg_map(n, p))
                    : (first ? st.egt1_max_map(n, p) : st.egt2_max_map(n, p));
        // Only on boost rows does a hot average count against the log.
        if (avg && p > 10 && value >= counts.egt_limit) shade = CellShade::Alarm;
        break;
    }
    }
    // A value of exactly 0 prints as blank, so an empty cell and a true zero look the same.
    return {value == 0 ? std::string(kBlankCell) : plat::format_picture(picture, value), shade};
}

void draw_cell_grid_headings(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis) {
    const UiState& s = g_ui;
    const int origin = s.grid_row_origin;
    // Headings are numbered from 1 while the axes index from 0. Heading row origin + 5 + 2i lines
    // up with cell_row(i - 1), so P01 sits at origin + 7.
    for (int i = 1; i <= 20; ++i) {
        const float axis_rpm = rpm_axis[size_t(i - 1)], axis_pim = pim_axis[size_t(i - 1)];
        const std::string number = two_digits(i);
        plat::color(s.colour_white);
        plat::locate(origin + 3, 7 * i + 18);
        plat::print("N" + number);
        plat::color(s.colour_grey_150);
        plat::locate(origin + 5, 7 * i + 17);
        plat::print(plat::number_text(axis_rpm) + " ");
        plat::color(s.colour_white);
        plat::locate(origin + 5 + 2 * i, s.grid_column_origin + 8);
        // A five-digit load value gets one pad space less, so the columns after it stay aligned.
        plat::print("P" + number + (axis_pim < 10000 ? "  " : " "));
        plat::color(s.colour_grey_150);
        plat::print(plat::number_text(axis_pim) + " ");
    }
}

void draw_viewer_frame(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis) {
    const UiState& s = g_ui;
    plat::print_fill(false);
    // The black area: the two heading strips (teal, drawn below) and the grid.
    panel_around_black_area(736);
    // This black box and the two teal strips below tile the area from (68, 161) to (1133, 691)
    // with no overlap. The top strip covers y 161 to 209, the left strip x 68 to 154, and the
    // black box the rest.
    plat::box(155, 210, 1133, 691, s.colour_black, true);
    header_right_box();
    header_box(s.colour_grey_80, "Logfile data viewer");
    plat::box(1112, 12, 1183, 30, s.colour_blue, true);
    print_key_hint_at(3, 41, "Q", "] Quit Autotune");
    draw_wide_progress_bar(0.333333343f);

    plat::font_select(12);
    plat::box(155, 161, 1133, 209, s.colour_teal_dark, true);
    plat::box(68, 161, 154, 691, s.colour_teal_dark, true);
    draw_cell_grid_headings(rpm_axis, pim_axis);
    // Fill is on, so each blank cell paints its key-box background.
    plat::color(s.colour_white, s.colour_key_box);
    plat::print_fill(true);
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            plat::locate(cell_row(p), cell_col(n));
            plat::print(kBlankCell);
        }
    plat::print_fill(false);
    screen_titles("Logfile Data Viewer");
}

void draw_log_name_box(bool processing, const std::string& display_name) {
    const UiState& s = g_ui;
    // The name is cut to 24 characters to fit the box.
    if (processing)
        header_box(s.colour_green_dark, "Processing log file ...");
    else
        header_box(s.colour_grey_80, "Log file: " + display_name.substr(0, 24));
}

void draw_rating_line(const Datalog& log, const LogChecks& checks, const LogRatings& r) {
    const UiState& s = g_ui;
    // All figures share one text row, 52 below grid_top_row, at fixed columns from
    // grid_column_origin.
    const double row = s.grid_top_row + 52;
    const int col = s.grid_column_origin;
    plat::font_select(12);
    plat::print_fill(false);
    plat::color(s.colour_white);
    plat::locate(row, col + 7);
    plat::print("Quality: ");
    rating_bars(130, r.log_quality);
    plat::locate(row, col + 26);
    plat::print("Quantity: ");
    rating_bars(269, r.log_quantity);

    // A slow or short log shows its figure white on red.
    auto figure = [&s](bool alarm, const std::string& text) {
        // An alarm figure needs fill on for its red background. Fill and colour are reset
        // afterwards so the next label prints plainly.
        if (alarm) {
            plat::color(s.colour_white, s.colour_red);
            plat::print_fill(true);
        } else {
            plat::color(s.colour_silver);
        }
        plat::print(text);
        plat::print_fill(false);
        plat::color(s.colour_white);
    };
    plat::locate(row, col + 46);
    plat::print("Samples/s:");
    // Alarms show above 80 ms per sample, meaning fewer than 12.5 samples per second, or below 10
    // minutes of log. The recommendation never alarms.
    figure(log.log_ms_per_sample > 80, plat::format_picture(" ## ", samples_per_second(log.log_ms_per_sample)));
    plat::locate(row, col + 64);
    plat::print("Duration: ");
    figure(log.log_duration_min < 10, plat::format_picture("##", log.log_duration_min) + " mins ");
    plat::locate(row, col + 83);
    plat::print("Recommended: ");
    figure(false, plat::format_picture("##", r.log_recommended_min) + " mins ");

    // The maker's logger shows its wideband name at column 108, so its lamps start further right,
    // at 134.
    plat::locate(row, col + (log.maker_logger ? 134 : 118));
    const bool advanced = log.log_header_line.find("WG%") != std::string::npos;
    channel_lamp(advanced ? s.colour_green : s.colour_silver, " Advanced  ");
    plat::Color wideband = s.colour_silver;
    // Later tests override earlier ones: silver without a wideband column, yellow when one is
    // found, green on a differential input, and pink once ground noise was counted, which the
    // reader does only on a differential input.
    if (log.wideband_found) wideband = s.colour_yellow;
    if (log.log_afr_differential) wideband = s.colour_green;
    if (log.log_afr_ground_noise) wideband = s.colour_pink;
    channel_lamp(wideband, " Wideband O2  ");
    if (!log.maker_logger) {
        channel_lamp(log.egt1_found ? s.colour_green : s.colour_silver, " EGT1  ");
        channel_lamp(log.egt2_found ? s.colour_green : s.colour_silver, " EGT2  ");
    } else {
        plat::locate(row, col + 108);
        plat::color(s.colour_white);
        plat::print("WBO2:");
        plat::color(s.colour_silver);
        // The name is cut to 18 characters.
        plat::print(checks.logger_wideband_name.substr(0, 18));
    }
    plat::color(s.colour_white);
    plat::font_select(14);
}

void draw_statistics_enter_hint() {
    plat::font_select(14);
    plat::print_fill(false);
    print_key_hint_at(3, 81, "Enter", "] Validate data & proceed ");
}

void draw_cell_statistics(const StatsView& view, const CellStats& stats, const CellCounts& counts) {
    const UiState& s = g_ui;
    plat::font_select(14);
    plat::print_fill(true);
    plat::color(s.colour_white, s.colour_panel);
    // Twenty spaces clear the previous notice before a new, possibly shorter, one is printed.
    plat::locate(9, 40);
    plat::print("                    ");
    const CountNotice notice = count_notice(view, counts);
    if (!notice.text.empty()) {
        plat::color(s.colour_white, notice.good ? s.colour_navy_mid : s.colour_fault_red);
        plat::locate(9, 40);
        plat::print(notice.text);
    }
    plat::color(s.colour_white, s.colour_panel);
    plat::locate(9, 64);
    plat::print("Select parameter ");
    // The parameter name is framed by the left glyph's key hint and a right glyph in the highlight
    // colour.
    print_key_hint(std::string(1, kGlyphLeft), parameter_name(view.parameter));
    plat::color(s.colour_highlight);
    plat::print(std::string(1, kGlyphRight));
    plat::color(s.colour_white);
    plat::print("]");
    plat::locate(9, 101);
    plat::print(" ");
    // Both filter texts have the same length, so switching overwrites the old one entirely.
    print_key_hint("F", view.show_average ? "] Data filter: True Average            "
                                          : "] Data filter: True Maximum            ");

    plat::font_select(12);
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const StatsCell cell = stats_cell(view, stats, counts, n, p);
            // Plain cells are text on teal, valid ones white on navy, and alarms white on red.
            switch (cell.shade) {
            case CellShade::Plain: plat::color(s.colour_text, s.colour_teal_dark); break;
            case CellShade::Valid: plat::color(s.colour_white, s.colour_navy_mid); break;
            case CellShade::Alarm: plat::color(s.colour_white, s.colour_fault_red); break;
            }
            plat::locate(cell_row(p), cell_col(n));
            plat::print(cell.text);
        }
    plat::print_fill(false);
    plat::color(s.colour_white);
    plat::font_select(14);
}

void draw_warnings_dashboard(const DashboardView& view, const std::array<std::string, 51>& fault_texts) {
    const UiState& s = g_ui;
    plat::font_select(14);
    plat::print_fill(false);
    plat::color(s.colour_white);
    // The black area around the lamps, which cover the rest of it.
    panel_around_black_area(706);
    // This black strip sits above the first lamp row. The loop then blacks the gaps between lamps,
    // and the lamps cover the rest.
    plat::box(68, 161, 1133, 177, s.colour_black, true);
    for (int r = 0; r < 7; ++r) {
        // Each lamp row is 65 pixels tall on a 72-pixel pitch, so 7 pixels of black separate rows,
        // and the last gap runs down to 691.
        const double top = 178 + 72 * r, bottom = 242 + 72 * r;
        plat::box(68, bottom + 1, 1133, r < 6 ? bottom + 7 : 691, s.colour_black, true);
        plat::box(68, top, 85, bottom, s.colour_black, true);
        // These gutters sit between lamps spanning 86 + 260c to 336 + 260c. The last lamp ends at
        // 1116, next to the right margin.
        for (int c = 0; c < 3; ++c) plat::box(337 + 260 * c, top, 345 + 260 * c, bottom, s.colour_black, true);
        plat::box(1117, top, 1133, bottom, s.colour_black, true);
    }
    header_right_box();
    plat::box(1112, 12, 1183, 30, s.colour_blue, true);
    print_key_hint_at(3, 41, "Q", "] Quit Autotune");
    // Enter is offered only when the view allows it.
    if (view.enter_hint) print_key_hint_at(3, 61, "Enter", "] Proceed using this logfile");
    if (!view.red_notice.empty()) {
        plat::color(s.colour_white, s.colour_fault_red);
        plat::print_fill(true);
        plat::locate(9, 41);
        plat::print(view.red_notice);
        plat::print_fill(false);
    }
    screen_titles("Warnings Dashboard");

    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 4; ++c) {
            // Lamps are numbered 1 to 28 along each row, and the text index k follows the same
            // numbering.
            const int k = r * 4 + c + 1;
            const double x1 = 86 + 260 * c, y1 = 178 + 72 * r, x2 = 336 + 260 * c;
            if (view.lamp_lit[size_t(k)]) {
                // A red that darkens downwards, framed in its darkest red: what
                // 65 outlines from the top-left corner down to row i in the red
                // of row i would leave, drawn one line a row.
                const plat::Color darkest = lamp_red(64);
                // Row i runs from red 250 at i = 0 down to 90 at i = 64. The loop already draws
                // the bottom edge in that darkest red, so only the top and the sides remain.
                for (int i = 1; i <= 64; ++i) plat::line(x1, y1 + i, x2, y1 + i, lamp_red(i));
                plat::line(x1, y1, x2, y1, darkest);
                plat::line(x1, y1, x1, y1 + 64, darkest);
                plat::line(x2, y1, x2, y1 + 64, darkest);
                plat::color(s.colour_white);
            } else {
                // An unlit lamp is a flat maroon box, and its text prints in the panel colour.
                plat::box(x1, y1, x2, 242 + 72 * r, s.colour_maroon, true);
                plat::color(s.colour_panel);
            }
            // The label sits 16 pixels in and 27 pixels down from the lamp's corner.
            plat::print_at(102 + 260 * c, 205 + 72 * r, fault_texts[size_t(k)]);
        }
    plat::color(s.colour_white);
}

void draw_dashboard_options(const DashboardView& view, bool knock_correction, bool egt_correction) {
    const UiState& s = g_ui;
    plat::font_select(14);
    // Filled with the panel's colour, so that a lamp that goes off leaves no
    // trace of its green (the line is drawn again at every change).
    plat::print_fill(true);
    // Each option prints its key hint on text row 10 and then a lamp, green when that correction
    // is on and grey otherwise.
    auto option = [&s](double col, const char* key, const char* text, bool on) {
        plat::color(s.colour_white, s.colour_panel);
        print_key_hint_at(10, col, key, text);
        plat::color(on ? s.colour_green : s.colour_grey_80);
        plat::print(kLampText);
    };
    // An option appears only when the view offers it.
    if (view.knock_option) option(57, "K", "] Autocorrect timing based on knock ", knock_correction);
    if (view.egt_option) option(102, "E", "] Autocorrect timing based on EGT ", egt_correction);
    plat::print_fill(false);
    plat::color(s.colour_white);
}
