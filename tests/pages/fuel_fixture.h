// Data files for the fuel page tests: a clean baseline (no finding on pages 3
// and 4 with the stock car configuration) and variants that change a few base
// pulses or correction factors, plus helpers that scan the two pages.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "../support/page_scan.h"
#include "../support/ignition_fixture.h"
#include "mainloop/main_loop.h"
#include "pages/base_fuel_page.h"
#include "pages/injector_correction_page.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

namespace fueltest {

// The baseline base pulse: 1.0 ms plus 0.5 ms per load row and 0.04 ms per RPM
// cell, every correction 1.0 (a recalced map), so the effective pulse rises
// with load and RPM and stays above the shortest stable pulse (0.65 ms for the
// 550 cc/min primaries).
inline double baseline_pulse(int n, int p) { return 1.0 + 0.5 * p + 0.04 * n; }

// A change of the cells N n0..n1, P p0..p1:
//   'B' base pulse v ms; 'S' base pulse times v; 'C' correction byte v
//   (128 is 1.0, 1/256 a step).
struct Edit {
    char what;
    int n0, n1, p0, p1;
    double v;
};

// O2 feedback switch (special function 3), the O2 window's limit bytes of
// record AA (limit = byte 1 x 0.003904 + byte 2) and the boost target of the
// fuel cut (kg/cm2 in 1/20 steps, the same for all four targets).
struct FuelSetup {
    bool o2_on = false;
    int o2_limit_byte1 = 0, o2_limit_byte2 = 1;  // limit 1.0
    int boost_target_byte = 10;                  // 0.5 kg/cm2: fuel cut at PIM 17832.3
};

inline DataFileBuilder fuel_file(const std::vector<Edit>& edits = {}, const FuelSetup& setup = {}) {
    DataFileBuilder f = igntest::ignition_file();
    double base[20][20];
    int corr[20][20];
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            base[n][p] = baseline_pulse(n, p);
            corr[n][p] = 128;
        }
    for (const Edit& e : edits)
        for (int n = e.n0; n <= e.n1; ++n)
            for (int p = e.p0; p <= e.p1; ++p) {
                if (e.what == 'B') base[n][p] = e.v;
                else if (e.what == 'S') base[n][p] *= e.v;
                else corr[n][p] = int(e.v);
            }
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            f.set_fuel_word(n, p, int(std::lround(base[n][p] * 250)));
            f.set_map_byte(kInjectorCorrectionIds, n, p, corr[n][p]);
        }
    // Stock injectors: both rotors at 100 %, 550 and 850 cc/min, transition at 50 %.
    const int injectors[10] = {32768, 32768, 32768, 32768, 32768, 32768, 550, 850, 500, 250};
    for (int i = 0; i < 10; ++i) f.set_word("8D", 2 * i, injectors[i]);
    const int o2 = setup.o2_on ? 0x00 : 0xFF;
    f.set_byte("D6", 3, o2);
    f.set_byte("AA", 0, o2);
    f.set_byte("AA", 1, setup.o2_limit_byte1);
    f.set_byte("AA", 2, setup.o2_limit_byte2);
    f.set_byte("AB", 2, 0);
    for (int i = 0; i < 4; ++i) f.set_byte("AB", 3 + i, setup.boost_target_byte);
    return f;
}

// Loads a fuel file with the palette.
inline bool load_fuel_file(const DataFileBuilder& f) {
    const bool ok = igntest::load_ignition_file(f.text());
    set_series_colours();
    return ok;
}

}  // namespace fueltest
