// Data files for the fuel injectors (14), data integrity (15) and text notes
// (16) page tests: a baseline clean on pages 14 and 15 for the stock car
// configuration, edits given as record bytes and words, and helpers that scan
// the pages with the values the loop derives each pass.
#pragma once
#include <string>
#include <vector>

#include "../support/ignition_fixture.h"
#include "../support/page_scan.h"
#include "mainloop/main_loop.h"
#include "pages/data_integrity_page.h"
#include "pages/fuel_injectors_page.h"
#include "pages/text_notes_page.h"
#include "ui/palette.h"

namespace injtest {

// One change of a record: a byte, or a little-endian word at byte `at`.
struct Edit {
    const char* id;
    int at;
    int value;
    bool word = false;
};

// Word i of the injector record 8D.
inline Edit word(int i, int v) { return {"8D", 2 * i, v, true}; }
// The 14 V lag (element 1) of the primary (92) or secondary (9F) lag table, in 1/250 ms.
inline Edit primary_lag_14v(int v) { return {"92", 2, v, true}; }
inline Edit secondary_lag_14v(int v) { return {"9F", 2, v, true}; }
// Overlap row i: its load point in 256 kg/m2 and its crank cycles.
inline Edit overlap_pim(int i, int v) { return {"7B", 2 * i, v}; }
inline Edit overlap(int i, int v) { return {"7B", 2 * i + 1, v}; }

// The baseline: stock 550 / 850 cc/min injectors with their stock lag tables
// and no lag adjustment, the rotors split by 1 %, staging at 30 %, a minimum
// secondary pulse of 0.6 ms, overlaps 3, 2, 2 at 5120, 10240 and 15360 kg/m2,
// stock cranking pulses, boost targets of 0.7 kg/cm2; the unit's sensor
// names, no switch-box data, a unit of type 2.
inline DataFileBuilder injector_file(const std::vector<Edit>& edits = {}) {
    DataFileBuilder f = igntest::ignition_file();
    const int words[10] = {32604, 32932, 32768, 32768, 32768, 32768, 550, 850, 300, 150};
    for (int i = 0; i < 10; ++i) f.set_word("8D", 2 * i, words[i]);
    const int primary[6] = {150, 182, 230, 308, 451, 775}, secondary[6] = {158, 192, 242, 325, 476, 818};
    for (int i = 0; i < 6; ++i) {
        f.set_word("92", 2 * i, primary[i]);
        f.set_word("9F", 2 * i, secondary[i]);
    }
    const int overlaps[6] = {20, 3, 40, 2, 60, 2};
    for (int i = 0; i < 6; ++i) f.set_byte("7B", i, overlaps[i]);
    const int cranking[6] = {3000, 4325, 8000, 14750, 21800, 26050};
    for (int i = 0; i < 6; ++i) f.set_word("8E", 2 * i, cranking[i]);
    f.set_byte("AB", 2, 0);
    for (int i = 0; i < 4; ++i) f.set_byte("AB", 3 + i, 14);
    f.set_text("DD", 0, "PIM VTA1VTA2VMOPWTRTAIRTFUELO2S STRA/CPWSNTRCLTBRKELDFN1FN2FPRPRCSPRRLFWGTTCNCHG");
    f.set_text("AD", 0, "   ");
    f.set_byte("F4", 0, 2);
    for (const Edit& e : edits) {
        if (e.word) f.set_word(e.id, e.at, e.value);
        else f.set_byte(e.id, e.at, e.value);
    }
    return f;
}

// Loads a file as the selector would, with the palette.
inline bool load_injector_file(const std::string& bytes, const std::string& name = "mymap.dat") {
    const bool ok = igntest::load_ignition_file(bytes, name);
    set_series_colours();
    return ok;
}

using igntest::open_screen;
using igntest::press_on_finding;

}  // namespace injtest
