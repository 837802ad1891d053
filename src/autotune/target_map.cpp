// The target air-fuel ratio maps: the generator, the boost level the car can
// use, the paste and copy of a map as clipboard text, the own target map file
// and the regeneration of the correction map with true target ratios.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "autotune/autotune.h"
#include "platform/files.h"
#include "platform/numbers.h"

// Target air-fuel ratios by load break point (rows 1000..30000) and RPM break
// point (columns 400..10000).
const std::array<std::array<float, 25>, 30> kAfrBaseTable = {{
    {{12.50f, 12.60f, 12.80f, 13.30f, 13.78f, 13.78f, 13.78f, 13.78f, 13.58f, 13.29f, 13.11f, 12.88f, 12.58f,
      12.50f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 1000
    {{12.50f, 12.60f, 12.80f, 13.30f, 13.78f, 13.78f, 13.78f, 13.78f, 13.58f, 13.29f, 13.11f, 12.88f, 12.58f,
      12.50f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 2000
    {{12.50f, 12.60f, 12.80f, 13.30f, 13.78f, 13.78f, 13.78f, 13.78f, 13.58f, 13.29f, 13.11f, 12.88f, 12.58f,
      12.50f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 3000
    {{12.50f, 12.60f, 12.80f, 13.30f, 13.78f, 13.78f, 13.78f, 13.78f, 13.58f, 13.29f, 13.11f, 12.88f, 12.58f,
      12.50f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 4000
    {{12.50f, 12.60f, 12.80f, 13.50f, 14.20f, 14.70f, 14.70f, 14.70f, 13.98f, 13.29f, 13.11f, 12.88f, 12.58f,
      12.50f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 5000
    {{12.50f, 12.60f, 12.80f, 13.50f, 14.20f, 14.70f, 14.70f, 14.70f, 13.98f, 13.29f, 13.06f, 12.84f, 12.58f,
      12.50f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 6000
    {{12.50f, 12.65f, 12.80f, 13.50f, 14.20f, 14.20f, 14.20f, 14.09f, 13.88f, 13.20f, 12.93f, 12.75f, 12.58f,
      12.50f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 7000
    {{12.50f, 12.67f, 12.80f, 13.30f, 13.78f, 13.78f, 13.78f, 13.78f, 13.48f, 12.88f, 12.75f, 12.67f, 12.54f,
      12.46f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 8000
    {{12.29f, 12.46f, 12.58f, 12.88f, 13.11f, 13.11f, 13.11f, 13.11f, 12.84f, 12.62f, 12.54f, 12.50f, 12.46f,
      12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 9000
    {{12.29f, 12.41f, 12.50f, 12.80f, 12.80f, 12.75f, 12.71f, 12.67f, 12.54f, 12.41f, 12.33f, 12.29f, 12.29f,
      12.33f, 12.37f, 12.40f, 12.40f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 10000
    {{12.29f, 12.29f, 12.29f, 12.50f, 12.50f, 12.46f, 12.41f, 12.37f, 12.29f, 12.21f, 12.13f, 12.13f, 12.13f,
      12.17f, 12.25f, 12.33f, 12.37f, 12.40f, 12.40f, 12.40f, 12.36f, 12.32f, 12.28f, 12.24f, 12.20f}},  // 11000
    {{12.25f, 12.25f, 12.25f, 12.25f, 12.25f, 12.21f, 12.17f, 12.13f, 12.06f, 12.02f, 11.98f, 11.98f, 11.98f,
      12.02f, 12.10f, 12.17f, 12.25f, 12.29f, 12.29f, 12.29f, 12.25f, 12.21f, 12.17f, 12.13f, 12.09f}},  // 12000
    {{12.06f, 12.06f, 12.06f, 12.06f, 12.02f, 11.98f, 11.94f, 11.90f, 11.87f, 11.83f, 11.83f, 11.79f, 11.79f,
      11.83f, 11.90f, 11.98f, 12.02f, 12.06f, 12.06f, 12.06f, 12.02f, 11.98f, 11.94f, 11.90f, 11.86f}},  // 13000
    {{11.87f, 11.87f, 11.87f, 11.87f, 11.83f, 11.79f, 11.76f, 11.68f, 11.65f, 11.65f, 11.65f, 11.61f, 11.61f,
      11.65f, 11.68f, 11.71f, 11.74f, 11.77f, 11.77f, 11.77f, 11.73f, 11.71f, 11.67f, 11.63f, 11.59f}},  // 14000
    {{11.65f, 11.65f, 11.65f, 11.65f, 11.61f, 11.57f, 11.54f, 11.47f, 11.43f, 11.43f, 11.43f, 11.43f, 11.43f,
      11.43f, 11.43f, 11.45f, 11.46f, 11.47f, 11.47f, 11.47f, 11.43f, 11.39f, 11.35f, 11.31f, 11.27f}},  // 15000
    {{11.43f, 11.43f, 11.43f, 11.43f, 11.40f, 11.36f, 11.33f, 11.26f, 11.23f, 11.23f, 11.23f, 11.23f, 11.23f,
      11.23f, 11.23f, 11.24f, 11.25f, 11.25f, 11.25f, 11.25f, 11.21f, 11.17f, 11.13f, 11.09f, 11.05f}},  // 16000
    {{11.30f, 11.30f, 11.30f, 11.30f, 11.30f, 11.30f, 11.25f, 11.20f, 11.17f, 11.17f, 11.17f, 11.17f, 11.17f,
      11.17f, 11.17f, 11.20f, 11.20f, 11.20f, 11.20f, 11.20f, 11.16f, 11.12f, 11.08f, 11.04f, 11.00f}},  // 17000
    {{11.20f, 11.20f, 11.20f, 11.20f, 11.20f, 11.16f, 11.13f, 11.10f, 11.10f, 11.10f, 11.10f, 11.10f, 11.10f,
      11.10f, 11.10f, 11.10f, 11.10f, 11.10f, 11.10f, 11.10f, 11.06f, 11.02f, 10.98f, 10.94f, 10.90f}},  // 18000
    {{11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f,
      11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.05f, 11.01f, 10.97f, 10.93f, 10.89f, 10.85f}},  // 19000
    {{11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f,
      11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 11.00f, 10.96f, 10.92f, 10.88f, 10.84f, 10.80f}},  // 20000
    {{10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f,
      10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.95f, 10.91f, 10.87f, 10.83f, 10.79f, 10.75f}},  // 21000
    {{10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f,
      10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.90f, 10.86f, 10.82f, 10.78f, 10.74f, 10.70f}},  // 22000
    {{10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f,
      10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.85f, 10.81f, 10.77f, 10.73f, 10.69f, 10.65f}},  // 23000
    {{10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f,
      10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.80f, 10.76f, 10.72f, 10.68f, 10.64f, 10.60f}},  // 24000
    {{10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f,
      10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.75f, 10.71f, 10.67f, 10.63f, 10.59f, 10.55f}},  // 25000
    {{10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f,
      10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.70f, 10.66f, 10.62f, 10.58f, 10.54f, 10.50f}},  // 26000
    {{10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f,
      10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.65f, 10.61f, 10.57f, 10.53f, 10.49f, 10.45f}},  // 27000
    {{10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f,
      10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.60f, 10.56f, 10.52f, 10.48f, 10.44f, 10.40f}},  // 28000
    {{10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f,
      10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.55f, 10.51f, 10.47f, 10.43f, 10.39f, 10.35f}},  // 29000
    {{10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f,
      10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.50f, 10.46f, 10.42f, 10.38f, 10.34f, 10.30f}},  // 30000
}};

namespace {

// Rounds through plat::round_even and returns a double. Callers keep a ratio to hundredths by
// scaling it by 100, rounding, then multiplying by 0.01, so 10.6704 becomes 10.67.
double whole(double x) { return double(plat::round_even(x)); }

// The table value at RPM index i (0..24) and load index j (0..29).
double table_at(int i, int j) { return kAfrBaseTable[size_t(j)][size_t(i)]; }

// The lower and upper table index of a break point value: `step` apart from
// `step`, `last` the highest index.
void table_indices(int64_t v, int step, int last, int& lower, int& upper) {
    // Index i stands for break point step*(i+1), so v / step - 1 gives the lower index. Integer
    // division floors positive values: 1500 with step 1000 gives lower 0 (1000) and upper 1
    // (2000). The clamp to -1 lets values under the first break point be told apart from it.
    lower = int(std::clamp<int64_t>(v / step - 1, -1, last));
    // At or past the last break point both indices are the last one, so load 30000 or 35000 both
    // give 29 and 29. The interpolation weight then multiplies a zero difference and the edge
    // value is held.
    if (lower >= last) {
        lower = upper = last;
    } else if (lower < 0) {
        // Below the first break point, e.g. 500, both indices are 0 and the first row or column is
        // held.
        lower = upper = 0;
    } else {
        upper = lower + 1;
    }
}

}  // namespace

// Fills all 400 cells from the axis break points, starting with a bilinear lookup in
// kAfrBaseTable. The steps that follow run in this order: an economy floor, two richening steps,
// two boost lean-outs, a 10.5 floor, performance cruise caps and an idle emissions offset. Each
// step reads the value the earlier ones left, so reordering them changes the map.
WorkGrid generate_target_afr_map(const TargetMapSetup& s) {
    WorkGrid target{};
    const TargetCar& car = s.car;
    const TargetTuneLevels& levels = s.levels;
    const int mods = car.air_flow_mods;
    for (int p_cell = 0; p_cell < 20; ++p_cell)
        for (int n_cell = 0; n_cell < 20; ++n_cell) {
            // Axis values are rounded to whole numbers so the / and % of the lookup work on
            // integers.
            const int64_t r = plat::round_even(s.rpm_axis[size_t(n_cell)]);
            const int64_t p = plat::round_even(s.pim_axis[size_t(p_cell)]);
            int ri = 0, ri_next = 0, pj = 0, pj_next = 0;
            table_indices(r, 400, 24, ri, ri_next);
            table_indices(p, 1000, 29, pj, pj_next);
            // Along load at the lower and the upper RPM break point, then along RPM.
            const double p_frac = double(p % 1000);
            const float low = float(p_frac * (table_at(ri, pj_next) - table_at(ri, pj)) / 1000 + table_at(ri, pj));
            const float high =
                float(p_frac * (table_at(ri_next, pj_next) - table_at(ri_next, pj)) / 1000 + table_at(ri_next, pj));
            float t = float(double(r % 400) * (double(high) - low) / 400 + low);

            // In economy cruise, cells up to load 10000 from 3600 RPM are raised to a floor that
            // falls with load; at load 5000 the floor is 13.922 - 0.71 = 13.212.
            if (!levels.cruise_tune_performance && p <= 10000 && r >= 3600) {
                const double economy = 13.922 - double(p) * 0.142 / 1000;
                if (t < economy) t = float(economy);
            }
            // Without fuel_octane the ratio is divided by a factor that grows from load 11000,
            // making it richer. At load 21000 the factor is 1.0262 and 10.95 becomes 10.67.
            if (!car.fuel_octane && p >= 12000)
                t = float(whole(t * 100.0 / ((double(p) - 11000) * 0.00262 / 1000 + 1)) * 0.01);
            // With air_flow_mods of 4 or more, cells from 5600 RPM and load 10000 get richer with
            // RPM above 5200. Each mod above 4 adds a third to the slope, so mods 7 doubles it. At
            // 6000 RPM and mods 4 the divisor is 1.002288.
            if (r >= 5600 && mods >= 4 && p >= 10000)
                t = float(whole(t * 100.0 / ((double(r) - 5200) * ((mods - 4) / 3.0 + 1) * 0.00286 / 1000 + 1)) *
                          0.01);
            // Boost levels 1 and 2 lean the ratio out from load 12000 at half the slope of the
            // octane step; at load 21000 the factor is 1.0131.
            if (levels.boost_tune_level >= 1 && p >= 12000)
                t = float(whole(((double(p) - 11000) * 0.00131 / 1000 + 1) * t * 100) * 0.01);
            if (levels.boost_tune_level == 2 && (car.water_injection || car.fuel_octane)) {
                // h sits halfway between 10000 and the last load break point as given, unrounded.
                // With an axis ending at 24000, h is 17000. The factor counts from h - 1000, so
                // the first cell at h already gets 1.00131.
                const double h = (double(s.pim_axis[19]) - 10000) / 2 + 10000;
                if (double(p) >= h) t = float(whole(((double(p) - (h - 1000)) * 0.00131 / 1000 + 1) * t * 100) * 0.01);
            }
            // The floor comes after every load and RPM step, and the later steps only cap down to
            // 13.5 or add, so no cell is stored below 10.5.
            if (t <= 10.5f) t = 10.5f;
            // The performance cruise caps apply to every cell, not only to cruise loads. Even mods
            // 2, 4 and 6 cap at 14.2, odd mods 3, 5 and 7 at 13.5, and any other count is left as
            // is.
            if (levels.cruise_tune_performance) {
                if ((mods == 2 || mods == 4 || mods == 6) && t >= 14.2f) t = 14.2f;
                if ((mods == 3 || mods == 5 || mods == 7) && t >= 13.5f) t = 13.5f;
            }
            // The idle offset comes after the floor and the caps, so an idle cell may end up to
            // 0.3 above a cap.
            if (levels.idle_tune_emissions && p <= 8000 && r <= 1300) t = float(double(t) + 0.3);
            // The first index is the RPM cell and the second the load cell, the layout all the map
            // code here shares.
            target[size_t(n_cell)][size_t(p_cell)] = t;
        }
    return target;
}

// Gathers the car settings that the generator and the boost checks read. flow_setup_text is only
// shown on the screen's setup line, and generated_target_map passes it empty.
TargetCar target_car(const CarConfig& car, const std::string& flow_setup_text) {
    TargetCar t;
    t.fuel_octane = car.fuel_octane;
    t.air_flow_mods = car.air_flow_mods;
    t.water_injection = car.water_injection;
    t.fuel_rail_temp_sensor_deleted = car.fuel_rail_temp_sensor;
    t.turbo_heat_shields_missing = car.turbo_heat_shields;
    t.front_mount_intercooler = car.intercooler_type;
    t.flow_setup_text = flow_setup_text;
    return t;
}

// Brace initialisation fills TargetTuneLevels in member declaration order, so this order must
// follow that declaration.
TargetTuneLevels target_tune_levels(const SessionOptions& options) {
    return {options.idle_tune_emissions, options.cruise_tune_performance, options.boost_tune_level};
}

// All three settings must hold before Moderate or Aggressive boost can be used or chosen.
bool boost_prerequisites_met(const TargetCar& car) {
    return !car.fuel_rail_temp_sensor_deleted && !car.turbo_heat_shields_missing && car.front_mount_intercooler;
}

// Level 2 without water injection or fuel_octane falls to 0, not to 1, and any raised level
// without the prerequisites also falls to 0. Example: level 2, no water, no octane, prerequisites
// met gives 0.
int usable_boost_tune_level(int level, const TargetCar& car) {
    if (level == 2 && !car.water_injection && !car.fuel_octane) level = 0;
    if (level > 0 && !boost_prerequisites_met(car)) level = 0;
    return level;
}

// Builds the map as prepare_target_map does, from the given axes and the session's levels with the
// boost level made usable first, but touches neither the screen nor the shared state.
WorkGrid generated_target_map(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis,
                              const CarConfig& car, const SessionOptions& options) {
    TargetMapSetup setup;
    setup.rpm_axis = rpm_axis;
    setup.pim_axis = pim_axis;
    setup.car = target_car(car, "");
    setup.levels = target_tune_levels(options);
    setup.levels.boost_tune_level = usable_boost_tune_level(setup.levels.boost_tune_level, setup.car);
    return generate_target_afr_map(setup);
}

// The B key's cycle runs 0, 1, then 2 only with water injection or fuel_octane, then back to 0.
// Without the prerequisites the level is returned unchanged.
int next_boost_tune_level(int level, const TargetCar& car) {
    if (!boost_prerequisites_met(car)) return level;
    const int top = car.water_injection || car.fuel_octane ? 2 : 1;
    return level + 1 > top ? 0 : level + 1;
}

// ---- Paste, copy and the own target map file --------------------------------

namespace {

// [sign] digits [. digits] or [sign] . digits, with an optional exponent: the
// forms a number is written in.
bool is_number_field(std::string_view f) {
    size_t i = 0;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
    size_t digits = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
    }
    // At least one digit before or after the point is needed. ".", "-" and an empty field fail
    // here, while "12." and ".5" pass.
    if (digits == 0) return false;
    // D and d are taken as exponent letters as well as E and e. An exponent needs at least one
    // digit, so "1e" and "1e+" fail.
    if (i < f.size() && (f[i] == 'E' || f[i] == 'e' || f[i] == 'D' || f[i] == 'd')) {
        ++i;
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    // Any trailing character refuses the field, which is how "12,50" or "12.5x" fail.
    return i == f.size();
}

// A pasted field is a number when, blanks and TABs aside, nothing else is in it.
bool is_pasted_number(std::string_view field) {
    // Blanks and TABs are removed anywhere, not only at the ends, so "1 2.5" is checked as "12.5".
    std::string kept;
    for (char c : field)
        if (c != ' ' && c != '\t') kept += c;
    return is_number_field(kept);
}

}  // namespace

// Reads 20 rows, one per load cell, split at CR LF, each with 20 fixed-width fields: the first 5
// characters, then 6 from offset 6n-1. Field 1 is thus characters 5 to 10, a TAB followed by a
// five-character value such as 12.50. Any field that is short, empty, not a number or outside 10
// to 16 sets error, but the whole map is still filled.
PastedTargetMap parse_pasted_target_map(std::string_view text) {
    PastedTargetMap out;
    size_t position = 0;
    bool lines_left = true;
    for (int p = 0; p < 20; ++p) {
        // A row without its CR LF is empty (and so are the rows after it).
        std::string_view row;
        // Once a CR LF is missing the search stops, so every later row stays empty and all its
        // fields set error. The 20th row needs its CR LF too.
        const size_t end = lines_left ? text.find("\r\n", position) : std::string_view::npos;
        if (end == std::string_view::npos) {
            lines_left = false;
        } else {
            row = text.substr(position, end - position);
            position = end + 2;
        }
        for (int n = 0; n < 20; ++n) {
            const size_t start = n == 0 ? 0 : size_t(6 * n - 1);
            // A field past the row's end is empty and fails is_pasted_number.
            const std::string_view field = start < row.size() ? row.substr(start, n == 0 ? 5 : 6) : std::string_view();
            const float v = float(plat::text_number(field));
            out.map[size_t(n)][size_t(p)] = v;
            // "12,50" would read 12: a field with more than a number is refused.
            if (!(v >= 10 && v <= 16) || !is_pasted_number(field)) out.error = true;
        }
    }
    return out;
}

// Writes rows by load cell and columns by RPM cell, with a TAB between values and each number's
// text cut to its first 6 characters. CR LF follows every row, the last included, which
// parse_pasted_target_map needs for the 20th row.
std::string target_map_clipboard_text(const WorkGrid& map) {
    std::string out;
    for (int p = 0; p < 20; ++p) {
        for (int n = 0; n < 20; ++n) {
            if (n > 0) out += '\t';
            out += plat::number_text(map[size_t(n)][size_t(p)]).substr(0, 6);
        }
        out += "\r\n";
    }
    return out;
}

std::string own_target_map_text(const WorkGrid& map) {
    std::string out;
    // Writes 400 lines in load-major order: k / 20 is the load cell and k % 20 the RPM cell, so k
    // = 21 is RPM 1, load 1. parse_own_target_map reads the same order.
    for (int k = 0; k < 400; ++k) out += plat::number_text(map[size_t(k % 20)][size_t(k / 20)]) + "\r\n";
    return out;
}

namespace {

// Numbers are separated by commas, blanks, TABs and line ends.
bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A result carrying only the notice, which prepare_target_map shows; the map is taken only when a
// full parse set used.
OwnTargetMap ignored(const char* why) {
    OwnTargetMap out;
    out.notice = std::string("Own target map ignored - ") + why;
    return out;
}

}  // namespace

// Refuses a file over kOwnTargetMapMaxBytes, then takes numbers split by runs of separators, so
// repeated commas or blank lines are skipped, not refused. Reading stops at the 400th number, and
// nothing after it is checked.
OwnTargetMap parse_own_target_map(std::string_view bytes) {
    if (bytes.size() > kOwnTargetMapMaxBytes) return ignored("it is larger than 64 KiB");
    OwnTargetMap out;
    size_t i = 0;
    int k = 0;
    while (k < 400) {
        while (i < bytes.size() && is_separator(bytes[i])) ++i;
        if (i >= bytes.size()) break;
        size_t end = i;
        while (end < bytes.size() && !is_separator(bytes[end])) ++end;
        const std::string_view field = bytes.substr(i, end - i);
        i = end;
        if (!is_number_field(field)) return ignored("it holds a field that is not a number");
        const double v = plat::text_number(field);
        // A value finite as a double can still overflow a float, e.g. 1e300, so both are tested.
        if (!std::isfinite(v) || !std::isfinite(float(v))) return ignored("it holds a field that is not a number");
        // Written as !(x > 0) so that zero and negatives are refused.
        if (!(float(v) > 0)) return ignored("it holds a target of 0 or below");
        out.map[size_t(k % 20)][size_t(k / 20)] = float(v);
        ++k;
    }
    // Fewer than 400 numbers leaves used unset and gives a notice.
    if (k < 400) return ignored("it does not hold 400 targets");
    out.used = true;
    return out;
}

OwnTargetMap read_own_target_map(const std::string& path) {
    // A missing file gives a default result with no notice. A failed read is told apart by errno:
    // EFBIG means too large, anything else cannot be read.
    const std::string real = plat::resolve_case(path);
    if (!plat::file_exists(real)) return {};
    std::string bytes;
    if (!plat::read_regular_file(real, kOwnTargetMapMaxBytes, bytes))
        return errno == EFBIG ? ignored("it is larger than 64 KiB") : ignored("it cannot be read");
    return parse_own_target_map(bytes);
}

// ---- Regeneration with true target ratios -----------------------------------

int regen_correction_byte(double target) {
    // Turns a target ratio into a byte centred on 128 for 14.7: (14.7 / target - 1) * 256 + 128,
    // rounded and clamped to 0..255. Example 12.5: 0.176 * 256 + 128 = 173.056, byte 173.
    return int(std::clamp<int64_t>(plat::round_even((14.7 / target - 1) * 256 + 128), 0, 255));
}

double regen_true_afr(int correction_byte) {
    // Inverts regen_correction_byte and rounds to thousandths: byte 173 gives 14700 / 1.17578125 =
    // 12502.33, so 12.502. The target is thus snapped to a ratio that one byte can stand for.
    return whole(14700 / ((correction_byte - 128) / 256.0 + 1)) * 0.001;
}

// For each cell, keeps the product of base and correction, the effective pulse. The correction
// becomes 14.7 / true ratio and the base takes the rest, so b * c stays the same. Cells with an
// effective pulse above kBasePulseHigh or not a number, or a target of zero or not finite, are
// left alone.
void regenerate_true_afr_maps(const WorkGrid& target_afr_map, MapGrid& base_fuel_map,
                              MapGrid& injector_correction_map) {
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            float& b = base_fuel_map(n, p);
            float& c = injector_correction_map(n, p);
            const double effective = double(c) * b;
            const double target = target_afr_map[size_t(n)][size_t(p)];
            // !(x <= high) also skips a product that is not a number.
            if (!(effective <= kBasePulseHigh) || target == 0 || !std::isfinite(target)) continue;
            const double true_afr = regen_true_afr(regen_correction_byte(target));
            // A true ratio above 14.7 makes the base grow past the effective pulse, which is why
            // it is checked again below.
            const double base = effective * true_afr / 14.7;
            // A base the record cannot hold would be cut on export, changing the pulse.
            if (base > kBasePulseHigh) continue;
            b = float(base);
            c = float(14.7 / true_afr);
        }
}
