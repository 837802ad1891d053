/*
 * Draws the five timing correction tables of page 12, checks the cold-start and intake air retard
 * and the boost-against-ignition record, and applies or reverts the tweaks those checks offer. The
 * checks read the data and configuration handed to them, while drawing and tweaking act on
 * g_datafile and g_config. A finding names a cell by item and second index. item_value maps that
 * pair onto the working or loaded arrays, so a tweak writes the working value and undo copies the
 * loaded one back. The show routine settles keys, draws, then runs the checks, which append
 * findings only on a pass that says a scan is due.
 */
#include "pages/ignition_factors_page.h"

#include <array>
#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile.h"
#include "pages/findings.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "pages/settle.h"
#include "pages/page_text.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/ui_state.h"

namespace {

// Page number given with every finding and mark made on this page.
constexpr int kPage = 12;
// Second indexes of a finding on the cold and intake air tables: 0 names the temperature point, 1
// its retard, and item_value accepts no other.
constexpr int kTemperature = 0, kRetard = 1;

// The checks of the page (a finding's check).
enum TimingCheck {
    TimingCheckColdTemperature = 1,
    TimingCheckColdRetard = 2,  // against the catalyst the car has
    TimingCheckAirTemperature = 3,
    TimingCheckAirRetard = 4,
    TimingCheckBoostTable = 5,
};
// The degree glyph is joined into both column heads.
const std::string kDeg(1, kDegree);
const std::string kTemperatureHead = "Temp " + kDeg + "C  (" + kDeg + "F)";
const std::string kRetardHead = "Retardation (" + kDeg + ")";

// Payload byte n of a record; 0 where the record has no such byte.
int byte_of(const char* id, int n) {
    // A negative result from record_byte, meaning the byte is absent, becomes 0; a missing record
    // 98 therefore draws its temperatures as 0 - 80 = -80.
    const int b = record_byte(record_of(g_datafile, id), n);
    return b < 0 ? 0 : b;
}

// The value an item and second index name; nullptr when they name none.
float* item_value(DataFileState& d, int item, int second, bool loaded) {
    // Any second index but 0 or 1 yields nullptr, and ignition_factors_change then returns an
    // empty result.
    if (second != kTemperature && second != kRetard) return nullptr;
    if (item == 1 || item == 2) {
        // Items 1 and 2 map to cold elements 0 and 1; item 1 is the upper point checked against 65
        // and item 2 the lower one checked against 60.
        const size_t i = size_t(item - 1);
        if (second == kTemperature) return loaded ? &d.cold_timing_temp_points_loaded[i] : &d.cold_timing_temp_points[i];
        return loaded ? &d.cold_timing_retard_loaded[i] : &d.cold_timing_retard[i];
    }
    if (item >= 3 && item <= 5) {
        // Items 3, 4 and 5 map to intake air elements 0, 1 and 2; loaded picks the kept copy that
        // undo copies back.
        const size_t i = size_t(item - 3);
        if (second == kTemperature) return loaded ? &d.air_temp_timing_points_loaded[i] : &d.air_temp_timing_points[i];
        return loaded ? &d.air_temp_timing_value_loaded[i] : &d.air_temp_timing_value[i];
    }
    return nullptr;
}

// The boost ignition finding is marked whatever its second index.
bool marks(const PagePass& pass, int item, int second) {
    // Other items are matched on item and second index too, so a cold or air finding marks only
    // the column it names.
    return item == kBoostIgnitionItem ? item_marked(pass, kPage, item) : item_marked(pass, kPage, item, second);
}

}  // namespace

float air_temp_timing_point_target(int i) { return air_temp_timing_point_target(g_config.car_config, i); }
float air_temp_timing_value_target(int i) { return air_temp_timing_value_target(g_config.car_config, i); }

// The point steps down 10 degrees per element from 80, and a further 10 when iat_sensor_location
// is set: i = 2 with the flag gives 80 - 20 - 10 = 50.
float air_temp_timing_point_target(const CarConfig& c, int i) {
    const int s = c.iat_sensor_location ? 1 : 0;
    return float(80 - 10 * i - 10 * s);
}

