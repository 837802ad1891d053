// Writing the data file: the requested map changes, the record encoding, the
// output name and a complete-or-nothing write.
#include <cmath>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/record_fields.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace {

// Upper-case digits indexed by a nibble value 0..15, so every hex pair the writer builds is upper
// case.
const char kHex[] = "0123456789ABCDEF";

// Rounded (ties to even) and clamped into lo..hi: a value is never wrapped.
int64_t clamp_round(double v, int64_t lo, int64_t hi) {
    // Rounding happens before the clamp: 65535.7 rounds to 65536 and is then held at 65535, and
    // -0.4 rounds to 0.
    int64_t r = plat::round_even(v);
    return r < lo ? lo : (r > hi ? hi : r);
}

// One pass of the boost-offset regeneration: shift a map by k kg/m2 along the
// load axis.
void shift_maps(const DataFileState& d, WrittenFile& f, double k) {
    // shifted moves a cell down the load axis by k: it subtracts the slope between row p-1 and row
    // p, times k. Row 0 has no lower neighbour, so it uses the slope of rows 0 and 1. Example:
    // rows 8000 and 10000 holding 3 and 5, with k = 500, give 5 - 2 * 500 / 2000 = 4.5.
    const auto& pim = d.pim_axis;
    auto shifted = [&](auto value, int n, int p) {
        if (p == 0) return value(n, 0) - (value(n, 1) - value(n, 0)) * k / (double(pim[1]) - pim[0]);
        return value(n, p) - (value(n, p) - value(n, p - 1)) * k / (double(pim[p]) - pim[p - 1]);
    };
    // The delivered pulse is correction times base. It is shifted as a product and then divided
    // back by the cell's unchanged correction, so the correction map itself is left alone.
    auto effective = [&](int n, int p) {
        return double(f.injector_correction_map(n, p)) * f.base_fuel_map(n, p);
    };
    // Results go to work_map and are copied over base_fuel_map only after the loop. This way every
    // shifted cell reads unshifted neighbours, and writing in place would make row p read an
    // already shifted row p-1.
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            double c = f.injector_correction_map(n, p);
            float v = float(shifted(effective, n, p) / c);
            // The shifted pulse is held between min_stable_pulse and 262 ms. The base is adjusted
            // so that base times correction lands on the limit.
            if (double(v) * c < d.min_stable_pulse) v = float(d.min_stable_pulse / c);
            if (double(v) * c > 262) v = float(262 / c);
            f.work_map(n, p) = v;
        }
    f.base_fuel_map = f.work_map;
    // Both ignition maps get the same shift, each one staged through work_map for the same reason.
    // They are then held to the advance range the file can store.
    for (MapGrid* m : {&f.igl_map, &f.igt_map}) {
        auto value = [m](int n, int p) { return double((*m)(n, p)); };
        for (int p = 0; p < 20; ++p)
            for (int n = 0; n < 20; ++n) {
                f.work_map(n, p) = within_file_advance(shifted(value, n, p));
            }
        *m = f.work_map;
    }
}

