// The modal file chooser drawn inside the window and driven by keys: an open
// form (existing files of one filter, folders to browse) and a save form (the
// same list and a typed name field). The process's current folder never changes.
#pragma once
#include <cstddef>
#include <string>

#include "platform/canvas.h"

namespace plat {

enum class ChooserForm { Open, Save };

struct ChooserRequest {
    ChooserForm form = ChooserForm::Open;
    std::string title;
    std::string filter_description;  // e.g. "PFC files (*.dat)"
    std::string filter_pattern;      // wildcard (* and ?), matched without regard to case
    std::string start_folder;        // "" or "." for the current folder
    std::string proposed_name;       // save form: the name the field starts with
    std::string default_extension;   // save form: appended (after a dot) to a name without one
    size_t max_path = 0;             // a longer result counts as a cancel; 0: no limit
};

// Colours of the panel, given by the caller (the chooser has no palette of its own).
struct ChooserStyle {
    Color border = 0;        // outer outline
    Color outline = 0;       // highlight outlines
    Color body = 0;          // panel body
    Color text = 0;          // ordinary text
    Color dim = 0;           // hints and the filter line
    Color title = 0;         // the title
    Color folder = 0;        // folder names in the list
    Color select_fg = 0, select_bg = 0;  // the highlighted list entry
    Color field_fg = 0, field_bg = 0;    // the name field and the list's ground
    Color prompt = 0;        // the replace question and notices
};

// Runs the chooser until a choice or Esc: the full path of the chosen file, or
// "" on cancel. The save form asks before naming a file that exists, in any
// case of its name, and then names it by its real spelling. The canvas, the text state and the presentation mode are as
// before when it returns; the message timer is held back while it is open.
// Without a window it cancels as soon as no key is queued or scripted.
std::string choose_file(const ChooserRequest& request, const ChooserStyle& style);

// The question asked before an existing file is replaced: "<name> already
// exists. Replace it? (Y/N)", `name` being the existing file's spelling.
std::string replace_question(const std::string& name);

// Tests: called after every frame the chooser draws (nullptr: none).
void chooser_set_frame_hook(void (*hook)());

}  // namespace plat
