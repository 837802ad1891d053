/*
 * Runs settings page 10 from the five boost sensor entries of g_datafile: each entry's scale and
 * offset word give its full scale, shown in kg/cm2 and PSI, and the scale of the entry in use
 * names its model and rating. The guided calibration goes through g_pages: Up and Down set a
 * reading in mmHg, T subtracts it from the offset word, and U restores the loaded word and clears
 * the reading. The global injection adjustments are drawn as tables and an 8 x 8 chart whose
 * colour scale compute_global_adj_chart keeps in g_pages.
 */
#include "pages/boost_sensor_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile.h"
#include "pages/findings.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/key_hint.h"
#include "ui/glyphs.h"
#include "ui/ui_state.h"

namespace {

constexpr int kPage = 10;
constexpr int kCheckCalibration = 1;  // the page's one check
// The two factors are reciprocals (13.5951 x 0.07355591 is about 1): T turns the entered mmHg
// reading into offset-word units, and Up turns the offset word into mmHg to bound the reading.
constexpr double kKgPerMmHg = 13.5951;
constexpr double kMmHgPerKg = 0.07355591;
// Offset words at or below this belong to sensors the unit cannot read right.
constexpr float kLeastUsableOffset = 300;

const std::string kSquared(1, kGlyphSquared);
// The corner brackets around the rating's head.
constexpr char kCornerLeft = char(169), kCornerRight = char(170);

int sensor_in_use() { return int(boost_sensor_slot(g_datafile)); }

// True only when a finding is under the cursor and already tweaked; the dialogue then ignores keys
// and the Up/Down hints are hidden.
bool cursor_finding_tweaked() {
    const Finding* f = finding_under_cursor();
    return f != nullptr && f->status == FindingTweaked;
}

}  // namespace

// Clamping keeps any x inside the five-entry arrays. Example: scale 6600 and offset word 1000 give
// 6600 * 5 - 1000 - 10332.3 = 21667.7.
double boost_sensor_full_scale(int x) {
    const DataFileState& d = g_datafile;
    x = std::clamp(x, 0, 4);
    return double(d.boost_sensor_scale[size_t(x)]) * 5 - d.boost_sensor_offset_word[size_t(x)] - 10332.3;
}

// The ranges do not overlap, so at most one name is appended; a scale between them, such as 6000,
// yields the empty string that the page shows as Unknown.
std::string boost_sensor_model(double s) {
    std::string names;
    if (s > 5262 && s < 5480) names += "Mazda";
    if (s > 6578 && s < 6580) names += "APEXi";
    if ((s >= 6740 && s <= 6910) || (s >= 6200 && s <= 6500)) names += "GM";
    if (s >= 6600 && s < 6740) names += "Bosch";
    if (s >= 8740 && s < 8850) names += "AEM";
    return names;
}

// Scales of 8740 and up count at 0.9 of the full scale. Example: full scale 21667.7 with scale
// 6600 gives 21667.7 * 2 * 0.98 / 10000 = 4.25 half-bars, rounded to 4, so 4 * 0.5 + 1 = 3.0 bar.
double boost_sensor_rating_bar(double full_scale, double scale) {
    const double max_bar = scale >= 8740 ? 0.9 : 1.0;
    return double(plat::round_even(full_scale * max_bar * 2 * 0.98 / 10000)) * 0.5 + 1;
}

// Entries lie 18 bytes apart from byte 2 of record CB, and the first 16 bytes of each are taken.
std::string boost_sensor_name(int x) {
    return record_chars(record_of(g_datafile, "CB"), 2 + 18 * x, 16);
}

