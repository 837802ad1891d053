// Settings page 2, "IGT Map": the trailing ignition advance map shown as
// advance or as the split (leading minus trailing advance), the eight checks
// of the split and their tweaks. Tweaks and undos change the trailing map only.
#pragma once
#include "pages/page_table.h"

struct CarConfig;

// Tweak kinds of a page-2 finding; each is also the check that raises it.
enum IgtTweakKind {
    SplitZero = 1,
    SplitToMinimum = 2,
    SplitTo15 = 3,
    SplitSmoothDrop = 4,
    SplitTo4 = 5,
};

// The page routine: tweak or undo of the finding under the cursor, the view,
// then (while a scan is due for findings) the checks.
void show_igt_map_page(PagePass& pass);

// T and U on a finding of the page: the cell's trailing advance changed or
// back to the loaded split.
TweakResult igt_map_change(PagePass& pass, const FindingKey& k);
// The smallest split wanted on boost for the car configuration (10 .. 15).
float min_split_for_config();
float min_split_for_config(const CarConfig& c);
// The checks on the maps of `in`; one finding per failing cell. (The page
// keeps min_split and last_column_split_15 of each scan.)
void igt_map_checks(const CheckData& in, PagePass& pass);
// The map in the view chosen by map_view_mode, as advance or as split.
void draw_igt_map_page(const MapPass& pass);
