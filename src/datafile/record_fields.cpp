// The table of the data file's fields and the small loops that walk it.
#include "datafile/record_fields.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/numbers.h"

namespace {

// ---- Stored numbers --------------------------------------------------------

// Byte n of a record; an absent byte reads 0 (an accepted file has them all).
double stored_byte(const std::string& r, int n) {
    int v = record_byte(r, n);
    return v < 0 ? 0 : v;
}
// Little-endian word at payload bytes n, n + 1.
double stored_word(const std::string& r, int n) { return stored_byte(r, n) + 256 * stored_byte(r, n + 1); }

// Upper-case digits indexed by a nibble value.
const char kHex[] = "0123456789ABCDEF";

// Only the low 8 bits are written, high nibble first. Example: 171 gives "AB".
void put_hex2(std::string& s, int v) {
    s += kHex[(v >> 4) & 15];
    s += kHex[v & 15];
}
// Rounded (ties to even) and clamped to a byte: a value is never wrapped.
std::string byte_text(double v) {
    // Example: 255.5 rounds to 256 and is written "FF"; -3 is written "00".
    int64_t r = plat::round_even(v);
    std::string s;
    put_hex2(s, int(r < 0 ? 0 : (r > 255 ? 255 : r)));
    return s;
}
// Low pair then high pair.
std::string word_text(double v) {
    // Little-endian in the file. Example: 1000 is written "E803".
    const HexPairs h = hex_pair_split(v);
    return {h.low[0], h.low[1], h.high[0], h.high[1]};
}
// Characters of a text as byte pairs, padded with blanks or cut to `count`.
void append_chars(std::string& s, const std::string& text, size_t count) {
    // Each character becomes its code as two digits, and missing places become blanks, "20".
    // Example: "AB" with count 3 gives "414220".
    for (size_t i = 0; i < count; ++i) put_hex2(s, i < text.size() ? (unsigned char)text[i] : 0x20);
}

// Characters of a record from 0-based position `from`, "" when it is shorter.
std::string from_pos(const std::string& r, size_t from) { return r.size() > from ? r.substr(from) : ""; }
// The first n characters of a record (all of it when shorter).
std::string head(const std::string& r, size_t n) { return r.substr(0, n < r.size() ? n : r.size()); }
// The last n characters of a record's payload (the payload when shorter).
std::string tail(const std::string& r, size_t n) {
    // The payload starts after the two id characters. Example: "AB1234" with n = 2 gives "34", and
    // with n = 6 gives "1234".
    if (r.size() >= 2 + n) return r.substr(r.size() - n);
    return from_pos(r, 2);
}
// Replaces the characters at 0-based position k by the given text, when the
// record is long enough to hold them.
void patch(std::string& r, size_t k, const std::string& text) {
    // A patch that would run past the end is dropped, and the record stays as it was.
    if (k + text.size() <= r.size()) r.replace(k, text.size(), text);
}

// An unknown id maps to slot 0.
const std::string& record_in(const DataFileState& d, const char* id) {
    return d.data_file_records[size_t(record_slot_of(id))];
}
std::string& record_in(WrittenFile& f, const char* id) { return f.records[size_t(record_slot_of(id))]; }

// ---- Working values --------------------------------------------------------

inline double element(float v, size_t) { return v; }
// The element and put overloads let one get/set pair serve scalar floats, float arrays and bool
// arrays through doubles. A scalar ignores the index, and a bool reads 1 or 0 and is set by x !=
// 0.
template <size_t K>
double element(const std::array<float, K>& a, size_t i) { return a[i]; }
template <size_t K>
double element(const std::array<bool, K>& a, size_t i) { return a[i] ? 1 : 0; }
inline void put(float& v, size_t, double x) { v = float(x); }
template <size_t K>
void put(std::array<float, K>& a, size_t i, double x) { a[i] = float(x); }
template <size_t K>
void put(std::array<bool, K>& a, size_t i, double x) { a[i] = x != 0; }

// The template argument is a pointer to a DataFileState member, so each row's accessors are
// distinct functions with no stored state.
template <auto M>
double get_member(const DataFileState& d, size_t i) { return element(d.*M, i); }
template <auto M>
void set_member(DataFileState& d, size_t i, double x) { put(d.*M, i, x); }
// This copies the whole working member into its _loaded twin after a decode.
template <auto W, auto L>
void keep_member(DataFileState& d) { d.*L = d.*W; }
template <auto M>
double written_member(const WrittenFile& f, size_t i) { return element(f.*M, i); }

// value_only rows have no keep, so decode_record_fields leaves them without a loaded copy.
template <auto M>
constexpr FieldSlots value_only() { return {&get_member<M>, &set_member<M>, nullptr}; }
template <auto W, auto L>
constexpr FieldSlots with_twin() { return {&get_member<W>, &set_member<W>, &keep_member<W, L>}; }

#define VALUE(m) .slots = value_only<&DataFileState::m>()
// TWIN pastes "_loaded" onto the name, so a twin must be declared under exactly that name.
#define TWIN(m) .slots = with_twin<&DataFileState::m, &DataFileState::m##_loaded>()

using K = FieldKind;
// per divides the stored value by den, times multiplies it by num, and ratio does both.
constexpr FieldScale per(double den) { return {1, den}; }
constexpr FieldScale times(double num) { return {num, 1}; }
constexpr FieldScale ratio(double num, double den) { return {num, den}; }
// A temperature in degrees C, stored from 80.
constexpr FieldScale kTemperature{1, 1, 80, 0};

// ---- Named values ----------------------------------------------------------

void decode_dashpot_mid(DataFileState& d) {
    // The mid offset has no bytes of its own. Its row follows the high and low rows in the table,
    // so both are already decoded when this runs. Example: 400 and 200 give 300.
    d.dashpot_rpm_offset_mid = float((double(d.dashpot_rpm_offset_high) + d.dashpot_rpm_offset_low) / 2);
}

// A value above 3 selects the fifth sensor; the offset follows the selection.
void decode_boost_sensor_index(DataFileState& d) {
    // Example: a byte of 2 selects sensor 2, and any byte from 4 to 255 selects sensor 4.
    int index = int(stored_byte(record_in(d, "CB"), 0));
    d.boost_sensor_index = index > 3 ? 4 : index;
    refresh_boost_sensor_offset(d);
}

// A fraction byte in steps of 0.003904 and a whole byte.
void decode_o2_feedback_limit(DataFileState& d) {
    const std::string& r = record_in(d, "AA");
    // Example: bytes 128 and 2 give 128 * 0.003904 + 2 = 2.4997.
    d.o2_feedback_limit = float(stored_byte(r, 1) * 0.003904 + stored_byte(r, 2));
}

// Shortest pulse the primary injectors deliver linearly.
void decode_min_stable_pulse(DataFileState& d) {
    // This row follows injector_data in the table, so element 6 is already decoded. Example: 1450
    // gives 0.7 + 0.1 = 0.8. 600 gives 0.658, which rounds to 0.66. Anything up to 500 gives 0.7.
    double flow = d.injector_data[6];
    if (flow > 500) {
        float dv = float((flow - 850) / 6000);
        d.min_stable_pulse = float(double(plat::round_even((0.7 + dv) * 100)) * 0.01);
    } else {
        d.min_stable_pulse = 0.7f;
    }
}

// Only the sensor in use has its offset word written.
void encode_boost_sensor_offset_word(const DataFileState& d, WrittenFile& f) {
    // The sensor's word sits at payload byte 2 + 4 * sensor, that is character 2 + 2 * (2 + 4 *
    // sensor) = 8 * sensor + 6. BC has no build, so the other words stay as read.
    const size_t sensor = boost_sensor_slot(d);
    patch(record_in(f, "BC"), 8 * sensor + 6, word_text(d.boost_sensor_offset_word[sensor]));
}

// The first byte of AB, A8, A9 and AA repeats special functions 0..3.
void encode_special_function_switches(const DataFileState& d, WrittenFile& f) {
    // Each record becomes its id, "00" for on or "FF" for off, and then its last tails[i] payload
    // characters. These are 10 bytes of AB, 3 of A8 and A9, and 2 of AA. This runs after the
    // builds, so AB and A8 keep their rebuilt rows.
    const char* ids[4] = {"AB", "A8", "A9", "AA"};
    const size_t tails[4] = {20, 6, 6, 4};
    for (size_t i = 0; i < 4; ++i) {
        std::string& r = record_in(f, ids[i]);
        r = std::string(ids[i]) + (d.special_function_on[i] ? "00" : "FF") + tail(r, tails[i]);
    }
}

// The car configuration record: the switch-box characters and the cells coded
// from 48 up, or blanks when the configuration is not stored in the file.
void encode_car_config_record(const DataFileState& d, WrittenFile& f) {
    // The cells are stored as 48 + value, so a cell of 3 is written "33". They are also set in the
    // written file, so the state takes them after a write. The third of the five bytes is always
    // '~'. The blank form is eight "20" pairs, the width of the stored form.
    const CarConfigCells& cells = f.requests.car_config_cells;
    f.config_bits_1 = 48 + cells.c1;
    f.config_bits_2 = 48 + cells.c2;
    f.config_bits_4 = 48 + cells.c4;
    f.config_bits_5 = 48 + cells.c5;
    std::string s = "AD";
    if (f.requests.store_config_in_file) {
        append_chars(s, d.fcbox_v2_options, 1);
        append_chars(s, d.fcbox_antilag_option_a, 1);
        append_chars(s, d.fcbox_antilag_option_b, 1);
        for (int v : {f.config_bits_1, f.config_bits_2, int('~'), f.config_bits_4, f.config_bits_5}) s += byte_text(v);
    } else {
        s += "2020202020202020";
    }
    record_in(f, "AD") = s;
}

// ---- The table -------------------------------------------------------------

const RecordField kFields[] = {
    {.name = "pim_axis", .record = "8A", .offset = 0, .kind = K::Word, .count = 20, VALUE(pim_axis)},
    {.name = "rpm_axis", .record = "8A", .offset = 40, .kind = K::Word, .count = 20, VALUE(rpm_axis)},
    {.name = "dashpot_rpm_offset_high", .record = "9D", .offset = 0, .scale = times(4), VALUE(dashpot_rpm_offset_high)},
    {.name = "dashpot_rpm_offset_low", .record = "9D", .offset = 1, .scale = times(4), VALUE(dashpot_rpm_offset_low)},
    {.name = "dashpot_rpm_offset_mid", .record = "9D", .kind = K::Named, .decode = decode_dashpot_mid},
    {.name = "rev_limit_rpm", .record = "B8", .offset = 0, .kind = K::Word, TWIN(rev_limit_rpm),
     .written = written_member<&WrittenFile::rev_limit_rpm>},
    {.name = "idle_rpm_no_load", .record = "B8", .offset = 8, .kind = K::Word, TWIN(idle_rpm_no_load)},
    {.name = "idle_rpm_el_load", .record = "B8", .offset = 10, .kind = K::Word, TWIN(idle_rpm_el_load)},
    {.name = "idle_rpm_ac_load", .record = "B8", .offset = 12, .kind = K::Word, TWIN(idle_rpm_ac_load)},
    {.name = "fc_recovery_rpm_no_load", .record = "B8", .offset = 2, .kind = K::Word, TWIN(fc_recovery_rpm_no_load)},
    {.name = "fc_recovery_rpm_el_load", .record = "B8", .offset = 4, .kind = K::Word, TWIN(fc_recovery_rpm_el_load)},
    {.name = "fc_recovery_rpm_ac_load", .record = "B8", .offset = 6, .kind = K::Word, TWIN(fc_recovery_rpm_ac_load)},
    {.name = "cranking_pw_ms", .record = "8E", .offset = 0, .kind = K::Word, .count = 6, .scale = per(250),
     TWIN(cranking_pw_ms)},
    {.name = "special_function_on", .record = "D6", .offset = 0, .kind = K::Flag, .count = 5,
     TWIN(special_function_on)},
    {.name = "boost_selection", .record = "AB", .offset = 2, TWIN(boost_selection)},
    {.name = "boost_target_kgcm2", .record = "AB", .offset = 3, .count = 4, .scale = per(20),
     TWIN(boost_target_kgcm2), .written = written_member<&WrittenFile::boost_target_kgcm2>},
    {.name = "actuator_duty_pct", .record = "AB", .offset = 7, .count = 4, TWIN(actuator_duty_pct)},
    {.name = "boost_sensor_scale", .record = "BC", .offset = 0, .kind = K::Word, .count = 5, .stride = 4,
     .scale = per(6.6667), VALUE(boost_sensor_scale)},
    {.name = "boost_sensor_offset_word", .record = "BC", .offset = 2, .kind = K::Word, .count = 5, .stride = 4,
     TWIN(boost_sensor_offset_word)},
    {.name = "boost_sensor_offset_word", .record = "BC", .kind = K::Named,
     .encode = encode_boost_sensor_offset_word},
    {.name = "boost_sensor_index", .record = "CB", .kind = K::Named, .decode = decode_boost_sensor_index},
    {.name = "twin_tps_v", .record = "7D", .offset = 0, .count = 3, .scale = ratio(5, 256), TWIN(twin_tps_v)},
    {.name = "twin_off_rpm", .record = "7D", .offset = 3, .count = 3, .scale = times(40), TWIN(twin_off_rpm)},
    {.name = "twin_on_rpm", .record = "7D", .offset = 6, .count = 3, .scale = times(40), TWIN(twin_on_rpm)},
    {.name = "inj_duty_alarm_pct", .record = "A8", .offset = 1, .kind = K::Word, .scale = per(10),
     TWIN(inj_duty_alarm_pct)},
    {.name = "knock_warning_level", .record = "A9", .offset = 1, .kind = K::Word, VALUE(knock_warning_level)},
    {.name = "a8_setting_byte", .record = "A8", .offset = 3, VALUE(a8_setting_byte)},
    {.name = "a9_setting_byte", .record = "A9", .offset = 3, VALUE(a9_setting_byte)},
    {.name = "o2_feedback_limit", .record = "AA", .kind = K::Named, .decode = decode_o2_feedback_limit},
    {.name = "water_temp_factor_low_pim", .record = "8F", .offset = 0, .count = 6, .scale = per(64),
     TWIN(water_temp_factor_low_pim)},
    {.name = "water_temp_factor_high_pim", .record = "8F", .offset = 6, .count = 6, .scale = per(64),
     TWIN(water_temp_factor_high_pim)},
    {.name = "water_temp_pim_low", .record = "8F", .offset = 12, .scale = times(256), VALUE(water_temp_pim_low)},
    {.name = "water_temp_pim_high", .record = "8F", .offset = 13, .scale = times(256), VALUE(water_temp_pim_high)},
    {.name = "air_temp_factor", .record = "B9", .offset = 0, .kind = K::Word, .count = 6, .scale = per(256),
     TWIN(air_temp_factor)},
    {.name = "fuel_temp_points", .record = "7C", .offset = 0, .count = 3, .stride = 3, .scale = kTemperature,
     TWIN(fuel_temp_points)},
    {.name = "fuel_temp_factor", .record = "7C", .offset = 1, .kind = K::Word, .count = 3, .stride = 3,
     .scale = per(256), TWIN(fuel_temp_factor)},
    {.name = "ae_rpm", .record = "93", .offset = 0, .count = 5, .scale = times(40), TWIN(ae_rpm)},
    {.name = "ae_max_pw_ms", .record = "93", .offset = 5, .kind = K::Word, .count = 5, .scale = per(250),
     TWIN(ae_max_pw_ms)},
    {.name = "ae_decay_ms", .record = "93", .offset = 15, .kind = K::Word, .count = 5, .scale = per(250),
     TWIN(ae_decay_ms)},
    {.name = "tps_dot_threshold", .record = "94", .offset = 0, .count = 3, .stride = 3, .scale = ratio(50, 256),
     TWIN(tps_dot_threshold)},
    {.name = "tps_dot_ae_factor_pct", .record = "94", .offset = 1, .kind = K::Word, .count = 3, .stride = 3,
     .scale = ratio(100, 256), TWIN(tps_dot_ae_factor_pct)},
    {.name = "pe_tps_fraction", .record = "BA", .offset = 0, .count = 6, .stride = 2, .scale = per(256),
     TWIN(pe_tps_fraction)},
    {.name = "pe_factor_pct", .record = "BA", .offset = 1, .count = 6, .stride = 2, .scale = ratio(100, 128),
     TWIN(pe_factor_pct)},
    {.name = "global_injection_adj_rpm", .record = "CB", .offset = 91, .count = 8, .scale = {100, 256, 128, 100},
     VALUE(global_injection_adj_rpm), .reversed = true},
    {.name = "global_injection_adj_pimv", .record = "CB", .offset = 99, .count = 8, .scale = {100, 256, 128, 100},
     VALUE(global_injection_adj_pimv)},
    {.name = "oil_temp_points", .record = "7E", .offset = 0, .count = 3, .stride = 2, .scale = kTemperature,
     TWIN(oil_temp_points)},
    {.name = "oil_rate_pct", .record = "7E", .offset = 1, .count = 3, .stride = 2,
     .scale = {.num = 100, .den = 128, .zero = 128, .base = 100, .encode_factor = 1.28}, TWIN(oil_rate_pct)},
    {.name = "fan_temp", .record = "7F", .offset = 0, .count = 3, .scale = kTemperature, TWIN(fan_temp), .first = 1},
    {.name = "cold_timing_temp_points", .record = "96", .offset = 0, .count = 2, .stride = 2,
     .scale = kTemperature, TWIN(cold_timing_temp_points)},
    {.name = "cold_timing_retard", .record = "96", .offset = 1, .count = 2, .stride = 2, TWIN(cold_timing_retard)},
    {.name = "air_temp_timing_points", .record = "9A", .offset = 0, .count = 3, .stride = 2,
     .scale = kTemperature, TWIN(air_temp_timing_points)},
    {.name = "air_temp_timing_value", .record = "9A", .offset = 1, .count = 3, .stride = 2,
     TWIN(air_temp_timing_value)},
    {.name = "dwell_voltage_factor", .record = "9C", .offset = 0, .count = 6, .scale = ratio(100, 64),
     TWIN(dwell_voltage_factor)},
    {.name = "igl_dwell_angle", .record = "9B", .offset = 0, .count = 6, TWIN(igl_dwell_angle)},
    {.name = "igt_dwell_angle", .record = "9E", .offset = 0, .count = 6, TWIN(igt_dwell_angle)},
    {.name = "injector_data", .record = "8D", .offset = 0, .kind = K::Word, .count = 10, TWIN(injector_data)},
    {.name = "primary_lag_ms", .record = "92", .offset = 0, .kind = K::Word, .count = 6, .scale = per(250),
     VALUE(primary_lag_ms)},
    {.name = "secondary_lag_ms", .record = "9F", .offset = 0, .kind = K::Word, .count = 6, .scale = per(250),
     VALUE(secondary_lag_ms)},
    {.name = "injector_overlap_pim", .record = "7B", .offset = 0, .count = 3, .stride = 2, .scale = times(256),
     TWIN(injector_overlap_pim)},
    {.name = "injector_overlap", .record = "7B", .offset = 1, .count = 3, .stride = 2, TWIN(injector_overlap)},
    {.name = "min_stable_pulse", .record = "8D", .kind = K::Named, .decode = decode_min_stable_pulse},
    {.name = "fcbox_v2_options", .record = "AD", .offset = 0, .kind = K::Text, .count = 1,
     .text = &DataFileState::fcbox_v2_options, .text_loaded = &DataFileState::config_char_1_loaded},
    {.name = "fcbox_antilag_option_a", .record = "AD", .offset = 1, .kind = K::Text, .count = 1,
     .text = &DataFileState::fcbox_antilag_option_a, .text_loaded = &DataFileState::config_char_2_loaded},
    {.name = "fcbox_antilag_option_b", .record = "AD", .offset = 2, .kind = K::Text, .count = 1,
     .text = &DataFileState::fcbox_antilag_option_b, .text_loaded = &DataFileState::config_char_3_loaded},
    {.name = "car_config_text", .record = "AD", .offset = 3, .kind = K::Text, .count = 5,
     .text = &DataFileState::car_config_text},
    {.name = "ecu_model_text", .record = "F3", .offset = 0, .kind = K::Text, .count = 8,
     .text = &DataFileState::ecu_model_text},
    {.name = "ecu_version_text", .record = "F5", .offset = 0, .kind = K::Text, .count = 5,
     .text = &DataFileState::ecu_version_text},
    {.name = "special_function_on", .record = "AB", .kind = K::Named, .encode = encode_special_function_switches},
    {.name = "car_config_cells", .record = "AD", .kind = K::Named, .encode = encode_car_config_record},
};

#undef VALUE
#undef TWIN

// igl, igt and correction are each spread over four records of 100 byte cells, and the base fuel
// map over eight records of 50 word cells.
const MapField kMaps[] = {
    {"igl_map", {"76", "77", "78", "79"}, 4, K::Byte, {1, 1, 25, 0}, &DataFileState::igl_map,
     &DataFileState::igl_map_loaded, &WrittenFile::igl_map},
    {"igt_map", {"81", "82", "83", "84"}, 4, K::Byte, {1, 1, 25, 0}, &DataFileState::igt_map,
     &DataFileState::igt_map_loaded, &WrittenFile::igt_map},
    {"injector_correction_map", {"86", "87", "88", "89"}, 4, K::Byte, {1, 256, 128, 1},
     &DataFileState::injector_correction_map, &DataFileState::injector_correction_map_loaded,
     &WrittenFile::injector_correction_map},
    {"base_fuel_map", {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7"}, 8, K::Word, per(250),
     &DataFileState::base_fuel_map, &DataFileState::base_fuel_map_loaded, &WrittenFile::base_fuel_map},
};

// Only these records are rebuilt from the table rows. Rows in other records, such as 8A, 9D, BC,
// CB, A9, AA and AD, are only decoded. Their records keep the copied text unless a map or a Named
// encoder writes them. patched rows are written over the existing characters; keep_tail keeps the
// payload's last characters and keep_rest keeps the bytes after the rows.
const RecordBuild kBuilds[] = {
    {"8E"}, {"8F"}, {"B9"}, {"7C"}, {"7E"}, {"96"}, {"7D"}, {"A8"}, {"9C"}, {"9B"}, {"9E"},
    {.id = "8D", .keep_tail = 8}, {"7B"}, {.id = "B8", .patched = true}, {"AB"},
    {.id = "7F", .patched = true}, {.id = "D6", .keep_rest = true}, {"93"}, {"94"}, {"BA"}, {"9A"},
    {"F3"}, {"F5"},
};

// ---- Walks -----------------------------------------------------------------

// The payload byte of a row's element i, and the working element it is.
int byte_of(const RecordField& f, int i) { return f.offset + i * f.step(); }
// A reversed row fills its elements backwards, and first shifts where it starts. Example:
// global_injection_adj_rpm's payload byte 91 is element 7. fan_temp's first byte is element 1.
size_t element_of(const RecordField& f, int i) { return size_t(f.first + (f.reversed ? f.count - 1 - i : i)); }

// A word is read little-endian from bytes n and n + 1.
double stored(const std::string& r, int n, FieldKind kind) {
    return kind == FieldKind::Word ? stored_word(r, n) : stored_byte(r, n);
}

// The characters an element of a row is written as.
std::string element_text(const RecordField& f, const DataFileState& d, const WrittenFile& w, int i) {
    // Rows with a written accessor take the preprocessed value of the written file, such as the
    // rev limit or boost targets, and not the state's. A flag writes "00" when on and "FF" when
    // off, the inverse of the decode's 255 test.
    const size_t e = element_of(f, i);
    const double v = f.written ? f.written(w, e) : f.slots.get(d, e);
    switch (f.kind) {
        case FieldKind::Word: return word_text(f.scale.encode(v));
        case FieldKind::Flag: return byte_text(v != 0 ? 0 : 255);
        default: return byte_text(f.scale.encode(v));
    }
}

// The characters a row is written as (elements in payload order), with the
// payload byte they start at.
void for_each_written(const RecordField& f, const DataFileState& d, const WrittenFile& w,
                      const auto& put_text) {
    // A text row is always exactly count characters, blank-padded, starting at its offset.
    if (f.kind == FieldKind::Text) {
        std::string s;
        append_chars(s, d.*f.text, size_t(f.count));
        put_text(f.offset, s);
        return;
    }
    for (int i = 0; i < f.count; ++i) put_text(byte_of(f, i), element_text(f, d, w, i));
}

// True when the encoder writes the row into record `id` by the walk.
bool walked_into(const RecordField& f, const char* id) {
    // Named rows are never walked, since their encoders run on their own after the builds.
    return f.kind != FieldKind::Named && f.record[0] == id[0] && f.record[1] == id[1];
}

// The rows are gathered in table order. When rows overlap, a later row's text overwrites an
// earlier one's.
void build_record(const RecordBuild& b, const DataFileState& d, WrittenFile& w) {
    std::string& r = record_in(w, b.id);
    std::array<const RecordField*, std::size(kFields)> rows{};
    size_t count = 0;
    for (const RecordField& f : kFields)
        if (walked_into(f, b.id)) rows[count++] = &f;
    const std::span<const RecordField* const> fields(rows.data(), count);
    if (b.patched) {
        for (const RecordField* f : fields)
            for_each_written(*f, d, w, [&](int at, const std::string& text) { patch(r, size_t(2 + 2 * at), text); });
        return;
    }
    // The payload bytes the rows cover are rebuilt; those before them kept as read.
    int first = 1 << 30, end = 0;
    for (const RecordField* f : fields) {
        first = std::min(first, f->offset);
        end = std::max(end, f->end());
    }
    // A record with no walked rows is left as copied.
    if (end == 0) return;
    std::string body(size_t(2 * (end - first)), '0');
    for (const RecordField* f : fields)
        for_each_written(*f, d, w, [&](int at, const std::string& text) {
            body.replace(size_t(2 * (at - first)), text.size(), text);
        });
    // Bytes before the first row are kept from the old record, together with its id.
    std::string s = first == 0 ? std::string(b.id) : head(r, size_t(2 + 2 * first));
    s += body;
    if (b.keep_tail) s += tail(r, b.keep_tail);
    if (b.keep_rest) s += from_pos(r, size_t(2 + 2 * end));
    r = s;
}

}  // namespace

std::span<const RecordField> record_fields() { return kFields; }
std::span<const MapField> map_fields() { return kMaps; }
std::span<const RecordBuild> record_builds() { return kBuilds; }

// Named rows are skipped, so a name with both a Named row and a walked row, such as
// special_function_on, finds the walked one.
const RecordField* find_record_field(std::string_view name) {
    for (const RecordField& f : kFields)
        if (f.kind != FieldKind::Named && name == f.name) return &f;
    return nullptr;
}

namespace {

// The kind and rule of a map's or row's working value.
std::pair<FieldKind, FieldScale> numeric_field(std::string_view name) {
    // Maps are looked up first. An unknown name, a Named-only name or a text row throws
    // std::out_of_range.
    for (const MapField& m : kMaps)
        if (name == m.name) return {m.kind, m.scale};
    const RecordField* f = find_record_field(name);
    if (!f || f->kind == FieldKind::Text) throw std::out_of_range("no record field " + std::string(name));
    return {f->kind, f->scale};
}

double largest_stored(FieldKind kind) { return kind == FieldKind::Word ? 65535 : 255; }

}  // namespace

// A flag ranges 0..1. Other fields give the decoded smallest and largest stored values, for
// example 0..262.14 for a per(250) word.
FieldRange field_range(std::string_view name) {
    const auto [kind, scale] = numeric_field(name);
    if (kind == FieldKind::Flag) return {0, 1};
    return {scale.decode(0), scale.decode(largest_stored(kind))};
}

// The value is encoded, clamped to what the field stores, rounded ties to even and decoded back.
// Example: 1.003 in a per(250) word becomes 250.75, then 251, then 1.004.
double field_held_value(std::string_view name, double v) {
    const auto [kind, scale] = numeric_field(name);
    if (kind == FieldKind::Flag) return v != 0 ? 1 : 0;
    const double s = double(plat::round_even(std::clamp(scale.encode(v), 0.0, largest_stored(kind))));
    return scale.decode(s);
}

namespace {

// A map cell's payload bytes in its record, its text, and the cell at place
// `c` of a record decoded.
int cell_width(const MapField& m) { return m.kind == FieldKind::Word ? 2 : 1; }
std::string cell_text(const MapField& m, float value) {
    const double v = m.scale.encode(value);
    return m.kind == FieldKind::Word ? word_text(v) : byte_text(v);
}
// Cell c starts at payload byte width * c.
float cell_in_record(const MapField& m, const std::string& r, int c) {
    return float(m.scale.decode(stored(r, cell_width(m) * c, m.kind)));
}
// The place of cell (N, P) in its record.
int place_in_record(const MapField& m, int n, int p) { return (n * 20 + p) % (400 / m.record_count); }

}  // namespace

// Cells are stored N-major, with c / 20 as N and c % 20 as P. Example: base fuel record k = 1
// ("B1") holds cells 50..99, from N 2, P 10 to N 4, P 19.
std::string encode_map_record(const MapField& m, int k, const MapGrid& grid) {
    std::string s = m.records[size_t(k)];
    // Space is reserved to the record's expected length from the size table.
    s.reserve(size_t(record_size_table[size_t(record_slot_of(s))]));
    const int cells = 400 / m.record_count;
    for (int c = k * cells; c < (k + 1) * cells; ++c) s += cell_text(m, grid(c / 20, c % 20));
    return s;
}

void decode_map_record(const MapField& m, int k, const std::string& r, MapGrid& grid) {
    const int cells = 400 / m.record_count;
    for (int c = 0; c < cells; ++c) {
        const int cell = k * cells + c;
        grid(cell / 20, cell % 20) = cell_in_record(m, r, c);
    }
}

// Example: cell (7, 3) is index 143. It falls in record 1 (place 43) of a four-record map, and in
// record 2 (place 43) of the base fuel map.
int map_record_of_cell(const MapField& m, int n, int p) { return (n * 20 + p) / (400 / m.record_count); }

void encode_map_cell(const MapField& m, int n, int p, float value, std::string& r) {
    const size_t chars = size_t(2 * cell_width(m));
    // The cell's text is replaced in place, after the two id characters, at its width.
    r.replace(2 + chars * size_t(place_in_record(m, n, p)), chars, cell_text(m, value));
}

float decode_map_cell(const MapField& m, int n, int p, const std::string& r) {
    return cell_in_record(m, r, place_in_record(m, n, p));
}

// Maps are decoded first, then the rows in table order. Named decoders rely on that order to find
// their source rows already decoded. Each map and row gets its loaded copy right after it is
// decoded.
void decode_record_fields(DataFileState& d) {
    for (const MapField& m : kMaps) {
        MapGrid& grid = d.*m.work;
        for (int k = 0; k < m.record_count; ++k) decode_map_record(m, k, record_in(d, m.records[size_t(k)]), grid);
        // The walk's cell counters, as every cell from (0, 0) on leaves them.
        d.cell_n = 20;
        d.cell_p = 0;
        d.*m.loaded = grid;
    }
    for (const RecordField& f : kFields) {
        const std::string& r = record_in(d, f.record);
        switch (f.kind) {
            case FieldKind::Named:
                if (f.decode) f.decode(d);
                continue;
            // Text rows set their own loaded copy here and skip the keep step below.
            case FieldKind::Text:
                d.*f.text = record_chars(r, f.offset, f.count);
                if (f.text_loaded) d.*f.text_loaded = d.*f.text;
                continue;
            case FieldKind::Flag:
                // Any stored byte other than 255 reads as on.
                for (int i = 0; i < f.count; ++i)
                    f.slots.set(d, element_of(f, i), stored_byte(r, byte_of(f, i)) != 255 ? 1 : 0);
                break;
            default:
                for (int i = 0; i < f.count; ++i)
                    f.slots.set(d, element_of(f, i), f.scale.decode(stored(r, byte_of(f, i), f.kind)));
        }
        if (f.slots.keep) f.slots.keep(d);
    }
}

// Maps are encoded from the written file's preprocessed grids, then the records are built, and the
// Named encoders run last. So their output, in AB, A8, A9, AA, BC and AD, overrides what a build
// wrote there.
void encode_record_fields(const DataFileState& d, WrittenFile& w) {
    for (const MapField& m : kMaps)
        for (int k = 0; k < m.record_count; ++k)
            record_in(w, m.records[size_t(k)]) = encode_map_record(m, k, w.*m.written);
    for (const RecordBuild& b : kBuilds) build_record(b, d, w);
    for (const RecordField& f : kFields)
        if (f.kind == FieldKind::Named && f.encode) f.encode(d, w);
}
