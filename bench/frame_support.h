// What the frame benchmarks share: the sample data file loaded as the
// selector leaves it, on the headless screen with the program's font.
#pragma once
#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"

inline void load_sample_for_frames() {
    static bool screen = false;
    if (!screen) {
        plat::screen_open(plat::ScreenMode::Headless);
        plat::fonts_load(QV_APP_DIR "/Resources/lucon.ttf");
        screen = true;
    }
    prog_clear_variables();
    set_defaults();
    set_palette();
    set_series_colours();
    set_state_colours();
    g_datafile.data_file_name = "Sample-FC3S.dat";
    read_data_file_bytes(sample_data_file_text());
    plat::font_select(14);
}
