// The scan over the settings pages.
#pragma once

// The scan: start, step (with its 0.2 s wait) and end, banner, congratulations.
void start_scan();
void step_scan();
void draw_scan_banner();
void show_congratulations();
// Last settings page, the last page of a scan: 16 (the notes) when the file
// has notes, else 15.
int last_scan_page();
