#include "config/settings_files.h"

#include <cstdint>
#include <filesystem>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "update/update_status.h"
#include "views/views_state.h"

namespace {

constexpr int kZoneWidth = 14;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Reads the fields of a settings file one after another: numbers end at a
// blank, a comma or a line end; a text ends at the line end. Anything that is
// not a number reads as 0, so junk never stops the reading.
struct FieldReader {
    std::string_view s;
    size_t i = 0;

    void skip_space() {
        while (i < s.size() && (is_blank(s[i]) || is_line_end(s[i]))) ++i;
    }
    bool at_end() {
        skip_space();
        return i >= s.size();
    }
    // The next number, rounded to a whole number (ties to even).
    int64_t number() {
        skip_space();
        size_t start = i;
        while (i < s.size() && !is_blank(s[i]) && !is_line_end(s[i]) && s[i] != ',') ++i;
        double v = plat::text_number(s.substr(start, i - start));
        if (i < s.size() && s[i] == ',') ++i;
        return plat::round_even(v);
    }
    // The next text up to the end of its line; leading blanks are skipped.
    std::string text() {
        skip_space();
        size_t start = i;
        while (i < s.size() && !is_line_end(s[i])) ++i;
        std::string t(s.substr(start, i - start));
        if (i < s.size()) ++i;  // the line end that closed it
        return t;
    }
};

// Range rules: the value when it passes, else the fallback.
int range_or(int64_t v, int low, int high, int fallback) {
    return (v >= low && v <= high) ? int(v) : fallback;
}
std::string number_field(int v) { return plat::number_text(double(v)) + " "; }

// Writes a settings file completely or not at all; a failure is fatal.
void write_settings_file(const char* program_path, const std::string& text) {
    const std::string path = plat::resolve_case(plat::native_path(program_path));
    int e = 0;
    if (!plat::write_file_atomic(path, text, &e)) {
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        const bool parent_missing = !parent.empty() && !std::filesystem::is_directory(parent, ec);
        plat::raise_error(plat::error_code_from_errno(e, parent_missing));
    }
}

// The file's bytes when it exists, else nothing (and false).
bool read_settings_file(const char* program_path, std::string& bytes) {
    const std::string path = plat::native_path(program_path);
    if (!plat::file_exists(path)) return false;
    bytes = plat::read_file(plat::resolve_case(path));
    return true;
}

}  // namespace

std::string zoned_field(std::string_view text, int& column) {
    std::string out(text);
    for (char c : text) column = (c == '\r') ? 1 : column + 1;
    // The next zone starts after the text, even when the text ends on a boundary.
    int pad = kZoneWidth - (column - 1) % kZoneWidth;
    out.append(size_t(pad), ' ');
    column += pad;
    return out;
}

std::string car_config_file_text() {
    const CarConfig& c = g_config.car_config;
    const int fields[16] = {c.air_flow_mods,        c.thermostat_type,      c.isc_valve_status,
                            c.ignition_type,        c.fuel_octane,          c.turbo_setup,
                            c.iat_sensor_location,  c.fuel_rail_temp_sensor, c.water_injection,
                            c.oil_metering,         c.boost_limiter,        c.lower_intake_manifold,
                            c.flywheel_type,        c.turbo_heat_shields,   c.radiator_size,
                            c.intercooler_type};
    std::string out;
    int column = 1;
    for (int k = 0; k < 15; ++k) out += zoned_field(number_field(fields[k]), column);
    return out + number_field(fields[15]) + "\r\n";
}

std::string session_options_file_text() {
    const ConfigState& g = g_config;
    const SessionOptions& o = g.session_options;
    const int first[10] = {o.allow_negative_split, o.cruise_tune_performance, o.boost_tune_level,
                           o.ignore_imported_target, g_views.map_view_mode, g_views.igt_split_view,
                           g_views.injector_map_unit, g_views.fuel_table_mode, g_views.graph3d_colour_code,
                           g_views.graph_markers};
    const int after[7] = {o.idle_tune_emissions, g.launch_rpm_column,   g.launch_igl,
                          g.launch_igt_split,    g.launch_pim_row_low,  g.launch_pim_row_high,
                          g.launch_fuel_enrichment};
    std::string out;
    int column = 1;
    for (int v : first) out += zoned_field(number_field(v), column);
    out += zoned_field(g_update_status.last_update_check + "\r", column);
    for (int v : after) out += zoned_field(number_field(v), column);
    return out + number_field(g.launch_hard_cut_rpm) + "\r\n";
}