// The shift is spread over passes of at most the smallest load-axis step, turned from kg/m2 into
// mmHg. Example: reading 100 mmHg gives 102 to shift; with a step of 30 the passes shift 30, 30,
// 30 and 12, and the remaining value goes 72, 42, 12, -18. A reading of 0 still runs one pass with
// k = 0, which only applies the pulse and advance limits.
void regenerate_for_boost_offset(const DataFileState& d, WrittenFile& f) {
    WriterRequests& r = f.requests;
    f.min_pim_step_mmhg = int(std::floor(double(d.min_pim_step) * 0.0735559));
    f.pim_shift_remaining_mmhg = r.boost_reading_mmhg != 0 ? r.boost_reading_mmhg + 2 : 0;
    const int step = f.min_pim_step_mmhg;
    for (;;) {
        f.pim_shift_mmhg = f.pim_shift_remaining_mmhg > step ? step : f.pim_shift_remaining_mmhg;
        // A step below one unit would never use the shift up: do it in one pass.
        if (step < 1) f.pim_shift_mmhg = f.pim_shift_remaining_mmhg;
        // 13.5951 turns the pass's mmHg into the kg/m2 that shift_maps takes.
        shift_maps(d, f, f.pim_shift_mmhg * 13.5951);
        if (step < 1) break;
        f.pim_shift_remaining_mmhg -= step;
        if (!(f.pim_shift_remaining_mmhg > 0)) break;
    }
    // The targets rise by the reading in kg/cm2, rounded to 0.05 steps. Example: 100 mmHg gives
    // 0.135951, times 20 is 2.72, which rounds to 3, so the gain is 0.15. Each raised target is
    // then capped at boost_sensor_offset.
    double gain = double(plat::round_even(r.boost_reading_mmhg * 0.00135951 * 100 / 5)) * 0.05;
    for (int i = 0; i < 4; ++i) {
        float v = float(double(f.boost_target_kgcm2[i]) + gain);
        f.boost_target_kgcm2[i] = v <= d.boost_sensor_offset ? v : d.boost_sensor_offset;
    }
    // Clearing the mode makes regenerates_for_boost_offset false on a later write, so the same
    // offset is not shifted in twice.
    r.boost_calibration_mode = false;
}

// The rev cut overwrites column 19 in every load row. The map cut, from first_row on (a negative
// row counts as 0), lowers advance with load: floor((36000 - pim) / 2000), at most 8, and 0 above
// 36000. Example: pim 30000 gives 3, pim 20000 gives 8, pim 37000 gives 0.
void program_soft_cuts(const DataFileState& d, WrittenFile& f) {
    WriterRequests& r = f.requests;
    if (r.soft_cut_rev_requested) {
        for (int p = 0; p < 20; ++p) {
            f.igl_map(19, p) = r.soft_cut_rev_timing_limit;
            f.igt_map(19, p) = r.soft_cut_rev_timing_limit - 15;
        }
        r.soft_cut_rev_requested = false;
        r.soft_rev_limiter = false;
    }
    if (r.soft_cut_map_requested) {
        int first = r.soft_cut_map_first_row < 0 ? 0 : r.soft_cut_map_first_row;
        for (int n = 0; n < 20; ++n)
            for (int p = first; p < 20; ++p) {
                double pim = d.pim_axis[p];
                double limit = pim > 36000 ? 0 : std::floor((36000 - pim) / 2000);
                if (limit > 8) limit = 8;
                // Each cell overwrites this, so after the loops it holds the limit of row 19.
                r.soft_cut_map_timing_limit = float(limit);
                if (f.igl_map(n, p) > limit) {
                    f.igl_map(n, p) = float(limit);
                    f.igt_map(n, p) = float(limit - 15);
                }
                // This runs for every processed cell, not only the lowered ones, so IGT ends at
                // least 15 degrees below IGL throughout the rows.
                if (f.igl_map(n, p) - 15 < f.igt_map(n, p)) f.igt_map(n, p) = f.igl_map(n, p) - 15;
            }
        r.soft_cut_map_requested = false;
        r.soft_boost_limiter = false;
    }
}

