// State of the autotune and the target air-fuel ratio maps: the mode and its
// settings, the work tables of a run, the target map with its override, the
// flags the export reads of the tuned and regenerated maps, the results of the
// last tune, and the default axes of the generated target map.
#pragma once
#include <array>

#include "datafile/datafile_state.h"
#include "views/views_state.h"

struct AutotuneState {
    bool autotune_active = false;
    AutotuneZone autotune_zone = AutotuneZone::IdleProtect;
    float autotune_limit = 5, autotune_limit_effective = 5;
    bool autotune_limit_auto = true, autotune_smoothing = true;
    float lean_afr_threshold = 17.8f;
    WorkGrid autotune_cell_marks{}, autotuned_base_map{};
    WorkGrid target_afr_map{};  // target air-fuel ratio per cell (N, P)
    bool map_autotuned = false;     // an autotune changed the base fuel map
    bool maps_regenerated = false;  // the correction map was rebuilt from target ratios
    // The own or a pasted target map is in force: the generator and the zone
    // choices are off until the autotune is abandoned or the program restarts.
    bool target_map_override = false;

    // Results of the last tune; the export's fuel map certification reads the
    // score and the certification count.
    int autotuned_cell_count = 0;  // cells marked or changed from the loaded base
    float afr_tune_score = 0;
    int certification_cell_count = 0;

    // RPM and load break points of the generated target map.
    std::array<float, 20> default_rpm_axis = [] {
        std::array<float, 20> a{};
        for (int i = 0; i < 20; ++i) a[size_t(i)] = float(400 * (i + 1));
        return a;
    }();
    std::array<float, 20> default_pim_axis = {1000,  2000,  3000,  4000,  5000,  6000,  7000,
                                              8000,  9000,  10000, 11000, 12000, 13000, 14000,
                                              15000, 16000, 18000, 20000, 22000, 24000};
};

extern AutotuneState g_autotune;
