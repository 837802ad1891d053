// One fuzzing step on bytes held in memory: the reader, the decoders and the
// encoder, with checks that an accepted file survives being written.
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "shell/shell_state.h"

namespace {

void fresh_state() {
    g_datafile = {};
    prog_clear_variables();
    g_datafile.data_file_name = "fuzz.dat";
}

// The encoded text of an accepted image, read again, must be accepted.
void require_accepted(const std::string& text) {
    fresh_state();
    if (!read_data_file_bytes(text)) std::abort();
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
        encode_records();
        (void)data_file_text();
        (void)output_file_name();
        return 0;
    }

    // Written with no change: read back it is accepted and encodes the same.
    encode_records();
    const std::string first = data_file_text();
    require_accepted(first);
    encode_records();
    if (data_file_text() != first) std::abort();

    // Every request of the pages, with values taken from the input: the result
    // must still be a valid file.
    auto pick = [&](size_t i) -> int { return size ? data[(i * 7919) % size] : 0; };
    DataFileState& d = g_datafile;
    g_pages.recalc_on_export = (pick(1) & 1) != 0;
    g_pages.water_factor_merge_low = (pick(2) & 1) != 0;
    g_pages.injector_rescale_pending = (pick(3) & 1) != 0;
    d.injector_data[0] = float(pick(4) * 200);
    d.injector_data[1] = float(pick(5) * 200);
    g_pages.boost_offset_changed = true;
    g_pages.boost_calibration_mode = (pick(6) & 1) != 0;
    g_pages.boost_reading_mmhg = pick(7) - 60;
    g_config.session_toggles.soft_rev_limiter = true;
    g_pages.soft_cut_rev_requested = (pick(8) & 1) != 0;
    g_pages.soft_cut_map_requested = (pick(9) & 1) != 0;
    g_pages.soft_cut_map_first_row = pick(10) % 24 - 2;
    g_config.session_toggles.two_step_requested = true;
    g_config.car_config.two_step_launch = (pick(11) & 1) != 0;
    g_config.launch_rpm_column = pick(12) % 24 - 2;
    g_config.launch_pim_row_low = pick(13) % 24 - 2;
    g_config.launch_pim_row_high = pick(14) % 24 - 2;
    g_config.launch_igl = pick(15) % 40 - 25;
    g_config.launch_igt_split = pick(16) % 10 + 6;
    g_config.launch_fuel_enrichment = pick(17) % 41;
    g_config.car_config.ignition_type = pick(18) % 4;
    d.fan_temp[1] = float(pick(19) * 3 - 300);
    preprocess_maps();
    encode_records();
    require_accepted(data_file_text());
    return 0;
}