// The hard-cut RPM is always taken, even when no launch row or column lies inside 0..19. Rows and
// columns outside the map are skipped one by one.
void program_two_step_launch(WrittenFile& f) {
    WriterRequests& r = f.requests;
    const int c = r.launch_rpm_column;
    auto in_map = [](int i) { return i >= 0 && i <= 19; };
    f.rev_limit_rpm = float(r.launch_hard_cut_rpm);
    const double igl = r.launch_igl, split = r.launch_igt_split;
    const double rich = r.launch_fuel_enrichment;
    for (int p = r.launch_pim_row_low; p <= r.launch_pim_row_high; ++p) {
        if (!in_map(p)) continue;
        for (int n : {c, c + 1}) {
            if (!in_map(n)) continue;
            f.igl_map(n, p) = float(igl);
            f.igt_map(n, p) = float(std::max(igl - split, kAdvanceLow));
            // Example: an enrichment of 10 multiplies the base pulse by 1.1. The blend columns
            // below get half of it, 1.05.
            f.base_fuel_map(n, p) = float(double(f.base_fuel_map(n, p)) * (rich / 100 + 1));
        }
        // The columns beside the launch columns blend with their outer neighbours.
        for (auto [n, ref] : {std::pair{c - 1, c - 2}, std::pair{c + 2, c + 3}}) {
            if (!in_map(n) || !in_map(ref)) continue;
            // The blend column gets the floor of the mean of its outer neighbour and the launch
            // IGL. For IGT it also takes the mean of the neighbour's IGL-IGT split and the launch
            // split. Example: neighbour 20/10 and launch IGL 0 with split 20 give IGL 10 and IGT
            // 10 - 15 = -5. A blend column is skipped when it or its reference column falls
            // outside the map.
            double v = std::floor((double(f.igl_map(ref, p)) + igl) * 0.5);
            f.igl_map(n, p) = float(v);
            double t = v - std::floor(((double(f.igl_map(ref, p)) - f.igt_map(ref, p)) + split) * 0.5);
            f.igt_map(n, p) = float(std::max(t, kAdvanceLow));
            f.base_fuel_map(n, p) = float(double(f.base_fuel_map(n, p)) * (rich / 200 + 1));
        }
    }
    r.two_step_requested = false;
}

}  // namespace

// Example: 1000 is 0x03E8, so high is "03" and low is "E8". Values outside 0..65535 are clamped
// before the split.
HexPairs hex_pair_split(double value) {
    const int v = int(clamp_round(value, 0, 65535));
    HexPairs h{};
    h.high[0] = kHex[(v >> 12) & 15];
    h.high[1] = kHex[(v >> 8) & 15];
    h.low[0] = kHex[(v >> 4) & 15];
    h.low[1] = kHex[v & 15];
    return h;
}

// The copy holds only what the writer may change, which is the maps, boost targets, rev limit,
// shift values, records 1..60, config bits and name. Preprocessing works on this copy, so the
// state is changed only by take_written_file after a successful write.
WrittenFile start_written_file(const DataFileState& d, const WriterRequests& in) {
    WrittenFile f;
    f.igl_map = d.igl_map;
    f.igt_map = d.igt_map;
    f.injector_correction_map = d.injector_correction_map;
    f.base_fuel_map = d.base_fuel_map;
    f.work_map = d.work_map;
    f.boost_target_kgcm2 = d.boost_target_kgcm2;
    f.rev_limit_rpm = d.rev_limit_rpm;
    f.min_pim_step_mmhg = d.min_pim_step_mmhg;
    f.pim_shift_remaining_mmhg = d.pim_shift_remaining_mmhg;
    f.pim_shift_mmhg = d.pim_shift_mmhg;
    for (int i = 1; i <= kRecordCount; ++i) f.records[size_t(i)] = d.data_file_records[size_t(i)];
    f.config_bits_1 = d.config_bits_1;
    f.config_bits_2 = d.config_bits_2;
    f.config_bits_4 = d.config_bits_4;
    f.config_bits_5 = d.config_bits_5;
    f.name = d.data_file_name;
    f.requests = in;
    return f;
}

