// The message box, the blue confirmation box and the 5-second timer that
// takes a message off the screen again. Each box is drawn over the screen
// without the box shown before it (plat::Overlay), so boxes never mix.
#pragma once
#include <cstddef>
#include <string>

// Geometry of the message and confirmation boxes for a text of `length`
// characters, clamped to the canvas; the text column is at least 1 and the
// text is cut where the canvas ends.
struct BoxGeometry {
    double fill_x1 = 0, fill_x2 = 0;     // message box: the translucent fill
    double shade_x1 = 0, shade_x2 = 0;   // the shaded lines
    double outer_x1 = 0, outer_x2 = 0;   // outer outline
    double inner_x1 = 0, inner_x2 = 0;   // inner outline
    int text_col = 1;
    size_t text_chars = 0;               // characters that fit before the edge
};
BoxGeometry message_box_geometry(size_t length);
BoxGeometry confirmation_box_geometry(size_t length);
BoxGeometry congratulations_box_geometry(size_t length);

// Shows message_text in the message box, empties it and restarts the timer.
void show_message_box();
// Prints message_text on row 26 of a drawn box, empties it and restarts the
// 5-second timer.
void print_box_message(const BoxGeometry& g);
// The shaded red or blue box of a notice or a question at text row 26 with
// message_text, cut where the canvas ends, which is then emptied; nothing is shown.
void draw_notice_box(bool blue);
// Asks `question` in the blue box; true when the answer is "Y" (either case).
// The caller drops its key on any other answer.
bool confirm(const std::string& question);

// Handler of the 5-second message timer: ends the message box.
void on_message_timer();
