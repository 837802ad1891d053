// Reading a data file into the image and deciding whether it can be loaded.
#include <string>

#include "datafile/datafile.h"
#include "platform/files.h"
#include "ui/error_locations.h"

namespace {

// Accepts digits in either case. It returns -1 for any other character, and callers treat that as
// not hex.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}


// A slot stays empty when read_data_lines saw no line carrying its id.
int count_missing_records() {
    int missing = 0;
    for (int i = 1; i <= kRecordCount; ++i)
        if (g_datafile.data_file_records[i].empty()) ++missing;
    return missing;
}

// Length check: true when any record (record 97 exempt when absent) has a length
// other than its expected one; the sum of the differences goes to the excess.
bool lengths_wrong() {
    DataFileState& d = g_datafile;
    bool wrong = false;
    d.record_length_excess = 0;
    for (int i = 1; i <= kRecordCount; ++i) {
        const std::string& r = d.data_file_records[i];
        if (i == kSlot97 && r.empty()) continue;
        if (int(r.size()) != record_size_table[i]) {
            wrong = true;
            // The difference is signed, so a record that is too short offsets one that is too
            // long. The total can reach 120 from a mix of both, and the trim below only shortens
            // records, so the second check still catches the short ones.
            d.record_length_excess += int(r.size()) - record_size_table[i];
        }
    }
    return wrong;
}

bool payload_not_hex() {
    for (int i = 1; i <= kRecordCount; ++i) {
        const std::string& r = g_datafile.data_file_records[i];
        // Starts at 2 to skip the two-character record id.
        for (size_t k = 2; k < r.size(); ++k)
            if (hex_digit(r[k]) < 0) return true;
    }
    return false;
}

// The car configuration cells of record AD, kept as the file holds them.
void take_car_config_cells() {
    DataFileState& d = g_datafile;
    // Byte 3 of the record starts at character 8 (2 + 2*3). Five bytes are read.
    d.car_config_text = record_chars(d.data_file_records[record_slot_of("AD")], 3, 5);
    // When the text fails the check, the config bits keep their earlier values.
    if (const std::optional<CarConfigCells> cells = stored_car_config(d.car_config_text)) {
        d.config_bits_1 = cells->c1;
        d.config_bits_2 = cells->c2;
        d.config_bits_4 = cells->c4;
        d.config_bits_5 = cells->c5;
    }
}

}  // namespace

std::optional<CarConfigCells> stored_car_config(const std::string& t) {
    // Needs five characters with '~' in the middle and the last two at or above '0'. Each cell is
    // its character minus 48, with negatives clamped to 0, so "00~@0" gives {0, 0, 16, 0}.
    if (!(t.size() == 5 && t[2] == '~' && (unsigned char)t[3] >= 48 && (unsigned char)t[4] >= 48))
        return std::nullopt;
    auto cell = [](char ch) { int v = (unsigned char)ch - 48; return v < 0 ? 0 : v; };
    return CarConfigCells{cell(t[0]), cell(t[1]), cell(t[3]), cell(t[4])};
}

// Stops at the first byte that is missing or not hex, so the result can be shorter than count.
std::string record_chars(const std::string& record, int first, int count) {
    std::string out;
    for (int n = first; n < first + count; ++n) {
        int b = record_byte(record, n);
        if (b < 0) break;
        out += char(b);
    }
    return out;
}

// Byte n sits at characters 2+2n and 3+2n. For example, byte 0 is characters 2 and 3. A pair that
// runs past the end gives -1.
int record_byte(const std::string& record, int n) {
    if (n < 0) return -1;
    size_t pos = 2 + 2 * size_t(n);
    if (pos + 1 >= record.size()) return -1;
    int hi = hex_digit(record[pos]), lo = hex_digit(record[pos + 1]);
    if (hi < 0 || lo < 0) return -1;
    return hi * 16 + lo;
}

