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

namespace {

// The leading advance of the sample in whole degrees, N the RPM cell (400 rpm
// steps from 400), P the load cell (1000 kg/m2 steps from 1000; P 9 is
// atmospheric). Idle and cranking cells hold a flat 10..16 degrees; above them
// the advance rises 1.5 degrees per RPM cell up to 38 and falls 1.2 degrees per
// load cell in vacuum and 1.6 per cell on boost; the deceleration cells (P 0..2)
// carry the advance that keeps the exhaust quiet on a closed throttle.
int sample_igl(int n, int p) {
    static const int kIdle[4] = {10, 12, 14, 16};
    static const int kDecel[6] = {31, 32, 32, 33, 35, 37};
    auto curve = [](int n, int p) {
        const double rpm = std::min(40.0, 26.0 + 1.5 * (n - 4));
        const double load = p <= 9 ? 1.2 * (p - 3) : 7.2 + 1.6 * (p - 9);
        return int(std::lround(std::min(38.0, rpm - load)));
    };
    if (p <= 2) return n < 4 ? kIdle[n] : n < 10 ? kDecel[n - 4] : 38;
    if (n < 4) return p <= 10 ? kIdle[n] : std::min(kIdle[n], curve(4, p));
    return curve(n, p);
}

// The split (leading minus trailing advance): 0 at light cruise growing to 4 at
// atmospheric pressure, then 2 degrees more per load cell on boost up to 15.
int sample_split(int, int p) {
    if (p <= 9) return p <= 3 ? 0 : p <= 6 ? 2 : 4;
    return std::min(15, 4 + 2 * (p - 9));
}

}  // namespace

DataFileBuilder sample_data_file() {
    DataFileBuilder f;
    // The stock car: a 13B-REW powered FC3S with nothing changed (thermostat
    // type 2, every flag clear).
    f.set_byte("AD", 3, 48 + 1);
    f.set_byte("AD", 4, 48);
    f.set_byte("AD", 6, 48 + 2 * 8);
    f.set_byte("AD", 7, 48);
    // Stock injectors: both rotors at 100 %, no lag adjustment, 550 cc/min
    // primaries and 850 cc/min secondaries; and the stock boost sensor.
    const int injectors[10] = {32768, 32768, 32768, 32768, 32768, 32768, 550, 850, 500, 250};
    for (int i = 0; i < 10; ++i) f.set_word("8D", 2 * i, injectors[i]);
    f.set_byte("CB", 0, 0);
    int igl[20][20], split[20][20];
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            igl[n][p] = sample_igl(n, p);
            split[n][p] = sample_split(n, p);
        }
    // The weak spots a scan points out, as a stock-like map has them: a
    // cranking cell at atmospheric pressure two degrees short, a deceleration
    // cell retarded enough to pop, a split that falls from 4 to 2 degrees
    // at 5600 rpm in the part-throttle rows, and too little split at full
    // boost and the top RPM cell.
    igl[1][9] = 8;
    igl[6][1] = 29;
    for (int n = 13; n < 20; ++n) split[n][7] = 2;
    split[19][19] = 13;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            f.set_map_byte(kIglMapIds, n, p, igl[n][p] + 25);
            f.set_map_byte(kIgtMapIds, n, p, igl[n][p] - split[n][p] + 25);
            f.set_map_byte(kInjectorCorrectionIds, n, p, 128);
            // Base pulse in milliseconds, stored in units of 4 microseconds.
            double pulse_ms = 1.4 + 0.55 * p + 0.04 * n;
            f.set_fuel_word(n, p, int(std::lround(pulse_ms * 1000 / 4)));
        }
    f.notes = {"TT Sample data file for trying the program; not for any engine"};
    return f;
}

std::string sample_data_file_text() { return sample_data_file().text(); }
