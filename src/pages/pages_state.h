// State of the settings pages that lives between passes or that other
// subsystems read: the reference tables, requests and inputs the pages set and
// the data-file writer carries out, and the ignition pages' tweak scratch
// values and split limits.
#pragma once
#include <array>

#include "pages/reference_tables.h"

struct PagesState : PageReferenceTables {
    int recalc_on_export = 0;          // injector correction page
    int water_factor_merge_low = 0;    // fuel factor tables page
    int water_factor_merge_high = 0;
    int injector_rescale_pending = 0;  // fuel injectors page
    int boost_offset_changed = 0;      // boost sensor page
    int boost_calibration_mode = 0;    // 0 offset only, -1 with map recalibration
    double boost_reading_mmhg = 0;     // hand-controller reading, engine off
    bool boost_reading_entered = false;  // Up has entered a reading on page 10
    // Boost sensor page: the model and rating of the sensor in use and the
    // global adjustment chart's scale, found at every drawing.
    bool boost_sensor_model_known = false;
    float boost_sensor_max_bar = 1;    // 0.9 or 1.0
    float global_adj_chart_max = 0, global_adj_chart_scale = 0;
    int soft_cut_rev_requested = 0;    // idling page
    int soft_cut_map_requested = 0;
    int soft_cut_rev_missing = 0, soft_cut_map_missing = 0;
    float soft_cut_rev_timing_limit = 0;   // restart default 5
    float soft_cut_map_timing_limit = 0;   // restart default 5
    int soft_cut_map_first_row = 0;
    // IGL map page: scratch values of one tweak.
    float tweak_rise_lower_rpm = 0, tweak_rise_higher_rpm = 0, tweak_delta = 0;
    // IGT map page: recomputed by the checks of every scan, kept until the next.
    float min_split = 0;               // smallest split wanted on boost
    int last_column_split_15 = 0;      // -1: every cell of RPM column 19 has a split of 15
    // AE page: the pulse width last proposed for each generator row (elements
    // 0..4; 0 none). Kept for the rest of the run: a later scan's decay check
    // still uses it.
    std::array<float, 11> ae_recommended_pw_ms{};
};

extern PagesState g_pages;
