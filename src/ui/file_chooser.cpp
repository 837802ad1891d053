/*
 * Builds the in-window file chooser from the program's palette. program_chooser_style maps palette
 * colours to the chooser's roles. choose_file_to_open fills an Open request whose title and filter
 * depend on the kind, then passes both to plat::choose_file.
 */
#include "ui/file_chooser.h"

#include "ui/ui_state.h"

plat::ChooserStyle program_chooser_style() {
    const UiState& s = g_ui;
    plat::ChooserStyle st;
    st.border = s.colour_black;
    st.outline = s.colour_highlight;
    st.body = s.colour_charcoal;
    st.text = s.colour_white;
    st.dim = s.colour_text_dim;
    st.title = s.colour_highlight;
    st.folder = s.colour_khaki;
    st.select_fg = s.colour_black;
    st.select_bg = s.colour_highlight;
    st.field_fg = s.colour_white;
    st.field_bg = s.colour_black;
    st.prompt = s.colour_yellow;
    return st;
}

std::string choose_file_to_open(const std::string& kind) {
    plat::ChooserRequest r;
    r.form = plat::ChooserForm::Open;
    // The comparison is exact and case-sensitive, so "dat" or an empty kind gets the log-file
    // title and filter.
    if (kind == "DAT") {
        r.title = "Quorvane PFC map file importer";
        r.filter_description = "PFC files (*.dat)";
        r.filter_pattern = "*.dat";
    } else {
        r.title = "Quorvane PFC log file importer";
        r.filter_description = "PFC log files (*.txt)";
        r.filter_pattern = "*.txt";
    }
    r.max_path = kOpenPathMax;
    return plat::choose_file(r, program_chooser_style());
}
