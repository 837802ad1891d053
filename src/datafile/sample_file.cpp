#include "datafile/sample_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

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

void DataFileBuilder::set_payload(const char* id, const std::vector<int>& bytes) {
    std::string& line = r(id);
    if (line.size() != 2 + 2 * bytes.size())
        throw std::length_error(std::string("record ") + id + ": wrong payload size");
    line.resize(2);
    for (int v : bytes) line += hex_byte_text(v);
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

// The base pulse in units of 4 microseconds: 1.4 ms at the lowest load, 0.55 ms
// more per load cell and 0.04 ms more per RPM cell. One cell, 5200 rpm at PIM
// 15000 (0.47 kg/cm2 of boost), is 3 % short of that: its effective pulse lies
// below what its load neighbours ask for, the lean spot a scan should find.
int sample_base_word(int n, int p) {
    if (n == 12 && p == 14) return 2320;  // 9.28 ms against 9.58 ms
    return int(std::lround((1.4 + 0.55 * p + 0.04 * n) * 1000 / 4));
}

// The injector correction byte (128 = factor 1): none up to atmospheric
// pressure, then 2/256 more per boost row, factor 1.008 (AFR 14.6 on the page)
// in the first boost row up to 1.078 (AFR 13.6) in the top row.
int sample_correction_byte(int, int p) { return p <= 9 ? 128 : 128 + 2 * (p - 9); }

// A record payload built byte by byte; words are little-endian.
struct Payload {
    std::vector<int> bytes;
    Payload& byte(int v) {
        bytes.push_back(v);
        return *this;
    }
    Payload& word(int v) { return byte(v & 255).byte((v >> 8) & 255); }
    Payload& text(std::string_view t) {
        for (unsigned char c : t) byte(c);
        return *this;
    }
    Payload& fill(int count, int v) {
        bytes.insert(bytes.end(), size_t(count), v);
        return *this;
    }
};

// Codes of the temperatures a record stores as degrees C + 80.
constexpr int temp(int celsius) { return celsius + 80; }

}  // namespace

