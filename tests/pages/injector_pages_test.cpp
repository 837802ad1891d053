// The fuel injectors (14), data integrity (15) and text notes (16) pages
// beyond the single checks of page 14: zero divisors, the warnings and the
// report's hardware note, the base map's power as it stands, the switch-box
// and redundancy findings, the note box, and golden images of the three pages.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/finding_fields.h"
#include "../support/golden.h"
#include "config/config_state.h"
#include "datafile/datafile.h"
#include "injector_fixture.h"
#include "pages/base_fuel_stats.h"
#include "pages/pages_state.h"
#include "platform/canvas.h"
#include "platform/numbers.h"
#include "ui/glyphs.h"
#include "ui/ui_state.h"

namespace injtest {
namespace {

constexpr const char* kGoldenFolder = "tests/pages/golden";

class InjectorPages : public igntest::PageTest {
protected:
    // The text at the working grid's (row, column), both from the page origins.
    static std::string cell(int row, int col, size_t len) {
        const std::string r = plat::screen_row(g_ui.grid_row_origin + row);
        const size_t at = size_t(g_ui.grid_column_origin + col - 1);
        return at < r.size() ? r.substr(at, len) : "";
    }
};

// Decision: nothing divides by a zero flow or a zero factor sum. The scaling
// figure prints "---", the bias 0.00 %, no staging finding is made, and the
// tweaks of what is found keep the words finite.
TEST_F(InjectorPages, ZeroPrimaryFlowAndRotorWordsDrawWithoutDividing) {
    ASSERT_TRUE(load_injector_file(injector_file({word(0, 0), word(1, 0), word(6, 0)}).text()));
    scan_pages_of({14});
    EXPECT_EQ(cell(0, 79, 11), " --- cc/min");
    EXPECT_EQ(cell(1, 26, 8), "  0.00 %");
    EXPECT_EQ(cell(8, 79, 7), " 0.00 %");
    EXPECT_FALSE(plat::screen_contains("NaN"));
    EXPECT_FALSE(plat::screen_contains("Inf"));
    
    ASSERT_EQ(g_findings.finding_total, 2);
    EXPECT_EQ(g_findings.findings[0].item, InjectorBias);
    EXPECT_EQ(g_findings.findings[1].item, 12);  // overlap row 2: its target is held at 1
    for (int i = 0; i < g_findings.finding_total; ++i) press_on_finding(i, 'T');
    EXPECT_EQ(g_datafile.injector_data[0], 0);
    EXPECT_EQ(g_datafile.injector_data[1], 0);
    draw_page(14);
    EXPECT_FALSE(plat::screen_contains("NaN"));
}

// The WARNING box for each combination of warnings, the lag table frames, and
// what the checks report for the report's hardware note.
TEST_F(InjectorPages, WarningsForEachCombinationAndTheHardwareNote) {
    const std::string lag_tables = " are still configured for stock injectors";
    const std::string stock_table = "  is still configured for stock injectors";
    const std::string program_these = "It's highly recommended you program these";
    const std::string data_sheet = "  values from your injectors data sheet";
    const std::string at_limit = "Your injectors are operating to their limits";
    const std::string upgrade = "     Consider upgrading your injectors";
    const std::string over_limit = "PFC does not properly support Pri >850cc/min";
    const std::string replace = "     Consider replacing your primaries";
    struct Line {
        int row, col;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        bool rich_top_column;  // the base map's top RPM column at 25 ms: 100 % duty and more
        std::vector<Line> lines;
        bool primary_frame, secondary_frame, note;
    };
    const std::vector<Case> cases = {
        {"none", {}, false, {}, false, false, false},
        {"primary lag table still stock for 650 cc/min primaries",
         {word(6, 650)},
         false,
         {{0, 98, " Your Primary Injector Lag vs Voltage table"}, {2, 99, stock_table}, {5, 99, program_these},
          {7, 99, data_sheet}},
         true, false, true},
        {"secondary lag table still stock for 950 cc/min secondaries",
         {word(7, 950)},
         false,
         {{0, 98, "Your Secondary Injector Lag vs Voltage table"}, {2, 99, stock_table}, {5, 99, program_these}},
         false, true, true},
        {"both lag tables",
         {word(6, 650), word(7, 950)},
         false,
         {{0, 98, "    Your Injectors Lag vs Voltage tables"}, {2, 99, lag_tables}, {5, 99, program_these}},
         true, true, true},
        {"injectors at their limit: the map asks for all they give",
         {word(7, 900)},
         true,
         {{0, 98, at_limit}, {2, 99, upgrade}},
         false, false, false},
        {"at their limit with the secondary table still stock",
         {word(7, 950)},
         true,
         {{0, 98, "Your Secondary Injector Lag vs Voltage table"}, {5, 99, program_these}, {10, 98, at_limit},
          {12, 99, upgrade}},
         false, true, true},
        {"primaries over the limit (and their table still stock)",
         {word(6, 950), word(7, 900)},
         false,
         {{0, 98, " Your Primary Injector Lag vs Voltage table"}, {5, 99, program_these}, {10, 98, over_limit},
          {12, 99, replace}},
         true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_injector_file(injector_file(c.edits).text()));
        if (c.rich_top_column)
            for (int p = 0; p < 20; ++p) g_datafile.base_fuel_map(19, p) = 25;
        plat::cls(g_ui.colour_black);
        scan_pages_of({14});
        EXPECT_EQ(plat::screen_contains("WARNING"), !c.lines.empty());
        for (const Line& l : c.lines) EXPECT_EQ(cell(l.row, l.col, l.text.size()), l.text) << l.text;
        EXPECT_EQ(plat::get_pixel(126, 500) == g_ui.colour_yellow, c.primary_frame);
        EXPECT_EQ(plat::get_pixel(246, 500) == g_ui.colour_yellow, c.secondary_frame);
        // What the checks report for the hardware note.
        PagePass pass = current_page_pass();
        pass.checks_due = true;
        run_page_routine(14, pass);
        EXPECT_EQ(pass.hardware_issue_found, c.note);
    }
    // The lamp of primaries over 922 cc/min is a yellow "X".
    ASSERT_TRUE(load_injector_file(injector_file({word(6, 950), word(7, 900)}).text()));
    draw_page(14);
    EXPECT_EQ(cell(8, 37, 1), "X");
}

// Decision: the base map's power comes from the maps as they stand when page
// 14 runs, not from page 4's last drawing: right after loading and again after
// a hand edit of the base map.
TEST_F(InjectorPages, BasemapPowerFollowsTheCurrentMaps) {
    ASSERT_TRUE(load_injector_file(injector_file({word(7, 900)}).text()));
    auto shown = [] {
        const double power = base_fuel_stats(current_map_pass().fuel_cut_pressure, false).power_at_fuel_cut;
        return "~ " + plat::number_text(std::nearbyint(power / 10) * 10) + "WHP";
    };
    draw_page(14);
    const std::string before = shown();
    EXPECT_NE(before, "~  0WHP");
    EXPECT_EQ(cell(13, 78, before.size()), before);
    EXPECT_FALSE(g_pages.injectors_at_limit);
    for (int p = 0; p < 20; ++p) g_datafile.base_fuel_map(19, p) = 25;
    draw_page(14);
    EXPECT_EQ(cell(13, 78, 9), "~  370WHP");
    EXPECT_EQ(cell(12, 78, 9), "~  370WHP");
    EXPECT_TRUE(g_pages.injectors_at_limit);
    // An external boost controller: never at the limit.
    g_config.car_config.boost_limiter = true;
    draw_page(14);
    EXPECT_FALSE(g_pages.injectors_at_limit);
}

// Page 14 with its WARNING box and the lag graphs, the staging finding under
// the cursor marked in the left and right panels.
TEST_F(InjectorPages, GoldenInjectorsPageWithWarningAndFinding) {
    ASSERT_TRUE(load_injector_file(injector_file({word(6, 650), word(0, 27730), word(1, 27840), word(2, 32773),
                                                  word(4, 32773), word(8, 350), {"92", 0, 130, true}})
                                       .text()));
    scan_pages_of({14});
    ASSERT_EQ(g_findings.finding_total, 1);
    ASSERT_EQ(g_findings.findings[0].item, InjectorStaging);
    g_main.tweak_allowed = true;
    g_findings.finding_cursor = 0;
    draw_page(14);
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "injectors_warning_staging_finding", 15, 94, 1171, 643));
}

