#include "config/config_state.h"

ConfigState g_config;

void config_restart_defaults() {
    ConfigState& c = g_config;
    c.launch_rpm_column = 16;
    c.launch_igl = 0;
    c.launch_igt_split = 15;
    c.launch_pim_row_low = 8;
    c.launch_pim_row_high = 14;
    c.launch_fuel_enrichment = 10;
    c.launch_hard_cut_rpm = 8300;
    c.session_toggles.store_config_in_file = true;
    c.session_toggles.map_calibration_done = true;
}