TweakResult boost_sensor_change(PagePass&, const FindingKey& k) {
    PagesState& g = g_pages;
    DataFileState& d = g_datafile;
    // T waits for a reading entered with Up.
    if (k.tweaking && !g.boost_reading_entered) return {};
    const int x = k.second;
    // x is the finding's second index, the slot in use when the check ran; outside 0..4 the flags
    // still change but no offset word does.
    const bool entry = x >= 0 && x < 5;
    if (k.tweaking) {
        if (entry && g.boost_reading_mmhg != 0) {
            float& word = d.boost_sensor_offset_word[size_t(x)];
            // Example: word 2000 and a reading of 100 mmHg give 2000 - 102 * 13.5951 = 613.3; a
            // result below 0 is held at 0. A reading of 0 leaves the word as it is.
            word = float(std::max(0.0, double(word) - (g.boost_reading_mmhg + 2) * kKgPerMmHg));
        }
        // Either flag stops boost_sensor_checks from raising the finding again, and
        // map_calibration_done also closes the dialogue.
        g_config.session_toggles.map_calibration_done = true;
        g.boost_offset_changed = true;
        return tweak_applied();
    }
    // U puts back the word as loaded and clears both flags, so the next scan can raise the finding
    // again.
    if (entry) d.boost_sensor_offset_word[size_t(x)] = d.boost_sensor_offset_word_loaded[size_t(x)];
    // The reading is taken back with the tweak: the next T waits for a new one.
    g.boost_reading_mmhg = 0;
    g.boost_reading_entered = false;
    g_config.session_toggles.map_calibration_done = false;
    g.boost_offset_changed = false;
    return {entry, {}};
}

bool boost_dialogue_shown(const PagePass& pass) {
    return pass.tweak_allowed && !g_config.session_toggles.map_calibration_done;
}

void boost_dialogue_keys(PagePass& pass) {
    PagesState& g = g_pages;
    // Keys act only while the dialogue is shown on an untweaked finding under the cursor;
    // otherwise the key passes on untouched.
    if (!boost_dialogue_shown(pass) || finding_under_cursor() == nullptr || cursor_finding_tweaked()) return;
    const plat::Key k = pass.key;
    if (k == plat::Key::ext(plat::scan::Down) && g.boost_reading_mmhg > 0) {
        g.boost_reading_mmhg -= 1;
        pass.key = {};
    } else if (k == plat::Key::ext(plat::scan::Up)) {
        // Up stops once the in-use word in mmHg no longer exceeds reading + 2. Example: word 1000
        // gives a limit of 73.56, so the reading stops at 72; T then computes 1000 - 74 * 13.5951,
        // below 0, and stores 0.
        const double limit = double(g_datafile.boost_sensor_offset_word[size_t(sensor_in_use())]) * kMmHgPerKg;
        if (limit > g.boost_reading_mmhg + 2) {
            g.boost_reading_mmhg += 1;
            g.boost_reading_entered = true;
        }
        // Up is consumed even when the limit refuses it, so no later handler sees it.
        pass.key = {};
    } else if (k == plat::Key::ch('S') && !g_datafile.pim_scaling_suspect) {
        g.boost_calibration_mode = !g.boost_calibration_mode;
        pass.key = {};
    }
}

void boost_sensor_checks(const CheckData& in, PagePass& pass) {
    if (!pass.checks_due) return;
    // Reads only `in`, so the result follows the data passed rather than g_datafile.
    const int x = int(boost_sensor_slot(in.data));
    const float offset = in.data.boost_sensor_offset_word[size_t(x)];
    // Raised only while neither the change flag nor the session toggle is set and the offset is
    // above kLeastUsableOffset. The slot travels as the second index, which highlights that
    // entry's offset in draw_sensor_table and picks the word boost_sensor_change edits.
    if (!in.pages.boost_offset_changed && !in.config.session_toggles.map_calibration_done &&
        offset > kLeastUsableOffset)
        append_finding(pass.sink, {.page = kPage,
                                   .second_index = float(x),
                                   .check = kCheckCalibration,
                                   .weight_kind = Weight::Safety,
                                   .weight = 20,
                                   .fault_text = "Boost sensor calibration not done",
                                   .tweak_text = "Calibrated boost sensor",
                                   .detail_text = "Use your FC-Commander to calibrate your boost sensor offset - the earlier you do this the "
                                       "better!"});
    // The report's note belongs to the main loop, which takes it from the pass.
    if (offset <= kLeastUsableOffset) pass.boost_calibration_note = true;
}