namespace {

// The preprocessing steps that take each cell of the fuel maps from that cell
// alone, as `r` asks them of `d`: the recalc, the water factors folded in and
// the injector rescale.
struct FuelCellSteps {
    // Each flag enables one step of preprocess_fuel_cell. The defaults leave a cell unchanged.
    bool recalc = false, fold = false, rescale = false;
    double fl = 1, fh = 1, pl = 0, ph = 0;  // the fold's factors at the low and high load
    double ratio_num = 1, ratio_den = 1;    // the rescale
};

// The rescale needs both the loaded and the current values of injector_data elements 0 and 1 above
// zero. Its ratio is loaded sum over current sum. Example: loaded 500 + 50 and current 1000 + 100
// halve every base pulse.
FuelCellSteps fuel_cell_steps(const DataFileState& d, const WriterRequests& r) {
    FuelCellSteps s;
    s.recalc = r.recalc_on_export;
    s.fold = r.water_factor_merge_low || r.water_factor_merge_high;
    if (s.fold) {
        // Only a column whose operating-temperature factor was tweaked to 1 is
        // folded in. The other column keeps its factor in record 8F, where the
        // unit still applies it: folding it in as well would apply it twice,
        // so here it counts as 1.
        s.fl = r.water_factor_merge_low ? d.water_temp_factor_low_pim_loaded[0] : 1.0;
        s.fh = r.water_factor_merge_high ? d.water_temp_factor_high_pim_loaded[0] : 1.0;
        s.pl = d.water_temp_pim_low;
        s.ph = d.water_temp_pim_high;
    }
    const auto& inj = d.injector_data;
    const auto& inj0 = d.injector_data_loaded;
    s.rescale = r.injector_rescale_pending && inj0[0] > 0 && inj[0] > 0 && inj0[1] > 0 && inj[1] > 0;
    if (s.rescale) {
        s.ratio_num = double(inj0[1]) + inj0[0];
        s.ratio_den = double(inj[1]) + inj[0];
    }
    return s;
}

// The steps run in a fixed order: recalc, fold, rescale. The recalc moves the correction into the
// base and sets the correction to 1, but only when the product fits 262.14 ms; otherwise the cell
// keeps both values.
void preprocess_fuel_cell(const FuelCellSteps& s, const DataFileState& d, int p, float& base, float& corr) {
    if (s.recalc) {
        double product = double(corr) * base;
        if (product <= kBasePulseHigh) {
            base = float(product);
            corr = 1;
        }
    }
    if (s.fold) {
        double pim = d.pim_axis[size_t(p)];
        // The factor is linear between the low and high load points. Example: points 10000 and
        // 20000 with factors 1.2 and 1.0 give 1.1 at pim 15000. When the two points are equal the
        // middle branch is never reached, so there is no division by zero.
        double factor;
        if (pim <= s.pl) factor = s.fl;
        else if (pim < s.ph) factor = (pim - s.pl) * ((s.fh - s.fl) / (s.ph - s.pl)) + s.fl;
        else factor = s.fh;
        base = float(factor * base);
        if (double(base) * corr > kBasePulseHigh) base = float(kBasePulseHigh / corr);
    }
    if (s.rescale) base = float(s.ratio_num * base / s.ratio_den);
}

// The boost regeneration never runs while the load scaling is flagged as suspect.
bool regenerates_for_boost_offset(const DataFileState& d, const WriterRequests& r) {
    return !d.pim_scaling_suspect && r.boost_offset_changed && r.boost_calibration_mode;
}
bool programs_soft_cuts(const WriterRequests& r) {
    return (r.soft_rev_limiter || r.soft_boost_limiter) && (r.soft_cut_rev_requested || r.soft_cut_map_requested);
}
bool programs_two_step_launch(const WriterRequests& r) { return r.two_step_requested && r.two_step_launch; }

}  // namespace

