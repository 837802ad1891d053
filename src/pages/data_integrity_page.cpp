/*
 * Draws settings page 15 from g_datafile: the terminal access locks of record AC, the sensor names
 * of record DD, which of eight user cells hold data, the switch-box and car configuration lamps,
 * the model, type and version, and the redundant segment count. Two kinds of finding follow:
 * non-blank switch-box option strings and a positive segment count. A finding's item ties it to
 * the value highlighted in the drawing and to data_integrity_change. T blanks the option strings
 * or resets the segment counters, and U restores the loaded option strings.
 */
#include "pages/data_integrity_page.h"

#include <string>

#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "pages/findings.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "pages/settle.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "platform/canvas.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

namespace {

constexpr int kPage = 15;

// The checks of the page (a finding's check).
enum IntegrityCheck {
    IntegrityCheckSwitchBox = 1,
    IntegrityCheckAntiLag = 2,
    IntegrityCheckSegments = 3,
};

// A switch-box cell holds nothing when it is a blank (a record without the
// byte counts as blank too: the writer pads it with one).
bool blank(const std::string& cell) { return cell.empty() || cell == " "; }
// One user cell as one character.
char cell_char(const std::string& cell) { return cell.empty() ? ' ' : cell[0]; }

// Lamps " " + character 15 (+ " " when `spaced`) at the cursor: green when
// on, colour_text when off; on the status colour of the finding under the
// cursor when `marked`.
void sun_lamp(bool on, bool spaced, bool marked) {
    const UiState& s = g_ui;
    const plat::Color fg = on ? s.colour_green : s.colour_text;
    if (marked) {
        plat::color(fg, marked_colour());
        plat::print_fill(true);
    } else {
        plat::color(fg);
    }
    plat::print(std::string(" ") + kGlyphSun + (spaced ? " " : ""));
    // Filling is switched off after every lamp so later prints are not drawn on the marked colour.
    plat::print_fill(false);
}

void draw_access_locks() {
    const UiState& s = g_ui;
    draw_page_panel(15, 94, 315, 320);
    print_top(0, 1, "PFC Terminal Settings access locks", s.colour_white);
    const std::string& locks = record_of(g_datafile, "AC");
    for (int i = 0; i < 10; ++i) {
        // A lock counts as on only when its byte is 255; any other value shows OFF. Page names
        // start at index 1 of terminal_page_names.
        const bool on = record_byte(locks, i) == 255;
        print_origin(i, 0, g_pages.terminal_page_names[size_t(i + 1)], s.colour_white);
        print_origin(i, 22, on ? "ON" : "OFF", s.colour_white);
        const double y = 14.0 * i;
        plat::box(240, 155 + y, 250, 165 + y, on ? s.colour_key_green : s.colour_text_dim, true);
        // The shackle: closed when the lock is on.
        plat::box(247, 157 + y, 248, (on ? 159 : 158) + y, s.colour_black, true);
        plat::box(241, 160 + y, 249, 164 + y, s.colour_black, true);
        plat::box(242, 157 + y, 243, 159 + y, s.colour_black, true);
        plat::box(243, 156 + y, 247, 157 + y, s.colour_black, true);
    }
}

// Record DD: names 1-8 of four bytes, then 9-24 of three; blanks are left out.
void draw_sensor_names() {
    const UiState& s = g_ui;
    draw_page_panel(885, 94, 1185, 320);
    print_top(0, 118, "Sensor names list", s.colour_white);
    const std::string& names = record_of(g_datafile, "DD");
    for (int k = 0; k < 24; ++k) {
        // Bytes 0-31 hold the first eight names of four bytes each, and bytes 32-79 hold the other
        // sixteen of three. Example: k = 9 reads bytes 35-37.
        const int first = k < 8 ? 4 * k : 32 + 3 * (k - 8), size = k < 8 ? 4 : 3;
        std::string name;
        for (int n = first; n < first + size; ++n) {
            const int b = record_byte(names, n);
            // Bytes below 0 returned by record_byte are dropped, and so are spaces anywhere in the
            // name.
            if (b >= 0 && b != ' ') name += char(b);
        }
        // Eight names per column, in three columns.
        const double col = k < 8 ? 110 : (k < 16 ? 124 : 139);
        print_origin(k % 8, col, name, s.colour_white);
    }
}

void draw_user_cells() {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    for (auto [x, commands] : {std::pair{600, "D78"}, std::pair{580, "D39L415D39"}, std::pair{620, "D39R415D39"}}) {
        plat::pset(x, 446, s.colour_highlight);
        plat::draw(commands, s.colour_highlight);
    }
    draw_page_panel(450, 346, 750, 446);
    print_top(18, 55, "User Programmable Data (x8 cells)", s.colour_white);
    print_origin(18, 55, "Occupied data cells:", s.colour_white);
    std::string cells;
    // Eight cells: the first characters of the three option strings, then the first five
    // characters of car_config_text, padded with spaces. Example: blank options and "12~45" give "
    // 12~45", marked "...*****".
    cells += cell_char(d.fcbox_v2_options);
    cells += cell_char(d.fcbox_antilag_option_a);
    cells += cell_char(d.fcbox_antilag_option_b);
    cells += d.car_config_text.substr(0, 5);
    cells.resize(8, ' ');
    std::string marks;
    for (char c : cells) marks += c == ' ' ? '.' : '*';
    print_origin(18, 77, "[ ", s.colour_white);
    print_on(marks, s.colour_white, s.colour_panel);
    plat::print(" ]");
}

void draw_switch_boxes(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const int marked = marked_item(pass, kPage);

    draw_page_panel(15, 524, 315, 624);
    print_top(31, 0, "FC-Box V2.0 custom switches options", s.colour_white);
    // Codes of 32 and up lose 32 before the bits are read, and lamps 1, 2 and 3 show bits 128, 1
    // and 4. Example: '%' (37) gives 5, so lamp 1 is off and lamps 2 and 3 are on.
    const int code = (unsigned char)cell_char(d.fcbox_v2_options);
    const int bits = code >= 32 ? code - 32 : code;
    print_origin(31, 0, "FC-Box Options 1,2,3:", s.colour_white);
    print_origin(31, 24, "[", s.colour_white);
    for (int bit : {128, 1, 4}) sun_lamp((bits & bit) != 0, true, marked == IntegritySwitchBoxOptions);
    plat::color(s.colour_white);
    plat::print("]");

    draw_page_panel(450, 524, 750, 624);
    print_top(31, 55, "Older version FC-Box V1.x options", s.colour_white);
    print_origin(31, 55, "FC-Box Antilag Options:", s.colour_white);
    print_origin(31, 79, "[", s.colour_white);
    for (const std::string* option : {&d.fcbox_antilag_option_a, &d.fcbox_antilag_option_b})
        sun_lamp(!blank(*option), true, marked == IntegrityAntiLagOptions);
    plat::color(s.colour_white);
    plat::print("]");

    draw_page_panel(885, 524, 1185, 624);
    print_top(31, 109, "Quorvane car configuration storage", s.colour_white);
    print_origin(31, 109, "Usage: [", s.colour_white);
    const std::string& c = d.car_config_text;
    auto code_at = [&](size_t i) { return i < c.size() ? int((unsigned char)c[i]) : 0; };
    // All twelve lamps stay dark unless the third character is '~'. Lamp 0 needs a code above 47
    // at position 0, lamps 1-3 at position 1, and lamps 4-11 at both positions 3 and 4. Because
    // code_at gives 0 past the end, a short string lights none of these.
    const bool ours = c.size() > 2 && c[2] == '~';
    for (int lamp = 0; lamp < 12; ++lamp) {
        bool on = false;
        if (lamp == 0) on = ours && code_at(0) > 47;
        else if (lamp <= 3) on = ours && code_at(1) > 47;
        else on = ours && code_at(3) > 47 && code_at(4) > 47;
        sun_lamp(on, false, false);
    }
    plat::color(s.colour_white);
    plat::print(" ]");

    plat::color(s.colour_highlight);
    for (double x : {1032, 596, 161}) plat::print_at(x, 524, std::string(1, kGlyphDown));
    plat::color(s.colour_white);
}

void draw_model_type_version() {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(450, 94, 750, 194);
    print_top(0, 64, "PFC model name", s.colour_white);
    plat::font_select(32);
    plat::color(s.colour_text);
    plat::print_at(524, 153, d.ecu_model_text);
    plat::font_select(14);

    draw_page_panel(15, 346, 315, 446);
    print_top(18, 14, "PFC type", s.colour_white);
    print_origin(18, 0, "Type:", s.colour_white);
    const int type = record_byte(record_of(g_datafile, "F4"), 0);
    // Type 2 is shown by name, and any other byte as its number.
    plat::print(type == 2 ? " Mazda RX7, speed density mode" : " " + plat::number_text(type));

    draw_page_panel(450, 220, 750, 320);
    print_top(9, 63, "PFC version number", s.colour_white);
    plat::font_select(32);
    plat::color(s.colour_text);
    plat::print_at(560, 279, d.ecu_version_text);
    plat::font_select(14);
    plat::color(s.colour_white);
}

void draw_redundancy(const PagePass& pass) {
    const UiState& s = g_ui;
    draw_page_panel(885, 346, 1185, 446);
    print_top(18, 118, "Data Redundancy", s.colour_white);
    print_origin(18, 109, "Redundant data segments: ", s.colour_white);
    // The count is printed at the cursor column where the label ends, highlighted when the segment
    // finding is marked.
    print_page_value(origin_row(18), plat::cursor_col(), " " + plat::number_text(redundant_segment_count()),
                     s.colour_white, marked_item(pass, kPage) == IntegrityRedundantSegments);
    plat::color(s.colour_white);
}

}  // namespace

