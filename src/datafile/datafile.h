// The PFC data file: reading and validating a file into the image, decoding it
// into maps, axes and settings, pre-processing and encoding it back, writing it
// under its output name, and the export and clone built on top.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "datafile/datafile_state.h"

// ---- Reader ----------------------------------------------------------------

// Splits bytes into lines: a line ends at CR or LF, and CR LF or LF CR count as
// one end. Calls `line` for each line until it returns false.
template <class F>
void for_each_file_line(std::string_view bytes, F&& line) {
    size_t i = 0, n = bytes.size();
    while (i < n) {
        size_t start = i;
        while (i < n && bytes[i] != '\r' && bytes[i] != '\n') ++i;
        std::string_view text = bytes.substr(start, i - start);
        if (i < n) {
            char c = bytes[i++];
            if (i < n && (bytes[i] == '\r' || bytes[i] == '\n') && bytes[i] != c) ++i;
        }
        if (!line(text)) return;
    }
}

// Fills the image from the file's bytes (slots, notes, f5_line_index). Reading
// stops at the 41st note line and at the image's 2001 line slots.
void read_data_lines(std::string_view bytes);
// The checks on the image: missing records, lengths, the trimming rule, payload
// digits, the engine model and the access locks. Sets the four verdict flags;
// true when the file is accepted.
bool check_data_file();
// Reads and checks bytes held in memory; an empty file is corrupt. On success it
// takes the car configuration of record AD and decodes the file. True when the
// file was accepted.
bool read_data_file_bytes(std::string_view bytes);
// Reads ".\DATFILES\" + data_file_name and proceeds as read_data_file_bytes.
bool read_data_file();
// The one notice the selector shows for the verdict flags ("" when accepted).
std::string data_file_notice();
// Clears the four verdict flags (after the notice was shown).
void clear_data_file_verdict();

// Payload byte n (from 0) of a record; -1 when the record has no such byte or
// the pair is not two hexadecimal digits.
int record_byte(const std::string& record, int n);
// Characters whose codes are the payload bytes first..first+count-1 of a record;
// stops at the first byte that is absent or not hexadecimal.
std::string record_chars(const std::string& record, int first, int count);

// ---- Decoder ---------------------------------------------------------------

// Turns the image into the maps, axes, settings, texts and derived values, each
// tweakable value with its `_loaded` copy. Reads the image only.
void decode_data_file();
// boost_sensor_offset from the sensor in use (boost_sensor_index, clamped to
// 0..4): the gauge pressure in kg/cm2, in steps of 0.05, at which that sensor
// reads 5 V. The decoder sets it, and the idling page sets it again on every
// run, after the boost sensor page may have changed the sensor's offset word.
void refresh_boost_sensor_offset();

// ---- Writer ----------------------------------------------------------------

// The high and low pair of a value: rounded (ties to even), clamped to 0..65535,
// four upper-case hexadecimal digits.
struct HexPairs {
    char high[3];
    char low[3];
};
HexPairs hex_pair_split(double value);

// The requested changes to the maps and values that run before encoding.
void preprocess_maps();
// Rebuilds and patches the records of the image from the working values.
void encode_records();
// The output name for data_file_name under the present flags ("~" or "+", an
// optional "RG-", "-Auto.dat", "-Drag.dat"). Changes nothing.
std::string output_file_name();
// The file text of the image: records in ascending id order with CR LF, then
// the note lines.
std::string data_file_text();
// Pre-processing, encoding, output name and a complete-or-nothing write into
// ".\DATFILES\"; on success data_file_name is the new name and maps_regenerated
// is 0. On failure nothing of the state changes and false is returned (errno_out
// gets the system's reason).
bool write_data_file(int* errno_out = nullptr);
// The folder the data files live in, as a path prefix ("DATFILES/").
std::string data_file_folder();

// ---- Export and clone ------------------------------------------------------

// Steps of the export that belong to the data file: certifies the fuel map
// after a good autotune, writes the file, sets the message and decodes the
// written file again. On a failed write the message says so and the state is
// as before. The caller handles the tweak log before and the findings and page
// switch after (only on success).
bool export_data_file(double afr_tune_score, int certification_cell_count,
                      std::string& message_text);

// The clone menu's caption and the lines for keys 0..4 (the menu itself:
// run_clone_menu in clone_menu.h).
std::string clone_menu_caption();
std::string clone_menu_line(int key);
// A key chosen in the clone menu: "0".."4" set the texts and return true (the
// caller then exports at once); any other key returns false and changes nothing.
bool apply_clone_choice(char key);

// ---- Fuzzing ---------------------------------------------------------------

// Reader, decoders and encoder on arbitrary bytes, nothing written to disk.
int datafile_fuzz_one(const uint8_t* data, size_t size);
