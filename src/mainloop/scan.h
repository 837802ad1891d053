// The scan over the settings pages.
#pragma once

// The scan: start, step (with its 0.2 s wait) and end, banner, congratulations.
void start_scan();
void step_scan();
void draw_scan_banner();
void show_congratulations();
// Squares of the progress line: 16 with notes, else 15.
int scan_page_count();
// Last page of a scan: 16 with notes, else 15.
int last_scan_page();
