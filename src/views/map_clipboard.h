// Copy of the current map page's map to the desktop's clipboard, the help line
// of the finding under the cursor and the explorer's datalog status box.
#pragma once
#include <string>


inline constexpr const char* kMapCopiedMessage = "Map data has been copied to clipboard";

// The label and the text of the copy for a page as its views stand (20 lines of
// 20 TAB-separated fields, each line ending CR LF). Empty for other pages.
struct MapCopy {
    std::string label, text;
};
MapCopy map_clipboard_copy(int page);
// The text of one cell of the copy.
std::string map_clipboard_cell(int page, int n, int p);
// Wheel power of a cell as the power view copies it: scaled back when the duty
// is above 100 %, then held at 1000 (sets cell_power and cell_duty).
float copied_cell_power(int n, int p);

// On pages 1 to 4: puts the copy on the clipboard, sets clipboard_label, shows
// the message and sounds the bell. Other pages: nothing.
void copy_map_to_clipboard(int current_page);

// "Help: " and the first 134 characters of the detail text.
std::string finding_help_text(const std::string& detail);
// The help line of a finding's detail text into the message box.
void show_finding_help(const std::string& detail);

// The "Datalog status" box of the autotune panel.
void draw_datalog_status();
