// One fuzzing step on bytes held in memory: the reader, the decoders and the
// encoder, with checks that an accepted file survives being written.
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/datafile.h"

namespace {

void fresh_state() {
    g_datafile = {};
    g_datafile.data_file_name = "fuzz.dat";
}

// The encoded text of an accepted image, read again, must be accepted.
void require_accepted(const std::string& text) {
    fresh_state();
    if (!read_data_file_bytes(text)) std::abort();
}

// What the writer gets with nothing requested: the car configuration the file
// carries (else the stock setup, thermostat type 2) stored in record AD.
WriterRequests plain_requests() {
    WriterRequests in;
    in.store_config_in_file = true;
    in.car_config_cells = stored_car_config(g_datafile.car_config_text).value_or(CarConfigCells{0, 0, 16, 0});
    return in;
}

std::string written_text(const WriterRequests& in) {
    return data_file_text(g_datafile, build_written_file(g_datafile, in).records);
}

}  // namespace

int datafile_fuzz_one(const uint8_t* data, size_t size) {
    fresh_state();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool accepted = read_data_file_bytes(bytes);
    (void)data_file_notice();
    if (!accepted) {
        // The decoders and the encoder must cope with any image, however broken.
        decode_data_file();
        (void)written_text(plain_requests());
        (void)data_file_text();
        return 0;
    }

    // Written with no change: read back it is accepted and encodes the same.
    const std::string first = written_text(plain_requests());
    require_accepted(first);
    if (written_text(plain_requests()) != first) std::abort();

    // Every request of the pages, with values taken from the input: the result
    // must still be a valid file.
    auto pick = [&](size_t i) -> int { return size ? data[(i * 7919) % size] : 0; };
    DataFileState& d = g_datafile;
    WriterRequests in = plain_requests();
    in.recalc_on_export = (pick(1) & 1) != 0;
    in.water_factor_merge_low = (pick(2) & 1) != 0;
    in.injector_rescale_pending = (pick(3) & 1) != 0;
    d.injector_data[0] = float(pick(4) * 200);
    d.injector_data[1] = float(pick(5) * 200);
    in.boost_offset_changed = true;
    in.boost_calibration_mode = (pick(6) & 1) != 0;
    in.boost_reading_mmhg = pick(7) - 60;
    in.soft_rev_limiter = true;
    in.soft_cut_rev_requested = (pick(8) & 1) != 0;
    in.soft_cut_map_requested = (pick(9) & 1) != 0;
    in.soft_cut_map_first_row = pick(10) % 24 - 2;
    in.two_step_requested = true;
    in.two_step_launch = (pick(11) & 1) != 0;
    in.launch_rpm_column = pick(12) % 24 - 2;
    in.launch_pim_row_low = pick(13) % 24 - 2;
    in.launch_pim_row_high = pick(14) % 24 - 2;
    in.launch_igl = pick(15) % 40 - 25;
    in.launch_igt_split = pick(16) % 10 + 6;
    in.launch_fuel_enrichment = pick(17) % 41;
    in.car_config_cells.c1 = (in.car_config_cells.c1 & ~2) | (in.two_step_launch ? 2 : 0);
    const int ignition_type = pick(18) % 4;
    in.car_config_cells.c2 = (in.car_config_cells.c2 & ~8) | ((ignition_type & 2) ? 8 : 0);
    in.car_config_cells.c5 = (in.car_config_cells.c5 & ~2) | ((ignition_type & 1) ? 2 : 0);
    d.fan_temp[1] = float(pick(19) * 3 - 300);
    require_accepted(written_text(in));
    return 0;
}