// Each chart cell is the product of an RPM and a PIMV adjustment in percent, so 100 % x 100 % =
// 10000 is neutral. Example: 110 and 100 give 11000, a distance of 1000; if that is the largest,
// the scale becomes 214 / 1000 = 0.214.
void compute_global_adj_chart() {
    const DataFileState& d = g_datafile;
    PagesState& g = g_pages;
    double most = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            most = std::max(most, std::fabs(10000 - double(d.global_injection_adj_pimv[size_t(j)]) *
                                                       d.global_injection_adj_rpm[size_t(i)]));
    g.global_adj_chart_max = float(most);
    // Every product at 10000 leaves the scale at 0: each cell is black then.
    g.global_adj_chart_scale = most > 0 ? float(214 / most) : 0;
}

// With that scale the most distant cell reaches 214 before shading: above 10000 it gives red 214 *
// 0.8 + 50 = 221, and below it gives blue 214 + 40 = 254 with green at half of 214. A product of
// exactly 10000 is black.
plat::Color global_adj_colour(double q, double scale) {
    if (q > 10000) return plat::rgb(std::floor((q - 10000) * scale) * 0.8 + 50, 30, 30);
    if (q < 10000) {
        const double v = std::floor((10000 - q) * scale);
        return plat::rgb(0, v * 0.5, v + 40);
    }
    return g_ui.colour_black;
}

namespace {

void draw_hand_controller() {
    const UiState& s = g_ui;
    const PagesState& g = g_pages;
    plat::box(415, 94, 703, 298, s.colour_panel, true);
    plat::box(415, 134, 703, 274, s.colour_panel_light, true);
    plat::box(415, 244, 703, 298, s.colour_panel, true);
    plat::box(415, 94, 445, 298, s.colour_panel, true);
    plat::box(673, 94, 703, 298, s.colour_panel, true);
    plat::box(415, 94, 703, 298, s.colour_highlight);
    plat::color(s.colour_text);
    print_top(0, 69, "FC COMMANDER");
    plat::font_select(16);
    print_top(-1, 42, "APEXi");
    plat::color(s.colour_yellow);
    print_origin(-2, 42, "Boost Pressure");
    plat::font_select(22);
    print_origin(-1, 44, "mmHg");
    plat::font_select(36);
    print_origin(-6, 23, plat::format_picture("-###", g.boost_reading_mmhg));
    plat::font_select(14);
    plat::color(s.colour_white);
    if (!cursor_finding_tweaked()) {
        print_origin(8, 53, "Set your present value ");
        print_key_hint(std::string(1, kGlyphUp), "]");
        print_key_hint(std::string(1, kGlyphDown), "]");
    }
}

void draw_calibration_choice() {
    const UiState& s = g_ui;
    draw_page_panel(720, 94, 1185, 298, 144, 244);
    plat::color(s.colour_white);
    print_top(0, 101, "Smart map calibration selection");
    print_origin(0, 99, "   Boost offset correction only");
    print_origin(1, 99, "Use this before tuning a donor map");
    if (!g_datafile.pim_scaling_suspect) {
        print_origin(3, 93, "Boost offset correction with map recalibration");
        print_origin(4, 99, "Use this to preserve your tuned maps");
        locate_origin(8, 101);
        print_key_hint("S", "]elect boost calibration mode");
    }
    // The outline marks the active calibration mode, which is the first option's box while
    // boost_calibration_mode is off.
    if (!g_pages.boost_calibration_mode)
        plat::box(750, 148, 1155, 185, s.colour_highlight);
    else
        plat::box(750, 190, 1155, 227, s.colour_highlight);
}

void draw_sensor_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const int in_use = sensor_in_use();
    plat::color(s.colour_white);
    print_top(0, 0, "  MAP Boost Sensor Model, PIM Scale & Offset");
    print_top(3, 0, "Model");
    print_top(3, 13, std::string(1, kCornerLeft) + " Max Rating " + kCornerRight);
    print_top(3, 30, "Scale");
    print_top(3, 40, "Offset");
    print_top(4, 0, "Reference");
    print_top(4, 14, "Kg/cm" + kSquared);
    print_top(4, 23, "PSI");
    print_top(4, 30, "Kg/m" + kSquared + "/V");
    print_top(4, 40, "Kg/m" + kSquared);
    const int marked = marked_second(pass, kPage);
    for (int x = 0; x < 5; ++x) {
        const plat::Color colour = x == in_use ? s.colour_white : s.colour_grey_150;
        const double g = boost_sensor_full_scale(x);
        const int row = s.grid_row_origin + 3 + x;
        print_origin(3 + x, 0, boost_sensor_name(x), colour);
        // kg/cm2 in steps of 0.05: full scale 21667.7 gives 21667.7 / 10000 * 20 = 43.3, rounded
        // to 43, times 0.05 = 2.15. The PSI column gives 21667.7 * 0.00142233 = 30.8, shown as 31.
        print_origin(3 + x, 15, plat::format_picture("#.##", double(plat::round_even(g / 10000 * 100 / 5)) * 0.05));
        print_origin(3 + x, 23, plat::format_picture("##", double(plat::round_even(g * 0.00142233))));
        print_origin(3 + x, 30, plat::format_picture("#### ", d.boost_sensor_scale[size_t(x)]));
        const float offset = d.boost_sensor_offset_word[size_t(x)];
        // A positive word is shown with a leading minus, and it is highlighted when the marked
        // finding's second index is this entry.
        print_page_value(row, s.grid_column_origin + 39,
                         plat::format_picture(offset > 0 ? "-#####" : " #####", offset), colour, marked == x);
    }
}

