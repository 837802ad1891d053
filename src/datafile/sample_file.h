// Data files made from the record format: a builder with every record at its
// id and expected size (chosen payloads, note lines and line ends), and a
// plausible stock-like sample file built with it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "datafile/datafile_state.h"

// Two upper-case hexadecimal digits of the low byte of v.
std::string hex_byte_text(int v);

struct DataFileBuilder {
    std::array<std::string, kRecordCount + 1> rec;  // whole record lines by slot 1..60
    std::vector<std::string> notes;
    std::string eol = "\r\n";
    bool notes_first = false;

    // A valid file: filler payloads, axes PIM 1000..20000 and RPM 400..8000,
    // agreeing special-function switches, no locks, a car configuration in
    // record AD, engine model "13B-REW " and version "5.07 ".
    DataFileBuilder();

    std::string& r(const char* id) { return rec[size_t(record_slot_of(id))]; }
    void set_byte(const char* id, int n, int v) { r(id).replace(size_t(2 + 2 * n), 2, hex_byte_text(v)); }
    void set_word(const char* id, int n, int v) {
        set_byte(id, n, v & 255);
        set_byte(id, n + 1, (v >> 8) & 255);
    }
    void set_text(const char* id, int n, const std::string& t) {
        for (size_t i = 0; i < t.size(); ++i) set_byte(id, n + int(i), (unsigned char)t[i]);
    }
    // Replaces the whole payload of a record; `bytes` must hold exactly the
    // record's payload size (std::length_error otherwise).
    void set_payload(const char* id, const std::vector<int>& bytes);
    // Cell (n, p) of a byte map kept in four records, P fastest.
    void set_map_byte(const char* const (&ids)[4], int n, int p, int v);
    // Cell (n, p) of the base fuel map: a word in records B0..B7.
    void set_fuel_word(int n, int p, int v);

    // The file's bytes: records in slot order, the notes before or after them.
    std::string text() const;
    // The file the writer makes of this one with nothing changed: records in
    // ascending id order with CR LF, notes with CR CR LF, the last with CR LF.
    std::string written_text() const;
};

// Record ids of the four byte maps.
inline constexpr const char* kIglMapIds[4] = {"76", "77", "78", "79"};
inline constexpr const char* kIgtMapIds[4] = {"81", "82", "83", "84"};
inline constexpr const char* kInjectorCorrectionIds[4] = {"86", "87", "88", "89"};

// A sample data file of our own making: a stock FC3S with the 13B-REW and its
// sequential twins, as the program's stock setup describes it. Every record
// holds a stock-like value: timing that advances with RPM and retards with
// load, a split that grows on boost, a base fuel map that grows with load, a
// correction map that enriches the boost rows a little, and stock settings
// (rev limit, idle, cranking, boost, sensors, injectors, dwell, ...). A scan
// finds a few weak spots a user would want to fix (four in the timing maps,
// one lean boost cell, the map to recalc with the O2 feedback off, two
// warnings left off), so that the program has something to show.
DataFileBuilder sample_data_file();
std::string sample_data_file_text();