float air_temp_timing_value_target(const CarConfig& c, int i) {
    // Elements 2 and up always target no retard. Below that the base is floor(3 - 1.5 i), 3 for i
    // = 0 and 1 for i = 1, plus 1 for the sensor flag and 2 for the intercooler flag; i = 1 with
    // both flags gives 1 + 1 + 2 = 4.
    if (i >= 2) return 0;
    const int s = c.iat_sensor_location ? 1 : 0, f = c.intercooler_type ? 1 : 0;
    return float(std::floor(3 - 1.5 * i) + s + 2 * f);
}

TweakResult ignition_factors_change(PagePass&, const FindingKey& k) {
    DataFileState& d = g_datafile;
    const int item = k.item, second = k.second;
    // The boost record is replaced whole by the default text rather than edited through a float.
    if (item == kBoostIgnitionItem) {
        if (!k.tweaking) return {};  // the recovered record has no undo
        record_of(g_datafile, "97") = kDefaultBoostIgnitionRecord;
        return tweak_applied();
    }
    // Only the working value is written; the loaded copy stays as the reference for undo.
    float* value = item_value(d, item, second, false);
    if (!value) return {};
    // Cold items take the value the finding proposed. Intake air findings are raised without one,
    // so their target is worked out again here from g_config rather than from the configuration
    // the check saw.
    if (k.tweaking)
        *value = item <= 2 ? k.finding->proposed_value
                 : second == kTemperature ? air_temp_timing_point_target(item - 3)
                                          : air_temp_timing_value_target(item - 3);
    else
        *value = *item_value(d, item, second, true);
    return tweak_applied();
}

