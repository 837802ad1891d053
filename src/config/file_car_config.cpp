/*
 * Moves the car setup to and from the four bit-sum cells of record AD, and folds a file's setup
 * into the state. kFlagBits serves both directions, so each flag's cell and bit are kept in one
 * place; the three multi-bit fields are packed beside it by hand. Opening a file reads it, then
 * takes its setup, ending with the ignition correction that decode_loaded_file repeats after its
 * decode.
 */
#include "config/file_car_config.h"

namespace {

// The one-bit settings and the cell and bit that hold each: one list for both
// coding the cells and reading them.
struct FlagBit {
    bool CarConfig::*setting;
    int CarConfigCells::*cell;
    int bit;
};
constexpr FlagBit kFlagBits[] = {
    {&CarConfig::fc3s_model, &CarConfigCells::c1, 0},
    {&CarConfig::two_step_launch, &CarConfigCells::c1, 1},
    {&CarConfig::lower_intake_manifold, &CarConfigCells::c2, 0},
    {&CarConfig::flywheel_type, &CarConfigCells::c2, 1},
    {&CarConfig::turbo_heat_shields, &CarConfigCells::c2, 2},
    {&CarConfig::radiator_size, &CarConfigCells::c2, 4},
    {&CarConfig::intercooler_type, &CarConfigCells::c2, 5},
    {&CarConfig::fuel_map_certified, &CarConfigCells::c2, 6},
    {&CarConfig::boost_limiter, &CarConfigCells::c4, 5},
    {&CarConfig::oil_metering, &CarConfigCells::c4, 6},
    {&CarConfig::isc_valve_status, &CarConfigCells::c5, 0},
    {&CarConfig::fuel_octane, &CarConfigCells::c5, 2},
    {&CarConfig::turbo_setup, &CarConfigCells::c5, 3},
    {&CarConfig::iat_sensor_location, &CarConfigCells::c5, 4},
    {&CarConfig::fuel_rail_temp_sensor, &CarConfigCells::c5, 5},
    {&CarConfig::water_injection, &CarConfigCells::c5, 6},
};

}  // namespace

CarConfigCells car_config_cells(const CarConfig& c) {
    CarConfigCells cells;
    for (const FlagBit& f : kFlagBits)
        if (c.*f.setting) cells.*f.cell |= 1 << f.bit;
    // The ignition type's bit 1 is bit 3 of c2, its bit 0 bit 1 of c5.
    cells.c2 |= (c.ignition_type & 2) << 2;
    // Flow takes bits 0..2 of c4 and thermostat bits 3..4: flow 5 with thermostat 2 gives 5 | 16 =
    // 21.
    cells.c4 |= (c.air_flow_mods & 7) | (c.thermostat_type & 3) << 3;
    cells.c5 |= (c.ignition_type & 1) << 1;
    return cells;
}

void apply_car_config_cells(const CarConfigCells& cells, CarConfig& c) {
    for (const FlagBit& f : kFlagBits) c.*f.setting = ((cells.*f.cell >> f.bit) & 1) != 0;
    c.air_flow_mods = cells.c4 & 7;
    // Bits 3..4 come back out: 21 & 24 = 16, and 16 / 8 is thermostat 2.
    c.thermostat_type = (cells.c4 & 24) / 8;
    // Type 3 set both c2 bit 3 and c5 bit 1, so it reads back as 2*1 + 1 = 3.
    c.ignition_type = 2 * ((cells.c2 >> 3) & 1) + ((cells.c5 >> 1) & 1);
}

void take_file_car_config() {
    ConfigState& g = g_config;
    // Without the mark, neither the setup nor its name changes.
    if (const std::optional<CarConfigCells> cells = stored_car_config(g_datafile.car_config_text)) {
        apply_car_config_cells(*cells, g.car_config);
        g.config_name = "User data";
    }
    // This only ever sets the FC3S flag, and does so whether or not the file carried a setup.
    if (g_datafile.ecu_model_text == "  13B1  ") g.car_config.fc3s_model = true;
    correct_file_ignition_type();
}

void correct_file_ignition_type() { correct_file_ignition_type(g_config, g_datafile); }

void correct_file_ignition_type(ConfigState& g, const DataFileState& d) {
    CarConfig& c = g.car_config;
    // The name check limits this to a setup still taken from the file.
    if (c.ignition_type == 3 && d.igl_dwell_angle[4] < 21 && g.config_name == "User data") c.ignition_type = 2;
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
