// State of the autotune and the target air-fuel ratio maps: the mode and its
// settings, the work tables of a run, the flags the export reads of the tuned
// and regenerated maps, the certification inputs, and the default axes of the
// generated target map.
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
    bool target_map_override = false;  // the target map is the user's own or a pasted one
    bool map_autotuned = false;     // an autotune changed the base fuel map
    bool maps_regenerated = false;  // the correction map was rebuilt from target ratios

    // What the export's fuel map certification reads of the last tune.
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
