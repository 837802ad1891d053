// Settings page 16, the text notes: the free-text note lines the data file
// carries after its records, in a box as wide as the longest line seen. No
// checks and no tweaks; a scan visits it only when the file has notes.
#pragma once
#include "pages/page_table.h"

void show_text_notes_page(PagePass& pass);

// The box's right edge and bottom (pixels) and the lines shown, after the
// widest note line has been taken into note_width.
struct NotesBox {
    int right = 0, bottom = 0, lines = 0;
};
NotesBox update_notes_box();
