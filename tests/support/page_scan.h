// A scan of some settings pages without the main loop: each page routine run
// once while a scan is due for findings, then the scan's end as the loop
// leaves it (findings in the table, the tweak view on).
#pragma once
#include <initializer_list>

#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/page_table.h"
#include "platform/canvas.h"
#include "ui/ui_state.h"

inline void scan_pages_of(std::initializer_list<int> pages) {
    MainState& m = g_main;
    m.scan_running = true;
    m.scan_finished = false;
    restart_findings();
    m.tweak_allowed = false;
    m.key_pressed = {};
    for (int page : pages) {
        m.current_page = page;
        PagePass pass = current_page_pass();
        run_page_routine(page, pass);
    }
    m.scan_running = false;
    m.scan_finished = true;
    close_findings();
    m.tweak_view = true;
}

// Runs the routine of `page` once with the pass the main loop would give it;
// the key is left as the routine leaves it.
inline void run_page(int page) {
    PagePass pass = current_page_pass();
    run_page_routine(page, pass);
    g_main.key_pressed = pass.key;
}

// The page drawn alone on a cleared screen.
inline void draw_page(int page) {
    plat::cls(g_ui.colour_black);
    g_main.current_page = page;
    run_page(page);
}