void ignition_factors_checks(const CheckData& in, PagePass& pass) {
    // The routine is called on every pass of the page; findings are appended only on a pass where
    // a scan is due.
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const CarConfig& c = in.config.car_config;
    const int mods = c.air_flow_mods;
    // Values of air_flow_mods below 2 are taken as a stock converter, 2, 4 and 6 as racing, and 3,
    // 5 and 7 as none. These sets are disjoint, so at most one of the three lower-retard checks
    // can fire, and 8 or more fires none of them.
    const bool no_cat = mods == 3 || mods == 5 || mods == 7;
    const bool racing_cat = mods == 2 || mods == 4 || mods == 6;
    constexpr Weight P = Weight::Performance, S = Weight::Safety;
    const auto& temp = d.cold_timing_temp_points;
    const auto& retard = d.cold_timing_retard;
    // The cold checks compare exact values, and each finding carries the value its tweak writes.
    if (temp[1] != 60)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = 2,
             .second_index = float(kTemperature),
             .check = TimingCheckColdTemperature,
             .weight_kind = P,
             .weight = 3,
             .fault_text = "Wrong lower cold temperature",
             .tweak_text = "Set lower catalyzer warmup time till water temperature is 60C",
             .detail_text =
                 "This setting assists warmup of the catalytic converter from cold starts, your present setting will "
                 "adversely affect emissions",
             .proposed_value = 60});
    if (temp[0] != 65)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 1,
                                   .second_index = float(kTemperature),
                                   .check = TimingCheckColdTemperature,
                                   .weight_kind = P,
                                   .weight = 3,
                                   .fault_text = "Wrong upper cold temperature",
                                   .tweak_text = "Set upper catalyzer warmup time till water temperature is 65C",
                                   .detail_text = "This tapers off assisted warmup of the catalytic converter from "
                                                  "cold starts, your present setting will "
                                                  "adversely affect emissions",
                                   .proposed_value = 65});
    if (retard[1] != 0 && no_cat)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = 2,
             .second_index = float(kRetard),
             .check = TimingCheckColdRetard,
             .weight_kind = P,
             .weight = 1,
             .fault_text = "No retardation required (no CAT)",
             .tweak_text = "Deleted lower catalyser warmup IG retardation since no Cat is present",
             .detail_text = "This car has no catalytic converter, so no assisted warmup retardation is required",
             .proposed_value = 0});
    // A stock converter must have exactly 15 degrees, so both too little and too much retard raise
    // the finding.
    if (retard[1] != 15 && mods < 2)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 2,
                                   .second_index = float(kRetard),
                                   .check = TimingCheckColdRetard,
                                   .weight_kind = P,
                                   .weight = 1,
                                   .fault_text = "Retardation required for Stock CAT",
                                   .tweak_text = "Activated catalyzer warmup IG retardation for stock catalyzer",
                                   .detail_text = "Stock catalytic converter requires proper ignition retardation for "
                                                  "assisted warmup during cold starts",
                                   .proposed_value = 15});
    // A racing converter is held only to a ceiling: 5 or less passes, and more is cut to 5.
    if (retard[1] > 5 && racing_cat)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 2,
                                   .second_index = float(kRetard),
                                   .check = TimingCheckColdRetard,
                                   .weight_kind = P,
                                   .weight = 1,
                                   .fault_text = "Reduce retardation for Racing CAT",
                                   .tweak_text = "Activated minimal warmup IG retardation for sport catalyzer",
                                   .detail_text = "Racing catalytic converters can work at reduced assisted warmup",
                                   .proposed_value = 5});
    // The upper point's retard must be 0 whatever air_flow_mods holds.
    if (retard[0] != 0)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = 1,
             .second_index = float(kRetard),
             .check = TimingCheckColdRetard,
             .weight_kind = P,
             .weight = 1,
             .fault_text = "Retardation not required",
             .tweak_text = "Deleted upper catalyzer warmup IG retardation since no Cat is present",
             .detail_text = "This car has no catalytic converter, so no assisted warmup retardation is required",
             .proposed_value = 0});

    // Counting down from element 2 appends the findings in the order the table shows its rows, top
    // first. The test is exact equality with the float target, so 70.5 against a target of 70
    // still raises a finding.
    for (int i = 2; i >= 0; --i)
        if (d.air_temp_timing_points[size_t(i)] != air_temp_timing_point_target(c, i))
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = float(3 + i),
                 .second_index = float(kTemperature),
                 .check = TimingCheckAirTemperature,
                 .weight_kind = S,
                 .weight = 2,
                 .fault_text = "Optimise table Temperature range",
                 .tweak_text = "Optimized temperature range for intake temperature retardation",
                 .detail_text =
                     "Temperature range needs to be optimized for your current IAT & intercooler configuration"});
    // Same order and exact test for each element's retard; element 2 always targets 0, so any
    // retard there is reported.
    for (int i = 2; i >= 0; --i)
        if (d.air_temp_timing_value[size_t(i)] != air_temp_timing_value_target(c, i))
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = float(3 + i),
                 .second_index = float(kRetard),
                 .check = TimingCheckAirRetard,
                 .weight_kind = S,
                 .weight = 2,
                 .fault_text = "Optimise correction factor",
                 .tweak_text = "Optimized retardation angle for IAT & intercooler configuration",
                 .detail_text =
                     "Retardation setting needs to be optimized for your current IAT & intercooler configuration"});

    // An empty record 97 raises one finding on item 12 with second index 0, and marks() lights
    // that finding whatever the second index.
    if (record_of(d, "97").empty())
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(kBoostIgnitionItem),
                                   .second_index = 0,
                                   .check = TimingCheckBoostTable,
                                   .weight_kind = S,
                                   .weight = 1,
                                   .fault_text = "Missing data for Boost vs IGN",
                                   .tweak_text = "Recovered default Boost vs IGN table which was found missing",
                                   .detail_text = "This file has a missing table (known bug in old FC-Edit), Quorvane "
                                                  "will recover default table contents"});
}