void draw_sensor_model() {
    const UiState& s = g_ui;
    PagesState& g = g_pages;
    const int x = sensor_in_use();
    const double scale = g_datafile.boost_sensor_scale[size_t(x)];
    const std::string model = boost_sensor_model(scale);
    // Set while drawing, so boost_sensor_model_known follows the model shown on the last draw.
    g.boost_sensor_model_known = !model.empty();
    plat::color(s.colour_grey_150);
    print_top(12, 7, "Boost sensor model:");
    print_top(12, 27, model.empty() ? "Unknown" : model);
    plat::print(plat::format_picture(" #.# ", boost_sensor_rating_bar(boost_sensor_full_scale(x), scale)) +
                "Bar");
    plat::color(s.colour_white);
    plat::box(21, x * 14 + 194, 392, x * 14 + 209, s.colour_highlight);
}

void draw_incompatible_warning() {
    const UiState& s = g_ui;
    draw_page_panel(420, 94, 870, 298, 144, 274);
    plat::font_select(22);
    plat::color(s.colour_yellow);
    plat::print_at(600, 111, "WARNING");
    plat::font_select(14);
    plat::color(s.colour_text);
    print_top(3, 54, "Your MAP sensor is incompatible with Power FC");
    print_top(5, 54, "      Boost readings will be inaccurate,");
    print_top(7, 54, "   and will result in loss of performance.");
    print_top(9, 54, "   Refer to user manual for more details.");
    plat::color(s.colour_white);
}

void draw_adjustment_tables() {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(15, 358, 400, 675);
    plat::color(s.colour_white);
    print_origin(16, 0, "      Global Fuel Injection adjustments");
    print_origin(19, 0, "RPM");
    print_origin(19, 10, "Adj (%)");
    print_origin(19, 29, "PIMV (v)");
    print_origin(19, 39, "Adj (%)");
    for (int i = 0; i < 8; ++i) {
        print_origin(21 + 2 * i, 0, plat::format_picture("####", (i + 1) * 1000));
        print_origin(21 + 2 * i, 10, plat::format_picture("###.#", d.global_injection_adj_rpm[size_t(i)]));
        print_origin(21 + 2 * i, 29, plat::format_picture("#.# ", 1 + i / 2.0));
        print_origin(21 + 2 * i, 39, plat::format_picture("###.#", d.global_injection_adj_pimv[size_t(i)]));
    }
}