// The sample's settings record by record, with what each value is and why it is
// a stock value (the page that checks it agrees with it unless said otherwise):
//
// B8  rev limit 8000 rpm: the top of the RPM axis (8000, mappable to 8200); the
//     engine's own redline is lower, but the limiter must not sit below the
//     last RPM cell. Idle 800/850/900 rpm (no load, electrical load, A/C), the
//     stock idle with the least each load needs on a stock intake and flywheel.
//     Fuel-cut recovery 1100/1150/1200 rpm: idle + 300, the middle of the
//     dashpot band, so the ISC catches the engine on deceleration.
// 9D  dashpot 400 rpm (upper) and 200 rpm (lower) above idle; active between
//     2.55 % and 7.45 % ISC duty.
// 8E  cranking pulses 12, 17.3, 32, 59, 87.2, 104.2 ms at 80, 50, 30, 10, -10,
//     -30 C: the stock cranking row for a stock intake.
// D6  special functions: sequential turbo control and knock warning on; the
//     injector duty warning, the O2 feedback and the idle ignition control off
//     (a stock setup as delivered; a scan recommends the duty warning and the
//     idle ignition control). Readable names for the five functions.
// AB  boost selection 0 (the stock pair); targets 0.70 kg/cm2 (10 psi, the
//     stock boost) for the primary turbo and for both, 0.75 for the second pair
//     (the most the load axis leaves room for, with the boost cut 0.25 above);
//     actuator duties 48/50/50/52 %, the duties the boost control starts from
//     for those targets.
// 7D  twin transition at throttle 3.0/2.0/1.0 V: twins off below 3800/3720/
//     3600 rpm and on above 4200/4120/4000 rpm, above the speeds the secondary
//     turbo needs to spool.
// A8  injector duty alarm 90 %, lamp blinking every 500 ms.
// A9  knock warning level 60, lamp blinking every 500 ms.
// AA  O2 feedback acting between correction 1.000 and 1.031 (AFR 14.7..14.25).
// 8F  warm-up factors: the stock rows (1, 1.078, 1.203, 1.406, 1.703, 2.031 at
//     low load and 1, 1.156, 1.234, 1.453, 1.75, 2.078 at high load), 1 at the
//     operating temperature; break points PIM 4608 (idle) and 15360 (boost).
// 90  coolant protect: 1.000 at 100 C, 1.102 on boost at 110 C.
// B9  air temperature factors 0.957 .. 1.148 from 80 C down to -30 C: the
//     stock curve for a stock intake with the sensor in its place.
// 91  air protect: 1.000 at 50 C rising to 1.078 at 70 C, on boost.
// 7C  fuel temperature factors 1 at 20, 40 and 60 C: the FC3S has no fuel
//     temperature sensor, so no compensation.
// 93  acceleration enrichment generator rows 5000 .. 1000 rpm: 100 % pulses of
//     7.8, 7.8, 8.0, 8.5 and 7.0 ms with decays of 1.1, 1.1, 1.5, 2.0 and 2.9 ms,
//     the decays the stock decay targets of the rows ask for with those pulses.
// 94  TPS-dot thresholds 20.1, 7.2 and 3.9 V/s with ramp factors 100, 90 and
//     10 %: the stock tip-in enrichment for a stock intake.
// BA  power enrichment at 4.49, 3.98, 3.50, 2.99 V +0.8 %, none at 1.50 and
//     0.51 V: the stock enrichment for a stock intake.
// CB  the stock boost sensor (entry 0) in use; no global injection adjustment
//     (100 % at every RPM and sensor voltage).
// BC  stock sensor: 5370 kg/m2 per volt, offset 4600: it reads up to 1.20
//     kg/cm2 (17 psi) of boost, a 2-bar sensor. Four further entries for
//     uprated sensors reading up to 1.8, 2.5, 3.0 and 3.5 kg/cm2.
// 7E  oil metering: 100 % at 80 C, 105.5 % at 90 C, 113.3 % at 120 C: the
//     stock pump's curve for a stock engine and an 80-degree thermostat.
// 7F  fans on at 92 C (A/C on and off) and 94 C (second fan): just above the
//     80-degree thermostat's fully open region.
// 98  hot-coolant retard: none at 100 C, 5 degrees at 110 C.
// 96  cold-start retard 15 degrees up to 60 C, none from 65 C: the warm-up of
//     the stock catalytic converter.
// 9A  air temperature retard 0/1/3 degrees at 60/70/80 C: the stock sensor
//     place and the stock intercooler.
// BB  no advance change by throttle at 0.51, 1.50, 3.50 and 4.49 V.
// 97  boost against ignition scaling between PIM 7936 and 10752 (the unit's
//     default table).
// 9C  dwell factor 100 % at every battery voltage, 9B/9E dwell angles 30
//     degrees at every speed: the stock FC3S ignition.
// 8D  rotor factors 99.5 % front and 100.5 % rear (a 1 % rear bias, tables
//     scaled for 550 cc/min), no lag adjustment (stock injectors), 550 cc/min
//     primaries and 850 cc/min secondaries (stock), secondaries from 30 %
//     primary duty, a 0.6 ms shortest secondary pulse.
// 92  primary lag 0.600 .. 3.100 ms from 16 V to 6 V, 0.728 ms at 14 V (stock
//     550 cc/min injectors).
// 9F  secondary lag 0.632 .. 3.272 ms, 0.768 ms at 14 V (stock 850 cc/min).
// 7B  injector overlap of 3, 2 and 2 crank cycles at PIM 5120, 10240, 15360.
// AC  no access lock.
// DD  the unit's sensor and switch names.
// AD  no switch-box options (blanks); the stock FC3S configuration.
// F3, F4, F5  a 13B-REW unit in speed density mode, firmware 5.07.
DataFileBuilder sample_data_file() {
    DataFileBuilder f;
    // Map scaling: PIM 1000 .. 20000 and RPM 400 .. 8000 in twenty even steps.
    {
        Payload p;
        for (int x = 0; x < 20; ++x) p.word(1000 * (x + 1));
        for (int x = 0; x < 20; ++x) p.word(400 * (x + 1));
        f.set_payload("8A", p.bytes);
    }
    f.set_payload("B8", Payload().word(8000).word(1100).word(1150).word(1200).word(800).word(850).word(900).bytes);
    f.set_payload("9D", {400 / 4, 200 / 4, 13, 38});
    f.set_payload("8E", Payload().word(3000).word(4325).word(8000).word(14750).word(21800).word(26050).bytes);
    f.set_payload("D6", Payload()
                            .byte(0x00).byte(0xFF).byte(0x00).byte(0xFF).byte(0xFF)
                            .text("Twin Turbo Ctrl ")
                            .text("Inj Duty Warning")
                            .text("Knock Warning   ")
                            .text("O2 Feedback Ctrl")
                            .text("Idle IG Control ")
                            .bytes);
    f.set_payload("AB", {0x00, 0x00, 0, 14, 14, 15, 15, 48, 50, 50, 52});
    f.set_payload("7D", {153, 102, 51, 3800 / 40, 3720 / 40, 3600 / 40, 4200 / 40, 4120 / 40, 4000 / 40});
    f.set_payload("A8", Payload().byte(0xFF).word(900).byte(25).bytes);
    f.set_payload("A9", Payload().byte(0x00).word(60).byte(25).bytes);
    f.set_payload("AA", {0xFF, 8, 1});
    f.set_payload("8F", {64, 69, 77, 90, 109, 130, 64, 74, 79, 93, 112, 133, 4608 / 256, 15360 / 256});
    f.set_payload("90", {temp(110), 141, temp(100), 128, 15360 / 256, 10240 / 256});
    f.set_payload("B9", Payload().word(245).word(250).word(259).word(270).word(282).word(294).bytes);
    f.set_payload("91", {temp(70), 138, temp(60), 133, temp(50), 128, 15360 / 256, 10240 / 256});
    f.set_payload("7C", Payload().byte(temp(60)).word(256).byte(temp(40)).word(256).byte(temp(20)).word(256).bytes);
    f.set_payload("93", Payload()
                            .byte(5000 / 40).byte(4000 / 40).byte(3000 / 40).byte(2000 / 40).byte(1000 / 40)
                            .word(1950).word(1950).word(2000).word(2125).word(1750)
                            .word(275).word(275).word(375).word(500).word(725)
                            .bytes);
    f.set_payload("94", Payload().byte(103).word(256).byte(37).word(230).byte(20).word(25).bytes);
    f.set_payload("BA", {230, 129, 204, 129, 179, 129, 153, 129, 77, 128, 26, 128});
    f.set_payload("CB", Payload()
                            .byte(0).byte(0)
                            .text("Stock MAP 1.2kg ").fill(2, 0)
                            .text("Uprated 1.8kg   ").fill(2, 0)
                            .text("Uprated 2.5kg   ").fill(2, 0)
                            .text("Uprated 3.0kg   ").fill(2, 0)
                            .text("Uprated 3.5kg   ").byte(0)
                            .fill(16, 128)
                            .bytes);
    // Scale words (6.6667 per kg/m2 per volt) and offsets: the stock sensor,
    // then sensors whose zero lies at 0.1 V.
    f.set_payload("BC", Payload()
                            .word(35800).word(4600)
                            .word(38548).word(578)
                            .word(48072).word(721)
                            .word(54874).word(823)
                            .word(61677).word(925)
                            .bytes);
    f.set_payload("7E", {temp(120), 145, temp(90), 135, temp(80), 128});
    f.set_payload("7F", {temp(92), temp(92), temp(94)});
    f.set_payload("98", {temp(110), 5, temp(100), 0});
    f.set_payload("96", {temp(65), 0, temp(60), 15});
    f.set_payload("9A", {temp(80), 3, temp(70), 1, temp(60), 0});
    f.set_payload("BB", {230, 128, 179, 128, 77, 128, 26, 128});
    f.set_payload("97", {0x2A, 0x1F});
    f.set_payload("9C", Payload().fill(6, 64).bytes);
    f.set_payload("9B", Payload().fill(6, 30).bytes);
    f.set_payload("9E", Payload().fill(6, 30).bytes);
    f.set_payload("8D", Payload()
                            .word(32604).word(32932)
                            .word(32768).word(32768).word(32768).word(32768)
                            .word(550).word(850).word(300).word(150)
                            .word(0).word(0)
                            .bytes);
    f.set_payload("92", Payload().word(150).word(182).word(230).word(308).word(451).word(775).bytes);
    f.set_payload("9F", Payload().word(158).word(192).word(242).word(325).word(476).word(818).bytes);
    f.set_payload("7B", {5120 / 256, 3, 10240 / 256, 2, 15360 / 256, 2});
    f.set_payload("AC", Payload().fill(10, 0).bytes);
    f.set_payload("DD", Payload()
                            .text("PIM VTA1VTA2VMOPWTRTAIRTFUELO2S ")
                            .text("STRA/CPWSNTRCLTBRKELDFN1FN2FPRPRCSPRRLFWGTTCNCHG")
                            .bytes);
    // The car cells: no switch-box options, then an FC3S with the stock setup
    // (thermostat type 2, every flag clear).
    f.set_payload("AD", Payload().text("   ").byte(48 + 1).byte(48).byte('~').byte(48 + 2 * 8).byte(48).bytes);
    f.set_payload("F3", Payload().text("13B-REW ").bytes);
    f.set_payload("F4", {2});
    f.set_payload("F5", Payload().text("5.07 ").bytes);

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
            f.set_map_byte(kInjectorCorrectionIds, n, p, sample_correction_byte(n, p));
            f.set_fuel_word(n, p, sample_base_word(n, p));
        }
    f.notes = {"TT Sample data file for trying the program; not for any engine"};
    return f;
}

std::string sample_data_file_text() { return sample_data_file().text(); }