namespace {

// Four highlight connectors, two per side; each is drawn by setting its start point and then
// tracing its path string.
void draw_connectors() {
    const plat::Color c = g_ui.colour_highlight;
    const struct {
        double x, y;
        const char* path;
    } lines[4] = {{465, 114, "R120D400"}, {465, 309, "r90d205"}, {735, 114, "L120D400"}, {735, 309, "L90d205"}};
    for (const auto& l : lines) {
        plat::pset(l.x, l.y, c);
        plat::draw(l.path, c);
    }
}

// The down arrows where the connectors meet the boost panel, over its top edge.
void draw_connector_arrows() {
    // Called after the boost panel is drawn, so the panel does not paint over the arrows.
    plat::color(g_ui.colour_highlight);
    for (int x : {551, 581, 611, 641}) plat::print_at(x, 514, std::string(1, kGlyphDown));
}

void print_number(double row, double col, double v, bool marked = false) {
    print_page_value(row, col, plat::number_text(v) + " ", g_ui.colour_white, marked);
}

// One of the three retard tables: its panel, title, caption, the heads on
// grid_row_origin + head_row and the rows below them, top first: the
// temperature at column col (degrees F at col + 8) and the retard at col + 20.
struct RetardRow {
    // Values of one drawn row, with flags saying whether a finding marks each of its two cells.
    double celsius, retard;
    bool celsius_marked, retard_marked;
};
struct RetardTable {
    // Panel corners and body bounds for draw_page_panel come first, then the title and caption
    // places for locate_top, then the head row and column counted from the grid origins.
    double x1, y1, x2, y2, body_top, body_bottom;
    int title_row, title_col;
    const char* title;
    int caption_row, caption_col;
    std::string caption;
    int head_row, col;
};

void draw_retard_table(const RetardTable& t, const RetardRow* rows, int count) {
    const UiState& s = g_ui;
    // Data rows are placed in absolute grid coordinates (origin plus head_row), while the heads go
    // through locate_origin with the same offsets; the first data row sits two rows under the
    // heads.
    const int r = s.grid_row_origin + t.head_row, c = s.grid_column_origin + t.col;
    draw_page_panel(t.x1, t.y1, t.x2, t.y2, t.body_top, t.body_bottom);
    plat::color(s.colour_white);
    locate_top(t.title_row, t.title_col);
    plat::print(t.title);
    locate_top(t.caption_row, t.caption_col);
    print_coloured(t.caption, s.colour_grey_150);
    locate_origin(t.head_row, t.col);
    print_coloured(kTemperatureHead, s.colour_white);
    locate_origin(t.head_row, t.col + 21);
    plat::print(kRetardHead);
    for (int k = 0; k < count; ++k) {
        // The temperature uses col and col + 8 for its two scales, and the retard goes at col +
        // 20, one column left of its head at col + 21.
        print_temperature(r + 2 + k, c, c + 8, rows[k].celsius, rows[k].celsius_marked);
        print_number(r + 2 + k, c + 20, rows[k].retard, rows[k].retard_marked);
    }
}

// The rows of a retard table from its points, the last point on top; point i
// is marked by the findings of item first_item + i.
template <size_t N>
std::array<RetardRow, N> marked_rows(const PagePass& pass, const std::array<float, N>& celsius,
                                     const std::array<float, N>& retard, int first_item) {
    std::array<RetardRow, N> rows{};
    for (size_t k = 0; k < N; ++k) {
        // Reverses the order: with N = 3 and first_item = 3, row 0 holds point 2 and is marked by
        // item 5, and row 2 holds point 0 and item 3.
        const size_t i = N - 1 - k;
        const int item = first_item + int(i);
        rows[k] = {celsius[i], retard[i], marks(pass, item, kTemperature), marks(pass, item, kRetard)};
    }
    return rows;
}

void draw_hot_table() {
    // Record 98 holds two temperature and retard byte pairs, and bytes 2 and 3 go on the top row.
    // The temperature byte is offset by 80, so a byte of 180 shows 100. No check covers this
    // table, so no cell is marked.
    const RetardRow rows[2] = {{byte_of("98", 2) - 80.0, double(byte_of("98", 3)), false, false},
                               {byte_of("98", 0) - 80.0, double(byte_of("98", 1)), false, false}};
    draw_retard_table({95, 94, 465, 242, 144, 219, 0, 11, "  Ignition Timing vs Coolant Temp (Hot)", 8, 18,
                       "Overheating engine protection", 0, 14},
                      rows, 2);
}

void draw_cold_table(const PagePass& pass) {
    const DataFileState& d = g_datafile;
    // Item 1, cold element 0, is drawn on the bottom row.
    const auto rows = marked_rows(pass, d.cold_timing_temp_points, d.cold_timing_retard, 1);
    draw_retard_table({735, 94, 1105, 242, 144, 219, 0, 91, "  Ignition Timing vs Coolant Temp (Cold)", 8, 98,
                       "Catalyzer accelerated warmup", 0, 94},
                      rows.data(), 2);
}

void draw_air_table(const PagePass& pass) {
    const DataFileState& d = g_datafile;
    const auto rows = marked_rows(pass, d.air_temp_timing_points, d.air_temp_timing_value, 3);
    // The caption follows the same sensor flag that shifts the intake air targets.
    const std::string place = !g_config.car_config.iat_sensor_location ? "stock location" : "pre UIM elbow";
    draw_retard_table({95, 289, 465, 452, 339, 429, 14, 15, "Ignition Timing vs Air Temperature", 23, 10,
                       "Heat soak compensation, IAT @ " + place, 14, 14},
                      rows.data(), 3);
}

void draw_throttle_table() {
    const UiState& s = g_ui;
    const int r = s.grid_row_origin, c = s.grid_column_origin;
    draw_page_panel(735, 289, 1105, 452, 339, 452);
    plat::color(s.colour_white);
    locate_top(14, 97);
    plat::print("Ignition Timing vs TPS Voltage");
    locate_origin(14, 94);
    plat::print("TPS (V)");
    locate_origin(14, 105);
    plat::print("TPS%");
    locate_origin(14, 115);
    plat::print("Advancement (" + kDeg + ")");
    // Record BB holds four voltage and advancement byte pairs, drawn from pair 3 at the top down
    // to pair 0. A voltage byte of 128 shows 2.500 V and 50.0 %, and an advancement byte of 138
    // shows 10.
    for (int e = 3; e >= 0; --e) {
        const int row = r + 16 + (3 - e);
        const double b = byte_of("BB", 2 * e);
        plat::locate(row, c + 94);
        plat::print(plat::format_picture("#.###", b / 256 * 5));
        plat::locate(row, c + 105);
        plat::print(plat::format_picture("##.#", b / 256 * 100));
        print_number(row, c + 114, byte_of("BB", 2 * e + 1) - 128);
    }
}

void draw_boost_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const int r = s.grid_row_origin, c = s.grid_column_origin;
    // One mark covers all four numbers of the record.
    const bool marked = marks(pass, kBoostIgnitionItem, 0);
    draw_page_panel(465, 514, 735, 649, 564, 649);
    plat::color(s.colour_white);
    locate_top(30, 58);
    plat::print("Boost vs IGN Scaling Factor");
    locate_origin(30, 57);
    plat::print("PIM (Kg/m" + std::string(1, kGlyphSquared) + ")");
    locate_origin(30, 76);
    plat::print("Scaling (%)");
    // A file without the record shows 0 for both pressures.
    print_number(r + 33, c + 56, byte_of("97", 0) * 256.0, marked);
    // The lower printed row pairs byte 0 with 100 %, and the row above it pairs byte 1 with 0 %;
    // each pressure byte is scaled by 256, so a byte of 3 shows 768.
    print_number(r + 33, c + 75, 100, marked);
    print_number(r + 32, c + 56, byte_of("97", 1) * 256.0, marked);
    print_number(r + 32, c + 75, 0, marked);
    draw_connector_arrows();
}

}  // namespace

void draw_ignition_factors_page(const PagePass& pass) {
    draw_connectors();
    draw_hot_table();
    draw_cold_table(pass);
    draw_air_table(pass);
    draw_throttle_table();
    draw_boost_table(pass);
    // Leaves font 14 and white selected for whatever is drawn after the page.
    plat::font_select(14);
    plat::color(g_ui.colour_white);
}

void show_ignition_factors_page(PagePass& pass) {
    // When settle_keys reports that it handled the key, the key is cleared so nothing later acts
    // on it again.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_ignition_factors_page(pass);
    // The checks read working_check_data() and return at once unless a scan is due.
    ignition_factors_checks(working_check_data(), pass);
}