void read_car_config_text(std::string_view bytes) {
    CarConfig& c = g_config.car_config;
    struct Rule {
        int* field;
        int low, high, fallback;  // a flag when low = -1 and high = 0
    };
    const Rule rules[16] = {
        {&c.air_flow_mods, 0, 7, 0},          {&c.thermostat_type, 0, 3, 2},
        {&c.isc_valve_status, -1, 0, 0},      {&c.ignition_type, 0, 3, 0},
        {&c.fuel_octane, -1, 0, 0},           {&c.turbo_setup, -1, 0, 0},
        {&c.iat_sensor_location, -1, 0, 0},   {&c.fuel_rail_temp_sensor, -1, 0, 0},
        {&c.water_injection, -1, 0, 0},       {&c.oil_metering, -1, 0, 0},
        {&c.boost_limiter, -1, 0, 0},         {&c.lower_intake_manifold, -1, 0, 0},
        {&c.flywheel_type, -1, 0, 0},         {&c.turbo_heat_shields, -1, 0, 0},
        {&c.radiator_size, -1, 0, 0},         {&c.intercooler_type, -1, 0, 0},
    };
    FieldReader in{bytes};
    g_config.config_fields_read = 0;
    for (const Rule& r : rules) {
        if (in.at_end()) break;
        int64_t v = in.number();
        ++g_config.config_fields_read;
        // The ignition type -1 of older files means the smart coils (type 1).
        if (r.field == &c.ignition_type && v == -1) v = 1;
        *r.field = range_or(v, r.low, r.high, r.fallback);
    }
}

void check_update_date() {
    const std::string& t = g_update_status.last_update_check;
    auto part = [&](size_t from, size_t count) -> int64_t {
        if (from >= t.size()) return 0;
        return plat::round_even(plat::text_number(std::string_view(t).substr(from, count)));
    };
    const int64_t month = part(0, 2), day = part(3, 2);
    const int64_t year = part(t.size() >= 4 ? t.size() - 4 : 0, 4);
    auto to_int = [](int64_t v) { return v > 99999 ? 99999 : (v < -99999 ? -99999 : int(v)); };
    g_update_status.update_check_month = to_int(month);
    g_update_status.update_check_day = to_int(day);
    g_update_status.update_check_year = to_int(year);
    if (month < 1 || month > 12 || day < 1 || day > 32 || year < 2020) g_update_status.last_update_check = "Never";
}

void read_session_options_text(std::string_view bytes) {
    ConfigState& g = g_config;
    SessionOptions& o = g.session_options;
    struct Rule {
        int* field;
        int low, high, fallback;
    };
    const Rule before_date[10] = {
        {&o.allow_negative_split, -1, 0, 0},  {&o.cruise_tune_performance, -1, 0, -1},
        {&o.boost_tune_level, 0, 2, 0},       {&o.ignore_imported_target, -1, 0, -1},
        {&g_views.map_view_mode, 0, 2, 0},          {&g_views.igt_split_view, -1, 0, -1},
        {&g_views.injector_map_unit, 0, 2, 0},      {&g_views.fuel_table_mode, 0, 3, 1},
        {&g_views.graph3d_colour_code, -1, 0, 0},   {&g_views.graph_markers, -1, 0, -1},
    };
    // The hard-cut limit is checked against the largest whole value a data file
    // can hold, not against a map axis that is not loaded yet.
    const Rule after_date[8] = {
        {&o.idle_tune_emissions, -1, 0, 0},   {&g.launch_rpm_column, 8, 16, 16},
        {&g.launch_igl, -25, 10, 0},          {&g.launch_igt_split, 6, 15, 15},
        {&g.launch_pim_row_low, 5, 16, 8},    {&g.launch_pim_row_high, 10, 17, 14},
        {&g.launch_fuel_enrichment, 0, 40, 10}, {&g.launch_hard_cut_rpm, 8100, 65535, 8300},
    };
    FieldReader in{bytes};
    auto apply = [&](const Rule& r) {
        const int64_t v = in.at_end() ? int64_t(*r.field) : in.number();
        *r.field = range_or(v, r.low, r.high, r.fallback);
    };
    for (const Rule& r : before_date) apply(r);
    if (!in.at_end()) g_update_status.last_update_check = in.text();
    check_update_date();
    for (const Rule& r : after_date) apply(r);
}

void load_saved_car_config() {
    g_config.config_fields_expected = 16;
    g_config.config_fields_read = 0;
    std::string bytes;
    if (read_settings_file(kCarConfigPath, bytes)) read_car_config_text(bytes);
    g_datafile.config_name = "My Config";
    if (g_config.config_fields_read < g_config.config_fields_expected) g_config.config_incomplete = -1;
}

void save_car_config() { write_settings_file(kCarConfigPath, car_config_file_text()); }

void load_session_options() {
    SessionOptions& o = g_config.session_options;
    o = SessionOptions{};
    o.cruise_tune_performance = -1;
    o.ignore_imported_target = -1;
    g_views.igt_split_view = -1;
    g_views.fuel_table_mode = 1;
    g_views.graph_markers = -1;
    g_update_status.last_update_check = "Never";

    SessionToggles& t = g_config.session_toggles;
    t.two_step_requested = 0;
    t.rear_rotor_protection = 0;
    t.map_calibration_done = -1;
    t.recalc_fuel_map = 0;
    t.store_config_in_file = -1;
    t.soft_rev_limiter = 0;
    t.soft_boost_limiter = 0;

    std::string bytes;
    if (read_settings_file(kSessionOptionsPath, bytes)) read_session_options_text(bytes);
}

void save_session_options() { write_settings_file(kSessionOptionsPath, session_options_file_text()); }