// ---- Page 15 ------------------------------------------------------------------

// The switch-box characters: which findings, the user cells shown, then T
// blanks them and U puts back what was loaded.
TEST_F(InjectorPages, SwitchBoxFindingsTweakAndUndo) {
    struct Case {
        const char* cells;
        std::vector<int> items;
        const char* marks;  // the user cells, the car configuration's five after them
    };
    const Case cases[] = {
        {"   ", {}, "...*****"},
        {"ABC", {IntegritySwitchBoxOptions, IntegrityAntiLagOptions}, "********"},
        {"A  ", {IntegritySwitchBoxOptions}, "*..*****"},
        {"  C", {IntegrityAntiLagOptions}, "..******"},
    };
    const std::string v2_fault = "Tweak to clear custom FC-Box data", antilag_fault = "Tweak to clear antilag FC-Box data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        DataFileBuilder f = injector_file();
        f.set_text("AD", 0, c.cells);
        ASSERT_TRUE(load_injector_file(f.text()));
        scan_pages_of({15});
        
        EXPECT_EQ(cell(18, 79, 8), c.marks);
        ASSERT_EQ(g_findings.finding_total, int(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) {
            const bool v2 = c.items[i] == IntegritySwitchBoxOptions;
            EXPECT_EQ(g_findings.findings[i].item, c.items[i]);
            EXPECT_EQ(g_findings.findings[i].fault_text, v2 ? v2_fault : antilag_fault);
            EXPECT_EQ(g_findings.findings[i].tweak_text, v2 ? "Cleared unused custom FC-Box switch control data"
                                                  : "Cleared unused custom FC-Box antilag switch data");
            EXPECT_FLOAT_EQ(safety_weight(g_findings.findings[i]), 1);
        }
        const DataFileState& d = g_datafile;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const std::string loaded = d.fcbox_v2_options + d.fcbox_antilag_option_a + d.fcbox_antilag_option_b;
            std::string tweaked = loaded;
            if (c.items[i] == IntegritySwitchBoxOptions) tweaked[0] = ' ';
            else tweaked.replace(1, 2, "  ");
            press_on_finding(int(i), 'T');
            EXPECT_EQ(g_findings.findings[i].status, FindingTweaked);
            EXPECT_EQ(d.fcbox_v2_options + d.fcbox_antilag_option_a + d.fcbox_antilag_option_b, tweaked);
            press_on_finding(int(i), 'U');
            EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
            EXPECT_EQ(d.fcbox_v2_options + d.fcbox_antilag_option_a + d.fcbox_antilag_option_b, loaded);
        }
    }
}

