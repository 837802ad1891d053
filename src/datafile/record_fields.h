// The data file's fields, each spelled once: one row per stored field or array
// (its record, byte offset, kind, count, the rule between the stored number
// and the working value, and the members it fills). The decoder, the encoder,
// the loaded copies and the ranges the pages keep proposals within all walk
// these rows. Values whose rule is not a plain scale and offset are rows of
// kind Named that point to a short function of their own.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "datafile/datafile.h"

enum class FieldKind {
    Byte,   // one payload byte per element
    Word,   // a little-endian word (low byte first) per element
    Flag,   // a switch byte: 255 off, anything else on (written 00 or FF)
    Text,   // one character per payload byte
    Named,  // a value with a rule of its own: `decode` and `encode` below
};

// The rule between a stored number s and its working value v:
//   decoding  v = (s - zero) x num / den + base
//   encoding  s = (v - base) x den / num + zero
// Signed numbers are stored from a zero point (temperatures: zero 80). When
// `encode_factor` is set it stands for den / num as the encoder multiplies.
struct FieldScale {
    double num = 1, den = 1, zero = 0, base = 0;
    double encode_factor = 0;
    double decode(double s) const { return (s - zero) * num / den + base; }
    double encode(double v) const {
        return encode_factor != 0 ? (v - base) * encode_factor + zero : (v - base) * den / num + zero;
    }
};

// The working value a row fills and its `_loaded` twin.
struct FieldSlots {
    double (*get)(const DataFileState&, size_t) = nullptr;
    void (*set)(DataFileState&, size_t, double) = nullptr;
    void (*keep)(DataFileState&) = nullptr;  // twin := working value; null without a twin
};

struct RecordField {
    const char* name;            // the working value
    const char* record;          // record id
    int offset = 0;              // payload byte of element 0
    FieldKind kind = FieldKind::Byte;
    int count = 1;               // elements (characters for a text)
    int stride = 0;              // payload bytes from element to element; 0: its width
    FieldScale scale{};
    FieldSlots slots{};
    int first = 0;               // index of element 0 in the working array
    bool reversed = false;       // element i of the record is working element count - 1 - i
    // The value the encoder writes, when the written file carries it (the
    // requests may change it); else the encoder reads the loaded state.
    double (*written)(const WrittenFile&, size_t) = nullptr;
    // A text row: its working value and twin.
    std::string DataFileState::*text = nullptr;
    std::string DataFileState::*text_loaded = nullptr;
    // A Named row: what it decodes into the state and encodes into the records.
    void (*decode)(DataFileState&) = nullptr;
    void (*encode)(const DataFileState&, WrittenFile&) = nullptr;

    int width() const { return kind == FieldKind::Word ? 2 : 1; }
    int step() const { return stride != 0 ? stride : width(); }
    // The payload byte after the row's last (a text's characters are bytes).
    int end() const { return offset + (count - 1) * step() + width(); }
};

// A 20 x 20 map kept in a run of records, RPM column after RPM column (P
// fastest, continuing from record to record).
struct MapField {
    const char* name;
    std::array<const char*, 8> records;
    int record_count;
    FieldKind kind;              // Byte or Word
    FieldScale scale;
    MapGrid DataFileState::*work;
    MapGrid DataFileState::*loaded;
    MapGrid WrittenFile::*written;
};

// How the encoder rebuilds a record: the fields of the record in place, the
// characters before the first field kept as read; then, when asked, its last
// `keep_tail` characters or all characters after the fields as read. A patched
// record keeps all its characters but the fields'.
struct RecordBuild {
    const char* id;
    bool patched = false;
    size_t keep_tail = 0;
    bool keep_rest = false;
};

// The rows in decoding order; the named rows follow the values they use.
std::span<const RecordField> record_fields();
std::span<const MapField> map_fields();
// The records the encoder rebuilds or patches from the rows, in order (the
// named rows' encoders run after them).
std::span<const RecordBuild> record_builds();

// The row of a working value; nullptr when there is none.
const RecordField* find_record_field(std::string_view name);

// What a field's record can hold, as working values: the values of stored 0
// and of the largest stored number (255 or 65535).
struct FieldRange {
    double low = 0, high = 0;
    double clamp(double v) const { return v < low ? low : (v > high ? high : v); }
};
// The range of the named working value (a map's name or a row's); throws
// std::out_of_range for a name no row has.
FieldRange field_range(std::string_view name);
// The working value the named field's record holds of v: encoded, rounded
// (ties to even) into the stored numbers, decoded again.
double field_held_value(std::string_view name, double v);

// Record k (0-based) of map `m`: its text encoded from the grid's cells it
// holds, and those cells decoded from a record's text. Cell c of the map
// (counted RPM column after RPM column) is record c / cells, where each
// record holds 400 / m.record_count cells.
std::string encode_map_record(const MapField& m, int k, const MapGrid& grid);
void decode_map_record(const MapField& m, int k, const std::string& r, MapGrid& grid);
// Which of map `m`'s records (k) holds cell (N, P).
int map_record_of_cell(const MapField& m, int n, int p);
// Cell (N, P) of map `m` alone, in `r`, a whole record of it as
// encode_map_record makes one: its characters written from `value`, and the
// cell decoded (as decode_map_record decodes it).
void encode_map_cell(const MapField& m, int n, int p, float value, std::string& r);
float decode_map_cell(const MapField& m, int n, int p, const std::string& r);

// The table's walks: the maps and the rows into the state, each value with
// its loaded twin; and the records of the written file from its maps, the
// written values and the state.
void decode_record_fields(DataFileState& d);
void encode_record_fields(const DataFileState& d, WrittenFile& f);
