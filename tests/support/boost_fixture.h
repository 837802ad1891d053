// Data files for the tests of pages 10 to 13 (boost sensor, peripherals,
// ignition timing factors, electronic ignition): a baseline clean on all four
// for the stock car configuration (an FD3S with stock ignition, stock pump,
// 80-degree thermostat, stock converter and sensor place), edits in the
// records' own bytes, and helpers that load a file, derive what page 0
// derives, scan pages and press keys on a finding.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/car_config_page.h"
#include "config/config_state.h"
#include "factor_fixture.h"
#include "ignition_fixture.h"
#include "page_scan.h"
#include "pages/boost_sensor_page.h"
#include "pages/electronic_ignition_page.h"
#include "pages/ignition_factors_page.h"
#include "pages/peripherals_page.h"

namespace boosttest {

// One byte of a record, or a little-endian word at byte `at`.
using Edit = factortest::Edit;

inline Edit oil_temp(int i, int celsius) { return {"7E", 2 * i, celsius + 80}; }
inline Edit oil_rate(int i, int byte) { return {"7E", 2 * i + 1, byte}; }  // (b - 128) x 100 / 128 + 100 %
inline Edit fan(int k, int celsius) { return {"7F", k - 1, celsius + 80}; }
inline Edit cold_temp(int i, int celsius) { return {"96", 2 * i, celsius + 80}; }
inline Edit cold_retard(int i, int degrees) { return {"96", 2 * i + 1, degrees}; }
inline Edit air_temp(int i, int celsius) { return {"9A", 2 * i, celsius + 80}; }
inline Edit air_retard(int i, int degrees) { return {"9A", 2 * i + 1, degrees}; }
inline Edit igl_dwell(int r, int degrees) { return {"9B", r, degrees}; }
inline Edit igt_dwell(int r, int degrees) { return {"9E", r, degrees}; }
inline Edit dwell_factor(int r, int byte) { return {"9C", r, byte}; }  // b x 100 / 64 %
inline Edit sensor_scale(int x, int word) { return {"BC", 4 * x, word, true}; }
inline Edit sensor_offset(int x, int word) { return {"BC", 4 * x + 2, word, true}; }
inline Edit sensor_in_use(int x) { return {"CB", 0, x}; }
inline Edit adj_rpm(int i, int byte) { return {"CB", 91 + 7 - i, byte}; }  // element i
inline Edit adj_pimv(int i, int byte) { return {"CB", 99 + i, byte}; }

// The baseline: the ignition tests' maps and stock car configuration, then
//   CB  entry 0 in use, five named entries, no global adjustment (128);
//   BC  a stock sensor (scale 5370, offset 4600) and four uprated ones;
//   7E  oil points 120, 90, 80 C at 113.28, 105.47, 100 % (stock pump, 80 C);
//   7F  fans at 92, 92, 94 C;
//   98  hot retard 5 degrees at 110 C, none at 100 C;
//   96  15 degrees up to 60 C, none from 65 C (stock converter);
//   9A  3, 1, 0 degrees at 80, 70, 60 C (stock sensor place and intercooler);
//   BB  no advance change; 97 the unit's default table;
//   9C, 9B, 9E  the references of stock ignition: factors 82.81 .. 276.56 %,
//       angles 123 .. 9 degrees.
inline DataFileBuilder boost_file(const std::vector<Edit>& edits = {}) {
    DataFileBuilder f = igntest::ignition_file();
    std::vector<int> cb = {0, 0};
    for (const char* name : {"Stock sensor    ", "Uprated A       ", "Uprated B       ", "Uprated C       "}) {
        for (const char* p = name; *p; ++p) cb.push_back(*p);
        cb.push_back(0);
        cb.push_back(0);
    }
    for (const char* p = "Uprated D       "; *p; ++p) cb.push_back(*p);
    cb.push_back(0);
    cb.insert(cb.end(), 16, 128);
    f.set_payload("CB", cb);
    const int bc[10] = {35800, 4600, 38548, 578, 48072, 721, 54874, 823, 61677, 925};
    for (int k = 0; k < 10; ++k) f.set_word("BC", 2 * k, bc[k]);
    f.set_payload("7E", {200, 145, 170, 135, 160, 128});
    f.set_payload("7F", {172, 172, 174});
    f.set_payload("98", {190, 5, 180, 0});
    f.set_payload("96", {145, 0, 140, 15});
    f.set_payload("9A", {160, 3, 150, 1, 140, 0});
    f.set_payload("BB", {230, 128, 179, 128, 77, 128, 26, 128});
    f.set_payload("97", {0x2A, 0x1F});
    f.set_payload("9C", {53, 64, 81, 106, 131, 177});
    f.set_payload("9B", {123, 114, 74, 37, 18, 9});
    f.set_payload("9E", {123, 120, 75, 37, 18, 9});
    for (const Edit& e : edits) {
        if (e.word) f.set_word(e.id, e.at, e.value);
        else f.set_byte(e.id, e.at, e.value);
    }
    return f;
}

// What page 0 derives from the car configuration (the thermostat), as the
// main loop's first page does after loading.
inline void derive_configuration() {
    plat::Key none;
    car_config_keys(none, false);
}

// Loads a file, applies a configuration and derives what page 0 derives.
inline bool load_boost_file(const std::string& bytes, const std::function<void()>& setup = [] {}) {
    const bool ok = igntest::load_ignition_file(bytes);
    setup();
    derive_configuration();
    return ok;
}

using factortest::scan_page;
using igntest::open_screen;
using igntest::press_on_finding;
using igntest::tweak_and_undo_each;

}  // namespace boosttest