int redundant_segment_count() { return redundant_segment_count(g_datafile); }

// Example: f5_line_index 62 and one missing record give 62 - 59 + 1 = 4. The tweak's values, 59
// and 0, give 0, and check_redundant_segments treats 0 or less as none.
int redundant_segment_count(const DataFileState& d) {
    return d.f5_line_index - 59 + d.missing_record_count;
}

TweakResult data_integrity_change(PagePass&, const FindingKey& k) {
    DataFileState& d = g_datafile;
    if (k.item == IntegritySwitchBoxOptions) {
        // T blanks the string, and U puts back the character loaded for it.
        d.fcbox_v2_options = k.tweaking ? " " : d.config_char_1_loaded;
    } else if (k.item == IntegrityAntiLagOptions) {
        d.fcbox_antilag_option_a = k.tweaking ? " " : d.config_char_2_loaded;
        d.fcbox_antilag_option_b = k.tweaking ? " " : d.config_char_3_loaded;
    } else if (k.item == IntegrityRedundantSegments && k.tweaking) {
        // The writer puts out each record once, in id order: the next export
        // has no redundant segment left.
        d.f5_line_index = 59;
        d.missing_record_count = 0;
    } else {
        return {};
    }
    return tweak_applied();
}

void data_integrity_checks(const CheckData& in, PagePass& pass) {
    // The switch-box check may add two findings and the segment check one.
    check_switch_box_data(in, pass);
    check_redundant_segments(in, pass);
}

