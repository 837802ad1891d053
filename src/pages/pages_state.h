// State of the settings pages that lives between passes or that other
// subsystems read: the reference tables, requests and inputs the pages set and
// the data-file writer carries out, and the split limits of the IGT page.
#pragma once
#include <array>

#include "pages/reference_tables.h"

struct PagesState : PageReferenceTables {
    bool recalc_on_export = false;          // injector correction page
    bool water_factor_merge_low = false;    // fuel factor tables page
    bool water_factor_merge_high = false;
    bool injector_rescale_pending = false;  // fuel injectors page
    bool boost_offset_changed = false;      // boost sensor page
    bool boost_calibration_mode = false;    // false: offset only; true: with map recalibration
    double boost_reading_mmhg = 0;          // hand-controller reading, engine off
    bool soft_cut_rev_requested = false;    // idling page
    bool soft_cut_map_requested = false;
    bool soft_cut_rev_missing = false, soft_cut_map_missing = false;
    float soft_cut_rev_timing_limit = 5;   // until the idling page computes them
    float soft_cut_map_timing_limit = 5;
    int soft_cut_map_first_row = 0;
    // IGT map page: recomputed by the checks of every scan, kept until the next.
    float min_split = 0;               // smallest split wanted on boost
    bool last_column_split_15 = false;  // every cell of RPM column 19 has a split of 15
    // AE page: the pulse width last proposed for each generator row (elements
    // 0..4; 0 none). Kept for the rest of the run: a later scan's decay check
    // still uses it.
    std::array<float, 11> ae_recommended_pw_ms{};
};

extern PagesState g_pages;