// Every cell is first processed on its own and the request flags are spent. Only then do the
// whole-map steps run, in the order shift, soft cuts, launch. So cuts apply to shifted maps, and
// launch cells overwrite any cut values.
void preprocess_maps(const DataFileState& d, WrittenFile& f) {
    WriterRequests& r = f.requests;
    const FuelCellSteps steps = fuel_cell_steps(d, r);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p)
            preprocess_fuel_cell(steps, d, p, f.base_fuel_map(n, p), f.injector_correction_map(n, p));
    // Both recalc flags are cleared, so the recalc is done once.
    if (steps.recalc) r.recalc_fuel_map = r.recalc_on_export = false;
    if (steps.fold) r.water_factor_merge_low = r.water_factor_merge_high = false;
    // Applied once: a later write must not rescale the map again.
    if (steps.rescale) r.injector_rescale_pending = false;

    if (regenerates_for_boost_offset(d, r)) regenerate_for_boost_offset(d, f);
    if (programs_soft_cuts(r)) program_soft_cuts(d, f);
    if (programs_two_step_launch(r)) program_two_step_launch(f);
}

// This is true when no whole-map step would run. In that case the overload below, called cell by
// cell, gives the same maps as preprocess_maps.
bool preprocessed_by_cell(const DataFileState& d, const WriterRequests& r) {
    return !regenerates_for_boost_offset(d, r) && !programs_soft_cuts(r) && !programs_two_step_launch(r);
}

// The steps are rebuilt on each call, and no request flag is cleared here.
void preprocess_fuel_cell(const DataFileState& d, const WriterRequests& r, int p, float& base, float& corr) {
    preprocess_fuel_cell(fuel_cell_steps(d, r), d, p, base, corr);
}

void encode_records(const DataFileState& d, WrittenFile& f) {
    encode_record_fields(d, f);

    // A written file has upper-case digits only; copied records keep their data.
    for (int i = 1; i <= kRecordCount; ++i)
        for (char& ch : f.records[size_t(i)])
            if (ch >= 'a' && ch <= 'f') ch = char(ch - 'a' + 'A');
}

// One leading '~' or '+' is dropped, "RG-" is added for regenerated maps, and then '+' (autotuned)
// or '~' is put in front. replace_ending drops the last four characters when there are at least
// five. Example: "car.dat", autotuned with a launch, gives "+car-Auto.dat" and then
// "+car-Auto-Drag.dat".
std::string output_file_name(const std::string& data_file_name, const WriterRequests& in) {
    std::string name = data_file_name;
    if (!name.empty() && (name[0] == '~' || name[0] == '+')) name.erase(0, 1);
    if (in.maps_regenerated) name = "RG-" + name;
    name = (in.map_autotuned ? "+" : "~") + name;
    auto replace_ending = [&](const char* ending) {
        if (name.size() >= 5) name.resize(name.size() - 4);
        name += ending;
    };
    if (in.map_autotuned) replace_ending("-Auto.dat");
    if (in.two_step_launch && name.find("-Drag") == std::string::npos) replace_ending("-Drag.dat");
    return name;
}

std::string written_file_name(const std::string& name, const std::string& loaded_name) {
    std::vector<std::string> names;
    // When the folder cannot be listed, the computed name is used as it is.
    if (!plat::regular_file_names(data_file_folder(), names)) return name;
    // Beside a case twin every file made from its name keeps exactly its own
    // spelling, so that one twin's export never replaces the other's.
    if (!plat::case_matches(names, loaded_name).others.empty()) return name;
    // Otherwise a file already present that case_matches pairs with the name lends its spelling,
    // so the write replaces that file.
    const std::string existing = plat::case_matches(names, name).match();
    return existing.empty() ? name : existing;
}

// This gives the existing spelling a write with these requests would use in place of the computed
// name, or empty when the two agree. It runs the same naming as build_written_file.
std::string replaced_other_spelling(const WriterRequests& in) {
    const DataFileState& d = g_datafile;
    const std::string name = output_file_name(d.data_file_name, in);
    const std::string written = written_file_name(name, d.data_file_name);
    return written == name ? std::string() : written;
}

