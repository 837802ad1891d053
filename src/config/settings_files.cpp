#include "config/settings_files.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <type_traits>

#include "config/config_state.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "ui/error_locations.h"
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

// A field as the files hold it: a flag as -1 (true) or 0, a mode or a value as
// its number.
int file_number(bool flag) { return flag ? -1 : 0; }
int file_number(int value) { return value; }
template <class E>
    requires std::is_enum_v<E>
int file_number(E mode) {
    return int(mode);
}
template <class T>
T from_file_number(int v) {
    if constexpr (std::is_same_v<T, bool>) return v != 0;
    else return T(v);
}

// One field of a settings file: its number as the file holds it, and where a
// number read (after its range rule) goes. Flags are read with the rule -1..0.
struct Field {
    std::function<int()> get;
    std::function<void(int)> set;
    int low, high, fallback;
};
template <class T>
Field field(T& value, int low, int high, int fallback) {
    return {[&value] { return file_number(value); },
            [&value](int v) { value = from_file_number<T>(v); }, low, high, fallback};
}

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

// The largest settings file read; the program writes a line of a few hundred bytes.
constexpr uint64_t kMaxSettingsFileBytes = 64u << 10;

// The file's bytes when it exists, else nothing (and false). A larger file
// than any settings file is read as none.
bool read_settings_file(const char* program_path, std::string& bytes) {
    const std::string path = plat::native_path(program_path);
    return plat::file_exists(path) && plat::read_file_capped(path, kMaxSettingsFileBytes, bytes);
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

namespace {

// The sixteen saved setup fields in their file order, with their range rules.
std::array<Field, 16> car_config_fields(CarConfig& c) {
    return {field(c.air_flow_mods, 0, 7, 0),          field(c.thermostat_type, 0, 3, 2),
            field(c.isc_valve_status, -1, 0, 0),      field(c.ignition_type, 0, 3, 0),
            field(c.fuel_octane, -1, 0, 0),           field(c.turbo_setup, -1, 0, 0),
            field(c.iat_sensor_location, -1, 0, 0),   field(c.fuel_rail_temp_sensor, -1, 0, 0),
            field(c.water_injection, -1, 0, 0),       field(c.oil_metering, -1, 0, 0),
            field(c.boost_limiter, -1, 0, 0),         field(c.lower_intake_manifold, -1, 0, 0),
            field(c.flywheel_type, -1, 0, 0),         field(c.turbo_heat_shields, -1, 0, 0),
            field(c.radiator_size, -1, 0, 0),         field(c.intercooler_type, -1, 0, 0)};
}

// The session options before the date, with their range rules.
std::array<Field, 10> options_before_date(ConfigState& g, MapViewState& v) {
    SessionOptions& o = g.session_options;
    return {field(o.allow_negative_split, -1, 0, 0),  field(o.cruise_tune_performance, -1, 0, -1),
            field(o.boost_tune_level, 0, 2, 0),       field(o.ignore_imported_target, -1, 0, -1),
            field(v.map_view_mode, 0, 2, 0),          field(v.igt_split_view, -1, 0, -1),
            field(v.injector_map_unit, 0, 2, 0),      field(v.fuel_table_mode, 0, 3, 1),
            field(v.graph3d_colour_code, -1, 0, 0),   field(v.graph_markers, -1, 0, -1)};
}

// The fields after the date. The hard-cut limit is checked against the largest
// whole value a data file can hold, not against a map axis that is not loaded yet.
std::array<Field, 8> options_after_date(ConfigState& g) {
    return {field(g.session_options.idle_tune_emissions, -1, 0, 0),
            field(g.launch_rpm_column, 8, 16, 16),
            field(g.launch_igl, -25, 10, 0),
            field(g.launch_igt_split, 6, 15, 15),
            field(g.launch_pim_row_low, 5, 16, 8),
            field(g.launch_pim_row_high, 10, 17, 14),
            field(g.launch_fuel_enrichment, 0, 40, 10),
            field(g.launch_hard_cut_rpm, 8100, 65535, 8300)};
}

}  // namespace

std::string car_config_file_text() {
    const std::array<Field, 16> fields = car_config_fields(g_config.car_config);
    std::string out;
    int column = 1;
    for (int k = 0; k < 15; ++k) out += zoned_field(number_field(fields[size_t(k)].get()), column);
    return out + number_field(fields[15].get()) + "\r\n";
}

std::string session_options_file_text() {
    const std::array<Field, 10> first = options_before_date(g_config, g_views);
    const std::array<Field, 8> after = options_after_date(g_config);
    std::string out;
    int column = 1;
    for (const Field& f : first) out += zoned_field(number_field(f.get()), column);
    out += zoned_field(g_update_status.last_update_check + "\r", column);
    for (size_t k = 0; k < 7; ++k) out += zoned_field(number_field(after[k].get()), column);
    return out + number_field(after[7].get()) + "\r\n";
}

void read_car_config_text(std::string_view bytes) {
    const std::array<Field, 16> fields = car_config_fields(g_config.car_config);
    FieldReader in{bytes};
    g_config.config_fields_read = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
        if (in.at_end()) break;
        int64_t v = in.number();
        ++g_config.config_fields_read;
        // The ignition type -1 of older files means the smart coils (type 1).
        if (k == 3 && v == -1) v = 1;
        const Field& f = fields[k];
        f.set(range_or(v, f.low, f.high, f.fallback));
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
    FieldReader in{bytes};
    auto apply = [&](const Field& f) {
        const int64_t v = in.at_end() ? int64_t(f.get()) : in.number();
        f.set(range_or(v, f.low, f.high, f.fallback));
    };
    for (const Field& f : options_before_date(g_config, g_views)) apply(f);
    if (!in.at_end()) g_update_status.last_update_check = in.text();
    check_update_date();
    for (const Field& f : options_after_date(g_config)) apply(f);
}

void load_saved_car_config() {
    plat::ErrorStep step(kLocCarConfigRead);
    g_config.config_fields_expected = 16;
    g_config.config_fields_read = 0;
    std::string bytes;
    if (read_settings_file(kCarConfigPath, bytes)) read_car_config_text(bytes);
    g_config.config_name = "My Config";
    if (g_config.config_fields_read < g_config.config_fields_expected) g_config.config_incomplete = true;
}

void save_car_config() {
    plat::ErrorStep step(kLocCarConfigSave);
    write_settings_file(kCarConfigPath, car_config_file_text());
}

void load_session_options() {
    plat::ErrorStep step(kLocSessionOptionsRead);
    std::string bytes;
    if (read_settings_file(kSessionOptionsPath, bytes)) read_session_options_text(bytes);
}

void save_session_options() {
    plat::ErrorStep step(kLocSessionOptionsSave);
    write_settings_file(kSessionOptionsPath, session_options_file_text());
}