// The three custom switches are bits 128, 1 and 4 of the first cell's code
// less 32 (codes below 32 as they are); lit lamps are green.
TEST_F(InjectorPages, SwitchBoxLampsFollowTheBits) {
    struct Case {
        int code;
        bool s1, s2, s3;
    };
    const Case cases[] = {
        {' ', false, false, false}, {32 + 128, true, false, false}, {'A', false, true, false},
        {'$', false, false, true},  {5, false, true, true},         {32 + 133, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        DataFileBuilder f = injector_file();
        f.set_byte("AD", 0, c.code);
        ASSERT_TRUE(load_injector_file(f.text()));
        draw_page(15);
        std::vector<bool> lit;
        for (const plat::TextRun& r : plat::text_runs())
            if (r.text == " " + std::string(1, kGlyphSun) + " " && r.y == (g_ui.grid_row_origin + 31 - 1) * 14 &&
                r.x < 450)
                lit.push_back(r.fg == g_ui.colour_green);
        EXPECT_EQ(lit, (std::vector<bool>{c.s1, c.s2, c.s3}));
    }
}

// Redundant segments: a record line repeated before F5 counts; the tweak
// shows 0 and the undo leaves it so; a missing record 97 alone counts 0.
TEST_F(InjectorPages, RedundantSegments) {
    const DataFileBuilder f = injector_file();
    std::string bytes = f.text();
    const std::string repeated = f.rec[size_t(record_slot_of("8D"))] + "\r\n";
    bytes.insert(bytes.find("\r\nF5") + 2, repeated);
    ASSERT_TRUE(load_injector_file(bytes));
    scan_pages_of({15});
    ASSERT_EQ(g_findings.finding_total, 1);
    expect_finding(0, {15, IntegrityRedundantSegments, 0, " 1 redundant/bad data segments",
                       "Cleaned  1 redundant/bad data segments",
                       "These redundant or bad segments must be deleted (known bug from older FC-Edit versions)",
                       Weight::Safety, 2, 0});
    EXPECT_EQ(cell(18, 109, 28), "Redundant data segments:   1");
    press_on_finding(0, 'T');
    EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
    EXPECT_EQ(cell(18, 109, 28), "Redundant data segments:   0");
    press_on_finding(0, 'U');
    EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
    EXPECT_EQ(redundant_segment_count(), 0);

    DataFileBuilder without_97 = injector_file();
    without_97.r("97").clear();
    ASSERT_TRUE(load_injector_file(without_97.text()));
    EXPECT_EQ(redundant_segment_count(), 0);
    scan_pages_of({15});
    EXPECT_EQ(g_findings.finding_total, 0);
}

// Page 15 with both switch-box findings, the anti-lag one under the cursor;
// a lock on, the unit's type not 2.
TEST_F(InjectorPages, GoldenDataIntegrityPage) {
    DataFileBuilder f = injector_file();
    f.set_text("AD", 0, "\xE5" "AB");
    f.set_byte("F4", 0, 3);
    ASSERT_TRUE(load_injector_file(f.text()));
    scan_pages_of({15});
    ASSERT_EQ(g_findings.finding_total, 2);
    g_main.tweak_allowed = true;
    g_findings.finding_cursor = 1;
    g_datafile.data_file_records[size_t(record_slot_of("AC"))].replace(6, 2, "FF");  // a lock as the unit shows it
    draw_page(15);
    EXPECT_EQ(cell(2, 22, 2), "ON");
    EXPECT_EQ(cell(18, 0, 8), "Type:  3");
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "data_integrity_antilag_finding", 15, 94, 1171, 643));
}

