// Data files for the tests of settings pages 5 to 7: a clean baseline of a
// stock sequential twin-turbo car (nothing to find on pages 6 and 7), helpers
// that scan those pages, press T or U on a finding, and read the value a
// finding's item names.
#pragma once
#include <algorithm>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "ignition_fixture.h"
#include "mainloop/main_loop.h"
#include "pages/idle_cranking_page.h"
#include "pages/map_scaling_page.h"
#include "pages/pages_state.h"
#include "pages/special_functions_page.h"

namespace idletest {

// Names of the five special functions, 16 bytes each.
inline const char* const kFunctionNames[5] = {"Twin turbo ctrl ", "Inj duty warning", "Knock warning   ",
                                              "O2 feedback ctrl", "Idle IG control "};

// Switch byte i of record D6 and the record it also heads (AB, A8, A9, AA).
inline void set_switch(DataFileBuilder& f, int i, bool on) {
    static const char* const kSwitchIds[4] = {"AB", "A8", "A9", "AA"};
    f.set_byte("D6", i, on ? 0x00 : 0xFF);
    if (i < 4) f.set_byte(kSwitchIds[i], 0, on ? 0x00 : 0xFF);
}

// The baseline. Axes: PIM 1000..20000 and RPM 400..8000 in 20 equal steps
// (highest mappable RPM 8200, boost cut 1.00 kg/cm2). A stock car: sequential
// twins, the unit's own boost limiter, a working idle valve, stock flywheel.
//   B8: rev limit 8000; idle 800 / 850 / 900; recovery 1100 / 1150 / 1200.
//   9D: dashpot offsets 400 (high) and 200 (low), valve range 3.92 % to 7.84 %.
//   8E: the stock cranking reference; 8D: stock injectors (550 / 850 cc/min).
//   BC, CB: sensor 0 reads 5 V at 1.60 kg/cm2 (offset word 0).
//   AB: selection 0, targets 0.70 0.70 0.75 0.75, duties 50 52 55 57.
//   7D: thresholds 2.988, 1.992 and 0.996 V; off 3600; on 3760 / 3800 / 3800.
//   A8: alarm at 85 %, A9: knock at 60, both blinking every 500 ms.
//   D6: every function on, with readable names.
inline DataFileBuilder clean_file() {
    DataFileBuilder f = igntest::ignition_file();
    const int b8[7] = {8000, 1100, 1150, 1200, 800, 850, 900};
    for (int i = 0; i < 7; ++i) f.set_word("B8", 2 * i, b8[i]);
    f.set_byte("9D", 0, 100);
    f.set_byte("9D", 1, 50);
    f.set_byte("9D", 2, 20);
    f.set_byte("9D", 3, 40);
    const int crank[6] = {3000, 4325, 8000, 14750, 21800, 26050};
    for (int i = 0; i < 6; ++i) f.set_word("8E", 2 * i, crank[i]);
    const int injectors[10] = {32768, 32768, 32768, 32768, 32768, 32768, 550, 850, 500, 250};
    for (int i = 0; i < 10; ++i) f.set_word("8D", 2 * i, injectors[i]);
    f.set_byte("CB", 0, 0);
    f.set_word("BC", 0, 35000);
    f.set_word("BC", 2, 0);
    f.set_byte("AB", 1, 0);
    f.set_byte("AB", 2, 0);
    const int ab[8] = {14, 14, 15, 15, 50, 52, 55, 57};
    for (int i = 0; i < 8; ++i) f.set_byte("AB", 3 + i, ab[i]);
    const int twin[9] = {153, 102, 51, 90, 90, 90, 94, 95, 95};
    for (int i = 0; i < 9; ++i) f.set_byte("7D", i, twin[i]);
    f.set_word("A8", 1, 850);
    f.set_byte("A8", 3, 25);
    f.set_word("A9", 1, 60);
    f.set_byte("A9", 3, 25);
    f.set_byte("AA", 1, 0);
    f.set_byte("AA", 2, 1);
    for (int i = 0; i < 5; ++i) {
        set_switch(f, i, true);
        f.set_text("D6", 5 + 16 * i, kFunctionNames[i]);
    }
    return f;
}

// Pages 6 and 7 visited by a scan, then the scan's end: the findings in the
// table, the tweak view on.
inline void scan_idle_special() {
    igntest::scan_page({6, 7});
}

// The value the item of a page-6 or page-7 finding names (a flag or switch as
// its number; for page 6 item 10 the highest boost target).
inline float item_value(int page, int item) {
    const DataFileState& d = g_datafile;
    const PagesState& g = g_pages;
    if (page == 6) {
        switch (item) {
            case 1: return d.rev_limit_rpm;
            case 2: return d.idle_rpm_no_load;
            case 3: return d.idle_rpm_el_load;
            case 4: return d.idle_rpm_ac_load;
            case 5: return d.fc_recovery_rpm_no_load;
            case 6: return d.fc_recovery_rpm_el_load;
            case 7: return d.fc_recovery_rpm_ac_load;
            case 8: return float(g.soft_cut_rev_requested);
            case 9: return float(g.soft_cut_map_requested);
            case 10: return *std::max_element(d.boost_target_kgcm2.begin(), d.boost_target_kgcm2.end());
            default: return d.cranking_pw_ms[size_t(item - 11)];
        }
    }
    if (item == 1) return d.boost_selection;
    if (item <= 4) return d.twin_off_rpm[size_t(item - 2)];
    if (item <= 7) return d.twin_on_rpm[size_t(item - 5)];
    if (item <= 12) return float(d.special_function_on[size_t(item - 8)]);
    if (item <= 16) return d.boost_target_kgcm2[size_t(item - 13)];
    if (item <= 19) return d.twin_tps_v[size_t(item - 17)];
    if (item <= 23) return d.actuator_duty_pct[size_t(item - 20)];
    if (item == 24) return d.inj_duty_alarm_pct;
    return float(g_config.car_config.two_step_launch);
}

}  // namespace idletest
