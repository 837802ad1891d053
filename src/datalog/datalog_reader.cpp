// The datalog reader: title, header and channel map, the rows into the sample
// tables, then the interval, duration, validity and steady window.
//
// Lines end CR LF only. A row is read only when a CR LF ends it; the rows end
// at the first empty line. Fields are ended by a TAB; a field after the last
// TAB is not read. Only the fields that feed a channel (or the wideband's
// ground check) are converted, each in one pass over its bytes.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "datalog/datalog.h"
#include "platform/files.h"
#include "platform/numbers.h"

void Datalog::clear() {
    auto tables = std::move(tables_);
    const int dirty = dirty_rows_;
    *this = Datalog{};
    if (!tables) {
        tables.reset(new float[size_t(kSampleTableCount) * kMaxLogRows]());
    } else if (dirty > 0) {
        for (int t = 0; t < kSampleTableCount; ++t)
            std::memset(tables.get() + size_t(t) * kMaxLogRows, 0, sizeof(float) * size_t(dirty));
    }
    tables_ = std::move(tables);
}

namespace {

// Exact powers of ten a double holds.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

float as_single(double v) {
    if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) return 0;
    return float(v);
}

// The slow path: the program's text-to-number rule.
float general_value(const char* p, const char* e) {
    return as_single(plat::text_number(std::string_view(p, size_t(e - p))));
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. digits] with at most 15 significant digits and 22
// decimals: the integer of the digits divided by a power of ten, both exact
// in a double, is the correctly rounded value, as strtod gives it.
inline float field_value(const char* p, const char* e) {
    if (p == e) return 0;
    const char* q = p;
    bool negative = false;
    if (q < e && (*q == '-' || *q == '+')) negative = *q++ == '-';
    uint64_t mantissa = 0;
    int significant = 0, decimals = 0;
    bool any_digit = false;
    for (; q < e && is_digit(*q); ++q) {
        any_digit = true;
        if (mantissa != 0 || *q != '0') {
            mantissa = mantissa * 10 + uint64_t(*q - '0');
            ++significant;
        }
        if (significant > 15) return general_value(p, e);
    }
    if (q < e && *q == '.') {
        for (++q; q < e && is_digit(*q); ++q) {
            any_digit = true;
            if (mantissa != 0 || *q != '0') {
                mantissa = mantissa * 10 + uint64_t(*q - '0');
                ++significant;
            }
            if (++decimals > 22 || significant > 15) return general_value(p, e);
        }
    }
    if (q != e || !any_digit) return general_value(p, e);
    const double v = double(mantissa) / kPow10[decimals];
    return float(negative ? -v : v);
}

// The first CR LF at or after p, or nullptr.
inline const char* find_crlf(const char* p, const char* end) {
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (!cr || cr + 1 >= end) return nullptr;
        if (cr[1] == '\n') return cr;
        p = cr + 1;
    }
    return nullptr;
}