// Decision: the sensor names and the model text are raw bytes, one glyph cell
// each; only a blank is left out of a name.
TEST_F(InjectorPages, NamesAndModelAreRawBytes) {
    DataFileBuilder f = injector_file();
    f.set_text("DD", 0, std::string("A\tB") + '\0');
    f.set_text("DD", 4, "C D ");
    f.set_text("F3", 0, std::string("13B\tR") + '\0' + "EW");
    ASSERT_TRUE(load_injector_file(f.text()));
    draw_page(15);
    EXPECT_EQ(cell(0, 110, 4), std::string("A\tB") + '\0');
    EXPECT_EQ(cell(1, 110, 3), "CD ");
    bool model = false;
    for (const plat::TextRun& r : plat::text_runs())
        model = model || (r.x == 524 && r.y == 153 && r.text == std::string("13B\tR") + '\0' + "EW");
    EXPECT_TRUE(model);
}

// ---- Page 16 ------------------------------------------------------------------

// The note box: one short note gives the least width; a 200-byte line widens
// it to 144 and shows 143 characters; 41 notes reach y 734; the width only
// grows while the file is loaded.
TEST_F(InjectorPages, NoteBoxEdges) {
    struct Case {
        std::vector<std::string> notes;
        int right, bottom, width;
    };
    const std::string long_note = "TT" + std::string(198, 'n');
    const Case cases[] = {
        {{"TT short"}, 367, 174, 42},
        {{"TT short", long_note}, (144 + 2) * 8 + 15, 188, 144},
        {std::vector<std::string>(41, "TT" + std::string(60, 'x')), (62 + 2) * 8 + 15, 734, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes.size());
        DataFileBuilder f = injector_file();
        f.notes = c.notes;
        ASSERT_TRUE(load_injector_file(f.text()));
        draw_page(16);
        const NotesBox box = update_notes_box();
        EXPECT_EQ(box.right, c.right);
        EXPECT_EQ(box.bottom, c.bottom);
        EXPECT_EQ(g_pages.note_width, c.width);
        EXPECT_EQ(plat::get_pixel(c.right, 120), g_ui.colour_highlight);
        EXPECT_EQ(plat::get_pixel(100, c.bottom), g_ui.colour_highlight);
        const std::string title =
            "FC-Edit Text Notes (" + plat::format_picture("###", double(c.notes.size())) + " lines )";
        EXPECT_EQ(cell(-3, 0, title.size()), title);
        if (c.notes.size() == 2) {
            EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 1).substr(3), std::string(143, 'n'));
        }
    }
    // Shorter notes later in the same run leave the width as it was.
    for (int i = 0; i < 41; ++i) g_datafile.data_file_records[size_t(kFirstNoteSlot + i)] = "TT x";
    draw_page(16);
    EXPECT_EQ(g_pages.note_width, 62);
}

// Decision: a note's bytes are glyphs, one cell each: a TAB and a 00 byte
// neither end the line nor move the text after them, and the width counts them.
TEST_F(InjectorPages, NoteBytesAreGlyphsOfOneCell) {
    DataFileBuilder f = injector_file();
    const std::string note = std::string("TTtab\there") + '\0' + "zero" + std::string(40, '.');
    f.notes = {note};
    ASSERT_TRUE(load_injector_file(f.text()));
    ASSERT_EQ(g_datafile.data_file_records[size_t(kFirstNoteSlot)], note);
    draw_page(16);
    EXPECT_EQ(g_pages.note_width, int(note.size()));
    const std::string row = plat::screen_row(g_ui.grid_row_origin);
    EXPECT_EQ(row.substr(3, 13), std::string("tab\there") + '\0' + "zero");
    EXPECT_EQ(row.substr(16, 40), std::string(40, '.'));
}

// Page 16 with a TAB and a 00 byte in its notes.
TEST_F(InjectorPages, GoldenTextNotesPage) {
    DataFileBuilder f = injector_file();
    f.notes = {"TT Track day map, 1.0 bar", std::string("TTtab\tand zero") + '\0' + "bytes stay in place",
               "TT" + std::string(60, '-')};
    ASSERT_TRUE(load_injector_file(f.text()));
    draw_page(16);
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "text_notes_raw_bytes", 15, 94, 600, 120));
}

}  // namespace
}  // namespace injtest