void check_switch_box_data(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    // Each finding's item is the value draw_switch_boxes compares with marked_item, so the lamps
    // of the finding under the cursor are highlighted.
    if (!blank(d.fcbox_v2_options))
        append_finding(pass.sink, {.page = kPage,
                                   .item = IntegritySwitchBoxOptions,
                                   .check = IntegrityCheckSwitchBox,
                                   .weight_kind = Weight::Safety,
                                   .weight = 1,
                                   .fault_text = "Tweak to clear custom FC-Box data",
                                   .tweak_text = "Cleared unused custom FC-Box switch control data",
                                   .detail_text = "This data may be safely deleted if you are not using the custom FC-Box switches control"});
    if (!blank(d.fcbox_antilag_option_a) || !blank(d.fcbox_antilag_option_b))
        append_finding(pass.sink, {.page = kPage,
                                   .item = IntegrityAntiLagOptions,
                                   .check = IntegrityCheckAntiLag,
                                   .weight_kind = Weight::Safety,
                                   .weight = 1,
                                   .fault_text = "Tweak to clear antilag FC-Box data",
                                   .tweak_text = "Cleared unused custom FC-Box antilag switch data",
                                   .detail_text = "This data may be safely deleted if you are not using the anti-lag feature on the older "
                                       "version FC-Box"});
}

void check_redundant_segments(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const int r = redundant_segment_count(in.data);
    if (r <= 0) return;
    // The fault text is reused for the tweak text: r = 3 gives "3 redundant/bad data segments" and
    // "Cleaned 3 redundant/bad data segments".
    const std::string fault = plat::number_text(r) + " redundant/bad data segments";
    append_finding(pass.sink, {.page = kPage,
                               .item = IntegrityRedundantSegments,
                               .check = IntegrityCheckSegments,
                               .weight_kind = Weight::Safety,
                               .weight = 2,
                               .fault_text = fault,
                               .tweak_text = "Cleaned " + fault,
                               .detail_text = "These redundant or bad segments must be deleted (known bug from older FC-Edit versions)"});
}

void show_data_integrity_page(PagePass& pass) {
    settle_keys(pass, kPage);
    draw_access_locks();
    draw_sensor_names();
    draw_user_cells();
    draw_switch_boxes(pass);
    draw_model_type_version();
    draw_redundancy(pass);
    // Checks run after drawing, on the working check data rather than directly on g_datafile.
    data_integrity_checks(working_check_data(), pass);
}
