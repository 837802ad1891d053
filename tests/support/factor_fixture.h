// Data files for the fuel factor (8) and acceleration enrichment (9) page
// tests: a baseline clean on both pages for a stock car (or for air flow
// modification 6), edits given in the tables' own units, and helpers that scan
// a page and press T or U on a finding.
#pragma once
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile_fixture.h"
#include "datafile/sample_file.h"
#include "ignition_fixture.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/accel_enrichment_page.h"
#include "pages/findings.h"
#include "pages/fuel_factor_page.h"
#include "pages/page_table.h"

namespace factortest {

// One change of a record: a byte, or a little-endian word at byte `at`.
struct Edit {
    const char* id;
    int at;
    int value;
    bool word = false;
};

inline int scaled(double v, double scale) { return int(std::lround(v * scale)); }

// Page 8: warm-up factors (x 64), fuel temperature points (+ 80) and factors
// (word x 256), air temperature factors (word x 256), protect bytes.
inline Edit warm_low(int k, double f) { return {"8F", k, scaled(f, 64)}; }
inline Edit warm_high(int k, double f) { return {"8F", 6 + k, scaled(f, 64)}; }
inline Edit fuel_point(int x, int celsius) { return {"7C", 3 * x, celsius + 80}; }
inline Edit fuel_factor(int x, double f) { return {"7C", 3 * x + 1, scaled(f, 256), true}; }
inline Edit air_factor(int k, double f) { return {"B9", 2 * k, scaled(f, 256), true}; }
// Page 9: generator RPM (/ 40), pulse and decay (word x 250), TPS-dot
// threshold in V/s (x 256 / 50) and factor in % (word x 2.56), power
// enrichment throttle fraction (x 256) and factor in % (x 1.28).
inline Edit ae_rpm(int i, int rpm) { return {"93", i, rpm / 40}; }
inline Edit ae_pw(int i, double ms) { return {"93", 5 + 2 * i, scaled(ms, 250), true}; }
inline Edit ae_decay(int i, double ms) { return {"93", 15 + 2 * i, scaled(ms, 250), true}; }
inline Edit tps_threshold(int x, double volts_per_s) { return {"94", 3 * x, scaled(volts_per_s, 256.0 / 50)}; }
inline Edit tps_factor(int x, double pct) { return {"94", 3 * x + 1, scaled(pct, 2.56), true}; }
inline Edit pe_tps(int x, double fraction) { return {"BA", 2 * x, scaled(fraction, 256)}; }
inline Edit pe_factor(int x, double pct) { return {"BA", 2 * x + 1, scaled(pct, 1.28)}; }

// The clean baseline for a stock car (air_flow 0) or one with air flow
// modification 6; every value meets its page's target. The car: not an FC3S,
// the fuel rail sensor present, the intake air sensor at its stock place.
inline DataFileBuilder factor_file(const std::vector<Edit>& edits = {}, int air_flow = 0) {
    const bool modified = air_flow != 0;
    DataFileBuilder f = igntest::ignition_file();
    f.set_byte("AD", 6, 48 + 2 * 8 + (air_flow & 7));
    // Warm-up factors at the reference values, break points 5120 and 15360.
    const int low[6] = {64, 69, 77, 90, 109, 130}, high[6] = {64, 74, 79, 93, 112, 133};
    for (int k = 0; k < 6; ++k) {
        f.set_byte("8F", k, low[k]);
        f.set_byte("8F", 6 + k, high[k]);
    }
    f.set_byte("8F", 12, 20);
    f.set_byte("8F", 13, 60);
    // Protect tables: 100 C at 1.000 and 110 C at 1.125; 50, 60, 70 C.
    const int coolant_protect[6] = {180, 128, 190, 144, 60, 20};
    for (int n = 0; n < 6; ++n) f.set_byte("90", n, coolant_protect[n]);
    const int air_protect[8] = {130, 128, 140, 136, 150, 144, 60, 20};
    for (int n = 0; n < 8; ++n) f.set_byte("91", n, air_protect[n]);
    // Fuel temperature: 60 C at 1.04, 40 C at 1.02, 20 C at 1.
    const int points[3] = {140, 120, 100}, fuel[3] = {266, 261, 256};
    for (int x = 0; x < 3; ++x) {
        f.set_byte("7C", 3 * x, points[x]);
        f.set_word("7C", 3 * x + 1, fuel[x]);
    }
    // Air temperature: the reference column of the air flow, x 256.
    const int air_stock[6] = {245, 250, 259, 270, 282, 294}, air_modified[6] = {242, 247, 259, 278, 298, 321};
    for (int k = 0; k < 6; ++k) f.set_word("B9", 2 * k, modified ? air_modified[k] : air_stock[k]);
    // Generator: 5000..1000 rpm, pulses 8, 8, 8, 8.5, 7 ms, the decays that
    // meet the cycle targets of the air flow.
    const int pw[5] = {2000, 2000, 2000, 2125, 1750};
    const int decay_stock[5] = {275, 275, 375, 500, 725}, decay_modified[5] = {175, 175, 200, 250, 225};
    for (int i = 0; i < 5; ++i) {
        f.set_byte("93", i, 125 - 25 * i);
        f.set_word("93", 5 + 2 * i, pw[i]);
        f.set_word("93", 15 + 2 * i, modified ? decay_modified[i] : decay_stock[i]);
    }
    // TPS dot: 20.12 V/s at 100 %, the air flow's middle and slow thresholds
    // at 89.8 % and the air flow's factor.
    f.set_byte("94", 0, 103);
    f.set_word("94", 1, 256);
    f.set_byte("94", 3, modified ? 27 : 37);
    f.set_word("94", 4, 230);
    f.set_byte("94", 6, modified ? 7 : 20);
    f.set_word("94", 7, modified ? 102 : 25);
    // Power enrichment: the reference sensor volts and the air flow's factors.
    const int tps[6] = {230, 204, 179, 153, 77, 26};
    const int pe_stock[6] = {129, 129, 129, 129, 128, 128}, pe_modified[6] = {136, 136, 135, 134, 133, 128};
    for (int x = 0; x < 6; ++x) {
        f.set_byte("BA", 2 * x, tps[x]);
        f.set_byte("BA", 2 * x + 1, modified ? pe_modified[x] : pe_stock[x]);
    }
    for (const Edit& e : edits) {
        if (e.word) f.set_word(e.id, e.at, e.value);
        else f.set_byte(e.id, e.at, e.value);
    }
    return f;
}

// Faults on both pages whose tweaks leave nothing to find.
inline std::vector<Edit> known_factor_faults() {
    return {
        warm_low(0, 1.0625),  warm_low(3, 3.5),     warm_high(2, 1.1875), fuel_factor(1, 1.05),
        air_factor(4, 1.2),   ae_rpm(1, 3960),      ae_pw(3, 9.5),        ae_decay(0, 2),
        tps_threshold(2, 6),  tps_factor(2, 50),    pe_tps(0, 0.5),       pe_factor(3, 110),
    };
}

using igntest::load_ignition_file;
using igntest::open_screen;
using igntest::press_on_finding;
using igntest::scan_page;
using igntest::tweak_and_undo_each;

// The page's routine run once as the loop runs it, with the pass as it stands.
inline void show_page(int page) {
    g_main.current_page = page;
    run_current_page();
}

}  // namespace factortest
