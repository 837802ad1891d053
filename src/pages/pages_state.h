// State of the settings pages that lives between passes or that other
// subsystems read: the reference tables, requests and inputs the pages set and
// the data-file writer carries out, and the split limits of the IGT page.
#pragma once
#include <array>
#include <string>

#include "pages/reference_tables.h"

struct PagesState : PageReferenceTables {
    bool recalc_on_export = false;          // injector correction page
    bool water_factor_merge_low = false;    // fuel factor tables page
    bool water_factor_merge_high = false;
    bool injector_rescale_pending = false;  // fuel injectors page
    bool boost_offset_changed = false;      // boost sensor page
    bool boost_calibration_mode = false;    // false: offset only; true: with map recalibration
    double boost_reading_mmhg = 0;          // hand-controller reading, engine off
    bool boost_reading_entered = false;     // Up has entered a reading on page 10
    // Boost sensor page: whether the model of the sensor in use is known and
    // the global adjustment chart's scale, found at every drawing.
    bool boost_sensor_model_known = false;
    float global_adj_chart_max = 0, global_adj_chart_scale = 0;
    bool soft_cut_rev_requested = false;    // idling page
    bool soft_cut_map_requested = false;
    bool soft_cut_rev_missing = false, soft_cut_map_missing = false;
    float soft_cut_rev_timing_limit = 5;   // until the idling page computes them
    float soft_cut_map_timing_limit = 5;
    int soft_cut_map_first_row = 0;
    // Idling page: derived on every run; the special functions page reads the
    // boost cut.
    float boost_cut_kgcm2 = 0;         // the highest boost the unit can cut at
    bool boost_cut_missing = false;    // a target breaches the cut of the unit's own limiter
    float map_limiter_kgcm2 = 0;       // the hard-cut MAP limiter, gauge
    int soft_cut_zone_row = 19;
    float dashpot_graph_scale = 0;
    float cranking_graph_max = 50, cranking_graph_y_scale = 0, cranking_graph_x_scale = 0;
    // Map scaling page: the scale of each axis chart.
    float scaling_graph_rpm_max = 1000, scaling_graph_pim_max = 1000;
    // Special functions page.
    float max_boost_for_injectors = 0;  // kg/cm2, computed while scanning
    // IGT map page: recomputed by the checks of every scan, kept until the next.
    float min_split = 0;               // smallest split wanted on boost
    bool last_column_split_15 = false;  // every cell of RPM column 19 has a split of 15
    // AE page: the pulse width last proposed for each generator row (elements
    // 0..4; 0 none). Kept for the rest of the run: a later scan's decay check
    // still uses it.
    std::array<float, 11> ae_recommended_pw_ms{};
    // Fuel injectors page: the bias target of the last scan (its tweak splits
    // the factors by it) and flags of the last draw.
    float rotor_bias_target_pct = 0;   // rear-to-front bias wanted: 0 or 1 %
    bool primary_lag_stock = false, secondary_lag_stock = false;  // stock lag tables for stock injectors
    bool primary_over_limit = false;   // primaries of 922 cc/min or more
    bool primary_lag_table_warning = false, secondary_lag_table_warning = false;
    bool injectors_at_limit = false;   // the base map asks for all the injectors give
    // Text notes page: the longest note line seen since the restart point, in
    // bytes with its id; only grows while a file is loaded.
    int note_width = 0;
};

extern PagesState g_pages;

// Calls f(s.member...) for every member of PagesState that holds what the
// user or a tweak set (the reference tables, the requests the export carries
// out, the entered readings), the same member of each state side by side.
// What the pages derive again on every run is left out. A member of that
// kind added to the struct is added here too: a U takes back what its T
// changed through this walk.
template <class F, class... S>
void for_each_pages_member(F&& f, S&... s) {
    f(s.ref_table_j...), f(s.decel_min_igl...), f(s.ref_table_i...), f(s.coolant_temp_points...);
    f(s.ref_table_f...), f(s.ref_table_g...), f(s.ref_table_h...), f(s.ref_table_a...);
    f(s.ref_sensor_volts...), f(s.ref_table_e...);
    f(s.default_igl_dwell_angle...), f(s.default_igt_dwell_angle...), f(s.default_dwell_factor...);
    f(s.dwell_rpm_axis...), f(s.dwell_voltage_axis...), f(s.lag_voltage_axis...), f(s.terminal_page_names...);
    f(s.recalc_on_export...), f(s.water_factor_merge_low...), f(s.water_factor_merge_high...);
    f(s.injector_rescale_pending...), f(s.boost_offset_changed...), f(s.boost_calibration_mode...);
    f(s.boost_reading_mmhg...), f(s.boost_reading_entered...);
    f(s.soft_cut_rev_requested...), f(s.soft_cut_map_requested...);
}