std::string upper(std::string_view t) {
    std::string u(t);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// The column numbers of the channels, in the header's order.
void map_channels(Datalog& log) {
    for (int s = 1; s <= log.log_column_count; ++s) {
        const std::string& name = log.log_column_names[size_t(s)];
        if (name == "TIME(S)") log.time_column = s;
        if (contains(name, "WIDE") && !log.wideband_found) {
            log.wideband_column = s;
            log.wideband_found = true;
            for (const char* input : {"AN1-AN2", "AN3-AN4", "AN5-AN6", "AN7-AN8"})
                if (contains(name, input)) log.log_afr_differential = true;
        }
        // The second-EGT test first, so that one column never takes both.
        if (contains(name, "EGT") && log.egt1_found && !log.egt2_found) {
            log.egt2_column = s;
            log.egt2_found = true;
        }
        if (contains(name, "EGT") && !log.egt1_found) {
            log.egt1_column = s;
            log.egt1_found = true;
        }
        struct Exact {
            const char* name;
            int Datalog::*column;
        };
        // The logger's "???(2)" is spelled with escapes, so that it is no trigraph.
        static constexpr Exact kExact[] = {
            {"RPM", &Datalog::rpm_column},          {"PIM", &Datalog::pim_column},
            {"TPS V", &Datalog::tps_column},        {"INJFRPR", &Datalog::injector_pw_column},
            {"FUELT", &Datalog::fuel_temp_column},  {"KNOCK", &Datalog::knock_column},
            {"BATV", &Datalog::battery_column},     {"SPEED", &Datalog::speed_column},
            {"WTRT", &Datalog::water_temp_column},  {"AIRT", &Datalog::air_temp_column},
            {"?\?\?(2)", &Datalog::aux2_column},
        };
        for (const Exact& x : kExact)
            if (name == x.name) log.*x.column = s;
    }
}

// What one field number feeds: up to two sample tables (a name can hold both
// "WIDE" and "EGT") and the ground-noise count.
struct FieldPlan {
    float* tables[2] = {nullptr, nullptr};
    int count = 0;
    bool ground = false;
};

// The rows from `p` on into the tables. Returns false when there are more
// rows than the tables hold.
bool read_rows(const char* p, const char* end, Datalog& log, const std::function<void()>& between_blocks) {
    std::array<FieldPlan, kMaxLogColumns + 2> plan{};
    auto feed = [&](int column, SampleTable t) {
        if (column > 0) {
            FieldPlan& f = plan[size_t(column)];
            f.tables[f.count++] = log.table(t);
        }
    };
    feed(log.time_column, SampleTable::Time);
    feed(log.wideband_column, SampleTable::Afr);
    if (log.egt1_found) feed(log.egt1_column, SampleTable::Egt1);
    if (log.egt2_found) feed(log.egt2_column, SampleTable::Egt2);
    feed(log.rpm_column, SampleTable::Rpm);
    feed(log.pim_column, SampleTable::Pim);
    feed(log.tps_column, SampleTable::TpsVolts);
    feed(log.injector_pw_column, SampleTable::InjectorPw);
    feed(log.fuel_temp_column, SampleTable::FuelTemp);
    feed(log.knock_column, SampleTable::Knock);
    feed(log.battery_column, SampleTable::BatteryVolts);
    feed(log.speed_column, SampleTable::Speed);
    feed(log.water_temp_column, SampleTable::WaterTemp);
    feed(log.air_temp_column, SampleTable::AirTemp);
    feed(log.aux2_column, SampleTable::Aux2);
    if (log.log_afr_differential) plan[size_t(log.wideband_column) + 1].ground = true;
    int last_field = 0;  // no field after it feeds anything
    for (int f = 1; f <= kMaxLogColumns + 1; ++f)
        if (plan[size_t(f)].count > 0 || plan[size_t(f)].ground) last_field = f;

    int row = 0;
    bool fits = true;
    for (;;) {
        const char* eol = find_crlf(p, end);
        if (!eol || eol == p) break;  // no further CR LF, or the empty line
        if (row >= kMaxLogRows) {
            fits = false;
            break;
        }
        const char* field = p;
        for (int f = 1; f <= last_field; ++f) {
            const char* tab = static_cast<const char*>(std::memchr(field, '\t', size_t(eol - field)));
            if (!tab) break;
            const FieldPlan& fp = plan[size_t(f)];
            if (fp.count > 0 || fp.ground) {
                const float v = field_value(field, tab);
                for (int i = 0; i < fp.count; ++i) fp.tables[i][row] = v;
                if (fp.ground && v > 0.15f && !log.log_afr_ground_noise && ++log.ground_noise_count > 100) {
                    log.log_afr_ground_noise = true;
                    log.ground_noise_count = 101;
                }
            }
            field = tab + 1;
        }
        p = eol + 2;
        ++row;
        if ((row & 4095) == 0 && between_blocks) between_blocks();
    }
    log.mark_written(row);
    log.log_last_sample = row - 1;
    return fits;
}

// Interval, duration, validity and steady window of the rows read.
bool time_the_log(Datalog& log) {
    const int last = log.log_last_sample;
    // The count first: the interval reads samples 5 and 10, the duration the last one.
    if (last < 12) return false;
    const float* time = log.table(SampleTable::Time);
    const double ms = (double(time[10]) - double(time[5])) * 1000 / 5;
    if (!(ms > 0) || ms > double(FLT_MAX)) return false;
    log.log_ms_per_sample = float(ms);
    if (!(log.log_ms_per_sample > 0)) return false;
    double minutes = double(log.log_ms_per_sample) * last / 60000;
    const double stamped = double(time[last]) / 60;
    if (stamped > minutes) minutes = stamped;
    log.log_duration_min = float(std::fmin(minutes, double(FLT_MAX)));
    if (log.log_duration_min < 0.016f) return false;
    const double window = std::ceil(160 / double(log.log_ms_per_sample));
    log.steady_window = int(std::fmin(4, std::fmax(1, window)));
    return true;
}

}  // namespace

float datalog_field_value(std::string_view field) { return field_value(field.data(), field.data() + field.size()); }

int read_datalog_bytes(std::string_view bytes, Datalog& log, const std::function<void()>& between_blocks) {
    log.clear();
    if (bytes.size() < kMinLogBytes) return 3;
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const char* title_end = find_crlf(begin, end);
    const char* header_end = title_end ? find_crlf(title_end + 2, end) : nullptr;
    if (!header_end) return 3;
    log.log_title_line = upper(std::string_view(begin, size_t(title_end - begin)));
    log.log_header_line = upper(std::string_view(title_end + 2, size_t(header_end - title_end - 2)));

    // Every TAB ends a name; more names than the table holds is no log of ours.
    const std::string& header = log.log_header_line;
    size_t from = 0;
    for (size_t tab; (tab = header.find('\t', from)) != std::string::npos; from = tab + 1) {
        if (log.log_column_count == kMaxLogColumns) return 3;
        log.log_column_names[size_t(++log.log_column_count)] = header.substr(from, tab - from);
    }
    if (!contains(log.log_title_line, "13B") || log.log_column_count == 0) return 3;
    if (!contains(header, "WIDE")) return 1;
    if (!contains(header, "WG%")) return 2;
    log.maker_logger = contains(log.log_title_line, "TK-772VN");
    map_channels(log);
    // Without engine speed or load every sample would bin into the first cell.
    if (log.rpm_column == 0 || log.pim_column == 0) return 3;

    if (!read_rows(header_end + 2, end, log, between_blocks)) return 3;
    return time_the_log(log) ? 0 : 3;
}

int read_datalog_file(const std::string& path, Datalog& log, const std::function<void()>& between_blocks) {
    std::string bytes;
    if (!plat::read_regular_file(path, kMaxLogFileBytes, bytes)) {
        log.clear();
        return 3;
    }
    return read_datalog_bytes(bytes, log, between_blocks);
}
