// Decoding the image into the working maps, axes and settings.
#include <array>
#include <string>

#include "datafile/datafile.h"
#include "datafile/record_fields.h"
#include "platform/numbers.h"

// Sums all 400 cells of the correction map; a sum of exactly 400, as when every cell is 1.0, sets
// map_recalced. This function only ever sets map_recalced and o2_feedback_in_boost to true, so a
// caller that wants fresh values must clear them first.
void derive_map_values(DataFileState& d) {
    d.correction_sum = 0;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) d.correction_sum += d.injector_correction_map(n, p);
    if (d.correction_sum == 400) d.map_recalced = true;

    d.correction_sum = 0;
    // The limit is widened by 0.002 in double precision. Only rows p 10 to 19 are scanned, and any
    // cell from 1 up to that limit sets the flag.
    float limit = float(double(d.o2_feedback_limit) + 0.002);
    for (int p = 10; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            float c = d.injector_correction_map(n, p);
            if (c >= 1 && c <= limit) d.o2_feedback_in_boost = true;
        }

    d.pim_scaling_suspect = false;
    // The smallest step starts at 2000 so that the first real step replaces it. A step under 10,
    // or any correction cell at or below zero, marks the scaling as suspect.
    d.min_pim_step = 2000;
    for (int p = 0; p < 19; ++p) {
        float step = d.pim_axis[p + 1] - d.pim_axis[p];
        if (step < d.min_pim_step) d.min_pim_step = step;
    }
    if (d.min_pim_step < 10) d.pim_scaling_suspect = true;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p)
            if (d.injector_correction_map(n, p) <= 0) d.pim_scaling_suspect = true;

    // The boost row is the first axis index at or above 10000. With pim_axis[k] = k*1000 it is 10,
    // and the high boost row is 16.
    d.boost_row = 0;
    for (int k = 0; k < 20; ++k)
        if (d.pim_axis[k] >= 10000) { d.boost_row = k; break; }
    if (d.boost_row == 0) d.boost_row = 9;

    d.high_boost_row = 0;
    for (int k = 0; k < 20; ++k)
        if (d.pim_axis[k] >= 16000) { d.high_boost_row = k; break; }
    // No entry at or above 16000 leaves 0 here, which is below boost_row, so the row falls back to
    // 15.
    if (d.high_boost_row < d.boost_row) d.high_boost_row = 15;

    d.pim_scaling_corrupt = false;
    d.rpm_scaling_corrupt = false;
    for (int k = 0; k < 19; ++k) {
        if (d.pim_axis[k] >= d.pim_axis[k + 1]) d.pim_scaling_corrupt = true;
        if (d.rpm_axis[k] >= d.rpm_axis[k + 1]) d.rpm_scaling_corrupt = true;
    }
    // An axis that is not strictly increasing makes the searched rows meaningless, so both rows
    // take fixed defaults.
    if (d.pim_scaling_corrupt) {
        d.boost_row = 9;
        d.high_boost_row = 15;
    }
}

void refresh_boost_sensor_offset() { refresh_boost_sensor_offset(g_datafile); }

void refresh_boost_sensor_offset(DataFileState& d) { d.boost_sensor_offset = boost_sensor_offset_of(d); }

float boost_sensor_offset_of(const DataFileState& d) {
    const size_t i = boost_sensor_slot(d);
    const float s = float(double(d.boost_sensor_scale[i]) * 5);
    // If five times the scale minus the offset word exceeds 10332.3 by 1000, steps is 2 and the
    // returned offset is 0.1.
    const double steps = (double(s) - d.boost_sensor_offset_word[i] - 10332.3) / 10000 * 100 / 5;
    return float(double(plat::round_even(steps)) * 0.05);
}

void decode_data_file() { decode_data_file(g_datafile); }

void decode_data_file(DataFileState& d) {
    // The derived values read the maps and axes, so the record fields must be decoded first.
    decode_record_fields(d);
    derive_map_values(d);
}
