// What the frame benchmarks share: the headless screen with the program's
// font, the sample data file loaded as the selector leaves it, a scan of some
// pages or of the whole file, and the whole main screen redrawn with a page
// shown.
#pragma once
#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

#include "../tests/support/page_scan.h"
#include "config/file_car_config.h"
#include "datafile/sample_file.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "platform/canvas.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"

namespace benchframe {

// The headless 1200 x 768 screen and the program's font set, once; the
// program's folder is the working folder, as when the program runs.
inline void open_screen() {
    static const bool opened = [] {
        std::error_code ec;
        std::filesystem::current_path(QV_APP_DIR, ec);
        plat::screen_open(plat::ScreenMode::Headless);
        return plat::fonts_load(QV_APP_DIR "/Resources/lucon.ttf");
    }();
    (void)opened;
}

// A fresh program state with its colours, the working font selected.
inline void fresh_state() {
    open_screen();
    prog_clear_variables();
    set_palette();
    set_series_colours();
    set_state_colours();
    plat::font_select(14);
}

// The sample loaded as the selector leaves it, the working font selected.
inline void load_sample() {
    fresh_state();
    g_datafile.data_file_name = "Sample-FC3S.dat";
    open_data_file_bytes(sample_data_file_text());
}

// A full scan of the loaded file as the main loop runs it: the first pass on
// page 0 (which works out the thermostat temperature the fan checks use), Tab,
// then one pass per page with the page's checks, to the scan's end (the report
// it asks for is not opened).
inline void scan_loaded_file() {
    g_main_calls.show_analysis_report = nullptr;
    plat::clear_keys();
    g_main.redraw_requested = true;
    main_loop_pass();
    plat::key_push(plat::Key::ch(plat::chr::Tab));
    main_loop_pass();
    while (g_main.scan_running) main_loop_pass();
    g_main.report_requested = false;
}

// Redraws of the main screen with `page` shown, as they are.
inline void redraw_frames(benchmark::State& state, int page) {
    g_main.current_page = page;
    for (auto _ : state) {
        redraw_main_screen();
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}

inline void frame_of_page(benchmark::State& state, int page) {
    load_sample();
    redraw_frames(state, page);
}

}  // namespace benchframe
