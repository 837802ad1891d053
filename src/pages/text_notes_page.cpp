/*
 * Draws the data file's free-text note lines inside a panel sized to fit them. update_notes_box
 * widens g_pages.note_width to the longest line it finds and turns that width and the line count
 * into the panel's pixel edges. show_text_notes_page then draws the panel, a heading with the line
 * count, and each line after its two-byte id.
 */
#include "pages/text_notes_page.h"

#include <algorithm>
#include <string>

#include "datafile/datafile_state.h"
#include "pages/page_panels.h"
#include "pages/pages_state.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/ui_state.h"

NotesBox update_notes_box() {
    const DataFileState& d = g_datafile;
    PagesState& g = g_pages;
    const int count = std::clamp(d.note_line_count, 0, kMaxNoteLines);
    // A note's width is its byte count: every byte is one glyph cell.
    for (int i = 0; i < count; ++i)
        g.note_width = std::max(g.note_width, int(d.data_file_records[size_t(kFirstNoteSlot + i)].size()));
    // note_width only grows, because it is kept in g_pages between calls; it is then held to
    // 42..144 cells.
    g.note_width = std::clamp(g.note_width, 42, 144);
    // Eight pixels per cell plus two spare cells: a width of 42 gives a right edge of 44 * 8 + 15
    // = 367. Ten lines give a bottom of 10 * 14 + 160 = 300; the bottom never goes past 750.
    return {(g.note_width + 2) * 8 + 15, std::min(count * 14 + 160, 750), count};
}

void show_text_notes_page(PagePass&) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const NotesBox box = update_notes_box();
    draw_page_panel(15, 94, box.right, box.bottom);
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin);
    plat::print("FC-Edit Text Notes (" + plat::format_picture("###", d.note_line_count) + " lines )");
    plat::color(s.colour_text);
    for (int i = 0; i < box.lines; ++i) {
        const std::string& line = d.data_file_records[size_t(kFirstNoteSlot + i)];
        plat::locate(s.grid_row_origin + i, s.grid_column_origin);
        // Raw bytes as glyphs, the "TT" id left out.
        if (line.size() > 2) plat::print(std::string_view(line).substr(2, 143));
    }
    plat::color(s.colour_white);
}
