/*
 * Builds the data-file writer's WriterRequests from the pages' pending flags, the session toggles,
 * the launch settings, the car configuration cells and the autotune flags, and afterwards copies
 * back what the write left of them. The global forms only pass g_pages and g_config to the
 * parameterized ones. Callers build the requests, let the writer work on them, and then call
 * take_page_requests with the result.
 */
#include "pages/export_requests.h"

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "config/file_car_config.h"
#include "pages/pages_state.h"

WriterRequests current_writer_requests(bool certify) { return writer_requests(g_pages, g_config, certify); }

WriterRequests writer_requests(const PagesState& p, const ConfigState& g, bool certify) {
    const SessionToggles& t = g.session_toggles;
    WriterRequests in;
    in.recalc_on_export = p.recalc_on_export;
    in.water_factor_merge_low = p.water_factor_merge_low;
    in.water_factor_merge_high = p.water_factor_merge_high;
    in.injector_rescale_pending = p.injector_rescale_pending;
    in.boost_offset_changed = p.boost_offset_changed;
    in.boost_calibration_mode = p.boost_calibration_mode;
    in.boost_reading_mmhg = p.boost_reading_mmhg;
    in.soft_cut_rev_requested = p.soft_cut_rev_requested;
    in.soft_cut_map_requested = p.soft_cut_map_requested;
    in.soft_cut_rev_timing_limit = p.soft_cut_rev_timing_limit;
    in.soft_cut_map_timing_limit = p.soft_cut_map_timing_limit;
    in.soft_cut_map_first_row = p.soft_cut_map_first_row;
    in.recalc_fuel_map = t.recalc_fuel_map;
    in.soft_rev_limiter = t.soft_rev_limiter;
    in.soft_boost_limiter = t.soft_boost_limiter;
    in.two_step_requested = t.two_step_requested;
    in.two_step_launch = g.car_config.two_step_launch;
    in.launch_rpm_column = g.launch_rpm_column;
    in.launch_igl = g.launch_igl;
    in.launch_igt_split = g.launch_igt_split;
    in.launch_pim_row_low = g.launch_pim_row_low;
    in.launch_pim_row_high = g.launch_pim_row_high;
    in.launch_fuel_enrichment = g.launch_fuel_enrichment;
    in.launch_hard_cut_rpm = g.launch_hard_cut_rpm;
    in.store_config_in_file = t.store_config_in_file;
    // Certifying works on a copy, so the global car configuration keeps its own flag; the flag is
    // only ever set here, never cleared.
    CarConfig car = g.car_config;
    if (certify) car.fuel_map_certified = true;
    in.car_config_cells = car_config_cells(car);
    // Even the parameterized form reads these two flags from the global autotune state.
    in.map_autotuned = g_autotune.map_autotuned;
    in.maps_regenerated = g_autotune.maps_regenerated;
    return in;
}

void take_page_requests(const WriterRequests& after) { take_page_requests(after, g_pages, g_config.session_toggles); }

// Only the request flags and soft-cut map limit are copied back; boost_offset_changed, the boost
// reading, the rev timing limit, the first map row and the launch settings are only read by the
// writer.
void take_page_requests(const WriterRequests& after, PagesState& p, SessionToggles& t) {
    p.recalc_on_export = after.recalc_on_export;
    p.water_factor_merge_low = after.water_factor_merge_low;
    p.water_factor_merge_high = after.water_factor_merge_high;
    p.injector_rescale_pending = after.injector_rescale_pending;
    p.boost_calibration_mode = after.boost_calibration_mode;
    p.soft_cut_rev_requested = after.soft_cut_rev_requested;
    p.soft_cut_map_requested = after.soft_cut_map_requested;
    p.soft_cut_map_timing_limit = after.soft_cut_map_timing_limit;
    t.recalc_fuel_map = after.recalc_fuel_map;
    t.soft_rev_limiter = after.soft_rev_limiter;
    t.soft_boost_limiter = after.soft_boost_limiter;
    t.two_step_requested = after.two_step_requested;
}