// The order is copy, preprocess, encode, then name. The returned requests carry every flag the
// steps spent.
WrittenFile build_written_file(const DataFileState& d, const WriterRequests& in) {
    WrittenFile f = start_written_file(d, in);
    preprocess_maps(d, f);
    encode_records(d, f);
    f.name = written_file_name(output_file_name(d.data_file_name, in), d.data_file_name);
    // The output name carries the regenerated maps: the flag is spent.
    f.requests.maps_regenerated = false;
    return f;
}

// Records are emitted by ascending id 0x76..0xF5, not by slot, each followed by CRLF. A slot whose
// text does not start with an id in that range is left out.
std::string data_file_text(const DataFileState& d, const std::array<std::string, kRecordCount + 1>& records) {
    std::string out;
    for (int code = 0x76; code <= 0xF5; ++code) {
        const char id[2] = {kHex[code >> 4], kHex[code & 15]};
        for (int slot = 1; slot <= kRecordCount; ++slot) {
            const std::string& r = records[size_t(slot)];
            if (r.size() >= 2 && r[0] == id[0] && r[1] == id[1]) {
                out += r;
                out += "\r\n";
            }
        }
    }
    // The note count is held to 0..41. Every note line but the last is written only when non-empty
    // and ends "\r\r\n". The last one, slot 60 + notes, is always written with CRLF. Example: 3
    // notes write slots 61 and 62, then 63.
    int notes = d.note_line_count < 0 ? 0 : (d.note_line_count > kMaxNoteLines ? kMaxNoteLines : d.note_line_count);
    if (notes > 0) {
        for (int slot = kFirstNoteSlot; slot <= 59 + notes; ++slot)
            if (!d.data_file_records[slot].empty()) out += d.data_file_records[slot] + "\r\r\n";
        out += d.data_file_records[60 + notes] + "\r\n";
    }
    return out;
}

std::string data_file_text() {
    std::array<std::string, kRecordCount + 1> records{};
    for (int i = 1; i <= kRecordCount; ++i) records[size_t(i)] = g_datafile.data_file_records[size_t(i)];
    return data_file_text(g_datafile, records);
}

std::string data_file_folder() { return "DATFILES/"; }

// This mirrors start_written_file. The records are moved, so f.records is spent afterwards. The
// name and requests are not taken here.
void take_written_file(DataFileState& d, WrittenFile& f) {
    d.igl_map = f.igl_map;
    d.igt_map = f.igt_map;
    d.injector_correction_map = f.injector_correction_map;
    d.base_fuel_map = f.base_fuel_map;
    d.work_map = f.work_map;
    d.boost_target_kgcm2 = f.boost_target_kgcm2;
    d.rev_limit_rpm = f.rev_limit_rpm;
    d.min_pim_step_mmhg = f.min_pim_step_mmhg;
    d.pim_shift_remaining_mmhg = f.pim_shift_remaining_mmhg;
    d.pim_shift_mmhg = f.pim_shift_mmhg;
    for (int i = 1; i <= kRecordCount; ++i) d.data_file_records[size_t(i)] = std::move(f.records[size_t(i)]);
    d.config_bits_1 = f.config_bits_1;
    d.config_bits_2 = f.config_bits_2;
    d.config_bits_4 = f.config_bits_4;
    d.config_bits_5 = f.config_bits_5;
}

bool write_data_file(const WriterRequests& in, WriterRequests* after, int* errno_out) {
    WrittenFile f = build_written_file(g_datafile, in);
    int e = 0;
    // The text combines the built records with the note lines still held in the state.
    if (!plat::write_file_atomic_as(data_file_folder() + f.name, data_file_text(g_datafile, f.records), &e)) {
        // On failure the state is untouched, and the error is reported only when errno_out is
        // given.
        if (errno_out) *errno_out = e;
        return false;
    }
    // Written: the state takes what was written.
    DataFileState& d = g_datafile;
    take_written_file(d, f);
    d.data_file_name = f.name;
    // after receives the spent request flags only on success.
    if (after) *after = f.requests;
    return true;
}