void draw_adjustment_chart() {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const int x = sensor_in_use();
    draw_page_panel(420, 358, 870, 675);
    plat::box(778, 408, 870, 675, s.colour_key_box, true);
    plat::box(420, 358, 870, 675, s.colour_highlight);
    plat::color(s.colour_white);
    print_origin(16, 60, "Global Inj Adjust (PIMV/PIM vs RPM)");
    for (int i = 0; i < 8; ++i) {
        print_origin(19, 56 + 4 * i, plat::format_picture("#k", i + 1));
    }
    for (int i = 0; i < 8; ++i) {
        const double volts = 1 + i / 2.0;
        print_origin(21 + 2 * i, 51, plat::format_picture("#.# ", volts));
        locate_origin(21 + 2 * i, 88);
        // The right column gives the pressure in kg/m2 at each voltage: scale 6600 and offset 1000
        // at 1.0 V give 5600.
        plat::print(plat::format_picture(
            "#####", double(d.boost_sensor_scale[size_t(x)]) * volts - d.boost_sensor_offset_word[size_t(x)]));
    }

    // Recomputed on every draw so the scale follows the adjustments as they stand.
    compute_global_adj_chart();
    const double scale = g_pages.global_adj_chart_scale;
    plat::box(465, 440, 721, 664, s.colour_key_box, true);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            // Column i takes the RPM adjustment and row j the PIMV adjustment; each cell is 32 by
            // 28 pixels.
            const double q = double(d.global_injection_adj_pimv[size_t(j)]) * d.global_injection_adj_rpm[size_t(i)];
            const double x1 = 465 + 32 * i, y1 = 440 + 28 * j, x2 = 465 + 32 * (i + 1), y2 = 440 + 28 * (j + 1);
            plat::box(x1 + 2, y1 + 2, x2 - 2, y2 - 2, s.colour_grey_150);
            plat::box(x1 + 6, y1 + 6, x2 - 6, y2 - 6, global_adj_colour(q, scale), true);
        }

    // The legend shades red upwards and blue downwards from the neutral line at y = 550, close to
    // the chart's brightest colours.
    for (int i = 0; i <= 107; i += 2) {
        plat::line(800, 550 - i, 825, 550 - i, plat::rgb(i * 1.6 + 50, 30, 30));
        plat::line(800, 550 + i, 825, 550 + i, plat::rgb(0, i, 2 * i + 40));
    }
    plat::font_select(10);
    plat::color(s.colour_white, s.colour_blue);
    plat::print_fill(true);
    plat::print_at(427, 430, " PIMV ");
    plat::print_at(728, 430, "  PIM  ");
    plat::print_at(830, 445, " Inj+ ");
    plat::print_at(830, 545, " 100% ");
    plat::print_at(830, 645, " Inj- ");
    plat::print_at(796, 420, "Legend");
    plat::print_fill(false);
    plat::font_select(14);
    plat::color(s.colour_white);
}

}  // namespace

void draw_boost_sensor_page(const PagePass& pass) {
    draw_page_panel(15, 94, 400, 298, 144, 274);
    if (boost_dialogue_shown(pass)) {
        draw_hand_controller();
        draw_calibration_choice();
    }
    draw_sensor_table(pass);
    draw_sensor_model();
    // The warning appears on the same condition that sets the report note in boost_sensor_checks.
    if (g_datafile.boost_sensor_offset_word[size_t(sensor_in_use())] <= kLeastUsableOffset)
        draw_incompatible_warning();
    draw_adjustment_tables();
    draw_adjustment_chart();
}

void show_boost_sensor_page(PagePass& pass) {
    // A key that settle_keys handles is cleared, so the dialogue does not act on it too.
    if (settle_keys(pass, kPage)) pass.key = {};
    boost_dialogue_keys(pass);
    draw_boost_sensor_page(pass);
    boost_sensor_checks(working_check_data(), pass);
}
