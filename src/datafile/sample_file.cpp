#include "datafile/sample_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

std::string hex_byte_text(int v) {
    char t[3];
    std::snprintf(t, sizeof t, "%02X", v & 255);
    return t;
}

DataFileBuilder::DataFileBuilder() {
    for (int s = 1; s <= kRecordCount; ++s) {
        std::string& line = rec[size_t(s)];
        line = record_id_table[size_t(s)];
        int bytes = (record_size_table[size_t(s)] - 2) / 2;
        for (int k = 0; k < bytes; ++k) line += hex_byte_text((s * 31 + k * 17) & 0x7F);
    }
    for (int x = 0; x < 20; ++x) {
        set_word("8A", 2 * x, 1000 * (x + 1));
        set_word("8A", 40 + 2 * x, 400 * (x + 1));
    }
    // Special-function switches: on, off, on, off, off; each switch byte agrees.
    const int sw[5] = {0x00, 0xFF, 0x00, 0xFF, 0xFF};
    for (int i = 0; i < 5; ++i) set_byte("D6", i, sw[i]);
    set_byte("AB", 0, sw[0]);
    set_byte("A8", 0, sw[1]);
    set_byte("A9", 0, sw[2]);
    set_byte("AA", 0, sw[3]);
    for (int k = 0; k < 10; ++k) set_byte("AC", k, 0);
    set_byte("CB", 0, 2);
    // Car cells: switch-box "A", "B", "C", then c1 c2 "~" c4 c5.
    set_text("AD", 0, "ABC");
    set_byte("AD", 3, 48 + 1);               // fc3s_model
    set_byte("AD", 4, 48 + 2 + 8 + 64);      // flywheel, ignition bit 1, certified
    set_byte("AD", 5, '~');
    set_byte("AD", 6, 48 + 5 + 8 * 1 + 32);  // air flow 5, thermostat 1, boost limiter
    set_byte("AD", 7, 48 + 1 + 4 + 64);      // ISC, octane, water injection
    set_text("F3", 0, "13B-REW ");
    set_text("F5", 0, "5.07 ");
    set_byte("F4", 0, 0x01);
}

void DataFileBuilder::set_map_byte(const char* const (&ids)[4], int n, int p, int v) {
    const int cell = n * 20 + p;
    set_byte(ids[cell / 100], cell % 100, v);
}

void DataFileBuilder::set_fuel_word(int n, int p, int v) {
    static const char* const kFuelIds[8] = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7"};
    const int cell = n * 20 + p;
    set_word(kFuelIds[cell / 50], 2 * (cell % 50), v);
}

std::string DataFileBuilder::text() const {
    std::string out;
    auto put_notes = [&] {
        for (const auto& n : notes) out += n + eol;
    };
    if (notes_first) put_notes();
    for (int s = 1; s <= kRecordCount; ++s)
        if (!rec[size_t(s)].empty()) out += rec[size_t(s)] + eol;
    if (!notes_first) put_notes();
    return out;
}

std::string DataFileBuilder::written_text() const {
    std::vector<std::string> lines;
    for (int s = 1; s <= kRecordCount; ++s)
        if (!rec[size_t(s)].empty()) {
            std::string u = rec[size_t(s)];
            std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            lines.push_back(u);
        }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    for (size_t i = 0; i < notes.size(); ++i) out += notes[i] + (i + 1 < notes.size() ? "\r\r\n" : "\r\n");
    return out;
}

std::string sample_data_file_text() {
    DataFileBuilder f;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            // Degrees of leading timing: more with RPM, less with load; the
            // trailing plug fires some degrees later.
            double igl = std::clamp(6.0 + 1.6 * std::min(n, 14) - 1.4 * p, -5.0, 35.0);
            double igt = std::clamp(igl - (p > 10 ? 12.0 : 8.0), -20.0, 30.0);
            f.set_map_byte(kIglMapIds, n, p, int(std::lround(igl)) + 25);
            f.set_map_byte(kIgtMapIds, n, p, int(std::lround(igt)) + 25);
            f.set_map_byte(kInjectorCorrectionIds, n, p, 128);
            // Base pulse in milliseconds, stored in units of 4 microseconds.
            double pulse_ms = 1.4 + 0.55 * p + 0.04 * n;
            f.set_fuel_word(n, p, int(std::lround(pulse_ms * 1000 / 4)));
        }
    f.notes = {"TT Sample data file for trying the program; not for any engine"};
    return f.text();
}
