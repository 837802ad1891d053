#include "config/file_car_config.h"

namespace {

int bit(bool flag) { return flag ? 1 : 0; }
bool flag(int bits, int bit) { return ((bits >> bit) & 1) != 0; }

}  // namespace

CarConfigCells car_config_cells(const CarConfig& c) {
    CarConfigCells cells;
    cells.c1 = bit(c.fc3s_model) + 2 * bit(c.two_step_launch);
    cells.c2 = bit(c.lower_intake_manifold) + 2 * bit(c.flywheel_type) + 4 * bit(c.turbo_heat_shields) +
               ((c.ignition_type & 2) ? 8 : 0) + 16 * bit(c.radiator_size) + 32 * bit(c.intercooler_type) +
               64 * bit(c.fuel_map_certified);
    cells.c4 = (c.air_flow_mods & 7) + 8 * (c.thermostat_type & 3) + 32 * bit(c.boost_limiter) +
               64 * bit(c.oil_metering);
    cells.c5 = bit(c.isc_valve_status) + ((c.ignition_type & 1) ? 2 : 0) + 4 * bit(c.fuel_octane) +
               8 * bit(c.turbo_setup) + 16 * bit(c.iat_sensor_location) + 32 * bit(c.fuel_rail_temp_sensor) +
               64 * bit(c.water_injection);
    return cells;
}

void apply_car_config_cells(const CarConfigCells& cells, CarConfig& c) {
    c.lower_intake_manifold = flag(cells.c2, 0);
    c.flywheel_type = flag(cells.c2, 1);
    c.turbo_heat_shields = flag(cells.c2, 2);
    c.radiator_size = flag(cells.c2, 4);
    c.intercooler_type = flag(cells.c2, 5);
    c.fuel_map_certified = flag(cells.c2, 6);
    c.air_flow_mods = cells.c4 & 7;
    c.thermostat_type = (cells.c4 & 24) / 8;
    c.boost_limiter = flag(cells.c4, 5);
    c.oil_metering = flag(cells.c4, 6);
    c.isc_valve_status = flag(cells.c5, 0);
    c.fuel_octane = flag(cells.c5, 2);
    c.turbo_setup = flag(cells.c5, 3);
    c.iat_sensor_location = flag(cells.c5, 4);
    c.fuel_rail_temp_sensor = flag(cells.c5, 5);
    c.water_injection = flag(cells.c5, 6);
    c.ignition_type = 2 * ((cells.c2 >> 3) & 1) + ((cells.c5 >> 1) & 1);
    c.fc3s_model = flag(cells.c1, 0);
    c.two_step_launch = flag(cells.c1, 1);
}

void take_file_car_config() {
    ConfigState& g = g_config;
    if (const std::optional<CarConfigCells> cells = stored_car_config(g_datafile.car_config_text)) {
        apply_car_config_cells(*cells, g.car_config);
        g.config_name = "User data";
    }
    if (g_datafile.ecu_model_text == "  13B1  ") g.car_config.fc3s_model = true;
    correct_file_ignition_type();
}

void correct_file_ignition_type() {
    CarConfig& c = g_config.car_config;
    if (c.ignition_type == 3 && g_datafile.igl_dwell_angle[4] < 21 && g_config.config_name == "User data")
        c.ignition_type = 2;
}

void decode_loaded_file() {
    decode_data_file();
    correct_file_ignition_type();
}

bool open_data_file_bytes(std::string_view bytes) {
    if (!read_data_file_bytes(bytes)) return false;
    take_file_car_config();
    return true;
}

bool open_data_file() {
    if (!read_data_file()) return false;
    take_file_car_config();
    return true;
}
