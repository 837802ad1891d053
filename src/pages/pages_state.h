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
    // Base fuel page: its figures of the maps as last drawn (base_fuel_stats.h),
    // and the legend flags its table and graphs set while drawing the cells.
    float power_at_fuel_cut = 0, duty_at_fuel_cut = 0;
    float power_at_target_boost = 0, duty_at_target_boost = 0;
    bool excessive_duty_seen = false, unstable_cell_seen = false, unstable_cell_flag = false,
         static_injection_seen = false;
    // Fuel injectors page: targets of the last scan and flags of the last draw.
    float rotor_bias_target_pct = 0;   // rear-to-front bias wanted: 0 or 1 %
    float staging_target_pct = 0;      // primary duty at which the secondaries start
    float overlap_target = 0;          // crank cycles, the overlap row checked last
    bool scaling_finding_raised = false;
    bool primary_lag_stock = false, secondary_lag_stock = false;  // stock lag tables for stock injectors
    bool primary_over_limit = false;   // primaries of 922 cc/min or more
    bool primary_lag_table_warning = false, secondary_lag_table_warning = false;
    bool injectors_at_limit = false;   // the base map asks for all the injectors give
    // Text notes page: the longest note line seen since the restart point, in
    // bytes with its id; only grows while a file is loaded.
    int note_width = 0;
};

extern PagesState g_pages;