// Every line is kept by its position. A later line with the same record id overwrites the earlier
// one, and TT lines fill the note slots in order. Reading stops once the note slots are full or
// the image slots run out.
void read_data_lines(std::string_view bytes) {
    DataFileState& d = g_datafile;
    d.note_line_count = 0;
    for (auto& s : d.raw_file_lines) s.clear();
    for (auto& s : d.data_file_records) s.clear();
    int line_no = 0;
    for_each_file_line(bytes, [&](std::string_view line) {
        d.raw_file_lines[line_no].assign(line);
        std::string id(line.substr(0, 2));
        if (int slot = record_slot_of(id)) {
            d.data_file_records[slot].assign(line);
            if (id == "F5") d.f5_line_index = line_no;
        } else if (id == "TT") {
            d.data_file_records[kFirstNoteSlot + d.note_line_count].assign(line);
            ++d.note_line_count;
        }
        if (d.note_line_count >= kMaxNoteLines) return false;
        return ++line_no < kImageSlots;
    });
}

// Every check runs and sets its own flag. One missing record is still accepted.
bool check_data_file() {
    DataFileState& d = g_datafile;
    d.file_corrupt = false;
    d.model_mismatch = false;
    d.tables_locked = false;

    d.missing_record_count = count_missing_records();
    if (lengths_wrong()) d.file_corrupt = true;
    if (d.record_length_excess == 120) {
        // Every record two characters too long: cut each to its length, then
        // judge the result by the same checks again.
        for (int i = 1; i <= kRecordCount; ++i) {
            std::string& r = d.data_file_records[i];
            if (int(r.size()) > record_size_table[i]) r.resize(size_t(record_size_table[i]));
        }
        d.missing_record_count = count_missing_records();
        d.file_corrupt = lengths_wrong();
    }
    if (payload_not_hex()) d.file_corrupt = true;

    // The model is taken from the first eight bytes of F3 and must contain "13B".
    d.ecu_model_text = record_chars(d.data_file_records[record_slot_of("F3")], 0, 8);
    if (d.ecu_model_text.find("13B") == std::string::npos) d.model_mismatch = true;

    const std::string& locks = d.data_file_records[record_slot_of("AC")];
    // A value of 255 in any of the first ten bytes of AC counts as a lock.
    for (int n = 0; n < 10; ++n)
        if (record_byte(locks, n) == 255) d.tables_locked = true;

    return !(d.file_corrupt || d.model_mismatch || d.missing_record_count > 1 || d.tables_locked);
}

bool read_data_file_bytes(std::string_view bytes) {
    DataFileState& d = g_datafile;
    // Empty input still clears the old records and verdict before marking the file corrupt.
    if (bytes.empty()) {
        read_data_lines(bytes);
        clear_data_file_verdict();
        d.file_corrupt = true;
        return false;
    }
    read_data_lines(bytes);
    if (!check_data_file()) return false;
    // Only an accepted file has its car config taken and is decoded.
    take_car_config_cells();
    decode_data_file();
    return true;
}

bool read_data_file() {
    plat::ErrorStep step(kLocDataFileRead);
    // One too large to be a data file, or no regular file, leaves no bytes.
    std::string bytes;
    plat::read_file_capped(data_file_folder() + g_datafile.data_file_name, kMaxDataFileBytes, bytes);
    return read_data_file_bytes(bytes);
}

void reject_missing_data_file() { g_datafile.file_corrupt = true; }

// Later assignments win, so incompatible outranks corrupt, and corrupt outranks locked.
std::string data_file_notice() {
    const DataFileState& d = g_datafile;
    std::string notice;
    if (d.tables_locked) notice = "Some tables are locked - refer to user manual to unlock";
    if (d.file_corrupt) notice = "Corrupt Datafile - Select another file";
    if (d.model_mismatch || d.missing_record_count > 1)
        notice = "Incompatible Datafile - Select another file";
    return notice;
}

// Resets the verdict only. The records are left as read.
void clear_data_file_verdict() {
    g_datafile.file_corrupt = false;
    g_datafile.missing_record_count = 0;
    g_datafile.model_mismatch = false;
    g_datafile.tables_locked = false;
}
