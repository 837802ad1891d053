// The unit's data file: reading and validating a file into the image, decoding it
// into maps, axes and settings, pre-processing and encoding it back, writing it
// under its output name, and the export and clone built on top.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
// keeps the car configuration cells of record AD (car_config_text and, when
// our mark is there, config_bits_*) and decodes the file. True when the file
// was accepted.
bool read_data_file_bytes(std::string_view bytes);
// The largest data file read; real ones are about 6 KB.
inline constexpr uint64_t kMaxDataFileBytes = 1u << 20;
// Reads ".\DATFILES\" + data_file_name and proceeds as read_data_file_bytes.
// A file larger than kMaxDataFileBytes, or no regular file, is read as an
// empty one (corrupt) without reading any of it.
bool read_data_file();
// The reader's verdict for a chosen file that is not there: corrupt.
void reject_missing_data_file();

// The car configuration cells of record AD (bytes 3..7, car_config_text):
// c1, c2, c4 and c5 less 48 each, the bit sums of the configuration.
struct CarConfigCells {
    int c1 = 0, c2 = 0, c4 = 0, c5 = 0;
    bool operator==(const CarConfigCells&) const = default;
};
// The cells when the text carries our mark ("~" third, c4 and c5 from 48 up).
std::optional<CarConfigCells> stored_car_config(const std::string& car_config_text);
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
// tweakable value with its `_loaded` copy. Reads the image only. (The car
// configuration's own correction after a decode: config/file_car_config.h.)
void decode_data_file();
void decode_data_file(DataFileState& d);  // the same on `d`
// The decoder's last step: what it derives from the correction map and the
// axes (map_recalced and o2_feedback_in_boost it only ever sets).
void derive_map_values(DataFileState& d);
// boost_sensor_offset from the sensor in use (boost_sensor_index, clamped to
// 0..4): the gauge pressure in kg/cm2, in steps of 0.05, at which that sensor
// reads 5 V. The decoder sets it, and the idling page sets it again on every
// run, after the boost sensor page may have changed the sensor's offset word.
void refresh_boost_sensor_offset();
void refresh_boost_sensor_offset(DataFileState& d);
// The ceiling those words give, without setting it.
float boost_sensor_offset_of(const DataFileState& d);

// ---- Writer ----------------------------------------------------------------

// The high and low pair of a value: rounded (ties to even), clamped to 0..65535,
// four upper-case hexadecimal digits.
struct HexPairs {
    char high[3];
    char low[3];
};
HexPairs hex_pair_split(double value);

// What the writer carries out for the other subsystems: the requests of the
// settings pages, the options and launch parameters of the car configuration
// page, the car configuration cells for record AD, and the autotune's flags
// for the output name. A write hands them back as it leaves them: the requests
// it carried out cleared, and the soft boost cut's timing limit.
struct WriterRequests {
    // The settings pages.
    bool recalc_on_export = false;
    bool water_factor_merge_low = false, water_factor_merge_high = false;
    bool injector_rescale_pending = false;
    bool boost_offset_changed = false, boost_calibration_mode = false;
    double boost_reading_mmhg = 0;
    bool soft_cut_rev_requested = false, soft_cut_map_requested = false;
    float soft_cut_rev_timing_limit = 0, soft_cut_map_timing_limit = 0;
    int soft_cut_map_first_row = 0;
    // The car configuration page.
    bool recalc_fuel_map = false, soft_rev_limiter = false, soft_boost_limiter = false;
    bool two_step_requested = false, two_step_launch = false;
    int launch_rpm_column = 0, launch_igl = 0, launch_igt_split = 0, launch_pim_row_low = 0,
        launch_pim_row_high = 0, launch_fuel_enrichment = 0, launch_hard_cut_rpm = 0;
    bool store_config_in_file = false;
    CarConfigCells car_config_cells;
    // The autotune.
    bool map_autotuned = false, maps_regenerated = false;
    bool operator==(const WriterRequests&) const = default;
};

// What a write makes of the loaded state: the maps and values the requests
// change, the records encoded from them, the writer's work values, the output
// name, and the requests as the write leaves them.
struct WrittenFile {
    MapGrid igl_map, igt_map, injector_correction_map, base_fuel_map, work_map;
    std::array<float, 4> boost_target_kgcm2{};
    float rev_limit_rpm = 0;
    int min_pim_step_mmhg = 0;
    double pim_shift_remaining_mmhg = 0, pim_shift_mmhg = 0;
    std::array<std::string, kRecordCount + 1> records{};  // slots 1..60
    int config_bits_1 = 0, config_bits_2 = 0, config_bits_4 = 0, config_bits_5 = 0;
    std::string name;
    WriterRequests requests;
    bool operator==(const WrittenFile&) const = default;
};

// The written file as the loaded state stands, nothing changed yet.
WrittenFile start_written_file(const DataFileState& d, const WriterRequests& in);
// The requested changes to the maps and values that run before encoding.
void preprocess_maps(const DataFileState& d, WrittenFile& f);
// Whether that preprocessing under `r` makes each map cell from that cell
// alone (no boost-offset regeneration, soft cuts or launch columns asked for):
// then it leaves the timing maps as they are, and what it makes of cell
// (N, P) of the fuel maps, base pulse `base` and correction `corr`, is
// preprocess_fuel_cell.
bool preprocessed_by_cell(const DataFileState& d, const WriterRequests& r);
void preprocess_fuel_cell(const DataFileState& d, const WriterRequests& r, int p, float& base, float& corr);
// Rebuilds and patches the records from the written file's maps and values and
// the loaded state's other values (the field table's walk, record_fields.h).
void encode_records(const DataFileState& d, WrittenFile& f);
// The output name for a loaded name under the requests' flags ("~" or "+", an
// optional "RG-", "-Auto.dat", "-Drag.dat").
std::string output_file_name(const std::string& data_file_name, const WriterRequests& in);
// The name a file made from the loaded data file `loaded_name` is written
// under in ".\DATFILES\" (the write replaces a file of exactly that name).
// Where the loaded file has a case twin (a data file whose name differs only
// in case), `name` exactly; else `name` when it is there or no file differs
// from it only in case, and the spelling of the one file that does otherwise.
std::string written_file_name(const std::string& name, const std::string& loaded_name);
// The existing file that writing the loaded state under `in` would replace
// under a spelling other than its output name (see written_file_name); ""
// when the write goes to exactly that name. The caller asks before it.
std::string replaced_other_spelling(const WriterRequests& in);
// All of the above: what writing the loaded state would write.
WrittenFile build_written_file(const DataFileState& d, const WriterRequests& in);
// The file text of records 1..60 in ascending id order with CR LF, then the
// note lines of the loaded state.
std::string data_file_text(const DataFileState& d, const std::array<std::string, kRecordCount + 1>& records);
// The file text of the loaded image as it is.
std::string data_file_text();
// Builds the written file from the loaded state, writes it complete-or-nothing
// into ".\DATFILES\" and only then takes it into the state (maps, records,
// work values; data_file_name the new name). `after` gets the requests as the
// write left them, for their owners to take. On failure nothing changes and
// false is returned (errno_out gets the system's reason).
bool write_data_file(const WriterRequests& in, WriterRequests* after = nullptr, int* errno_out = nullptr);
// The folder the data files live in, as a path prefix ("DATFILES/").
std::string data_file_folder();
// Takes a built file into the state as a write does once the file is on disk
// (maps, records, work values and configuration cells; the name is left).
void take_written_file(DataFileState& d, WrittenFile& f);

// ---- Export and clone ------------------------------------------------------

// Steps of the export that belong to the data file: writes the file, sets the
// message and decodes the written file again; `after` also has the autotune
// flag cleared. On a failed write the message says so and nothing changes.
// The caller handles the certification and the tweak log before, and the
// findings and page switch after (only on success).
bool export_data_file(const WriterRequests& in, WriterRequests* after, std::string& message_text);
// What the export makes of the state once the written file is taken in: the
// file decoded again, with nothing redundant or missing in it.
void decode_exported_file();
void decode_exported_file(DataFileState& d);  // the same on `d`
// The data as an export of it would leave them, without writing anything: the
// file built under the requests `in`, taken in and decoded again. `after` gets
// the requests as that export would leave them.
void become_exported_file(const WriterRequests& in, WriterRequests& after);
// The same on `d`, the loaded state it starts from.
void become_exported_file(DataFileState& d, const WriterRequests& in, WriterRequests& after);

// The export of one state after another, as become_exported_file makes it, for
// a caller that asks again and again for states a few map cells apart (the
// settle loop). Each call compares its state and requests with the last
// call's: where they differ only in cells of the four maps and the writer's
// preprocessing leaves everything but those maps as before, only the map
// records holding changed cells are encoded and decoded again (and where the
// preprocessing makes each cell from that cell alone, only the changed cells
// are preprocessed again); anything else builds the export anew. Either way
// the result is what become_exported_file leaves of a copy of the state.
class ExportMemo {
public:
    ExportMemo();
    ~ExportMemo();
    ExportMemo(const ExportMemo&) = delete;
    ExportMemo& operator=(const ExportMemo&) = delete;
    // The exported state, valid until the next call; `after` as
    // become_exported_file gives it.
    const DataFileState& exported(const DataFileState& d, const WriterRequests& in, WriterRequests& after);
    // The same for a caller that knows `d` differs from the last call's state
    // in cell (N, P) of map `map` at most (a search that moves one cell): that
    // is taken on trust, nothing else is compared, and where the
    // preprocessing makes each cell from that cell alone only that cell is
    // exported again. A `d` that differs otherwise gets a wrong export.
    const DataFileState& exported_after_cell(const DataFileState& d, const WriterRequests& in, WriterRequests& after,
                                             MapGrid DataFileState::*map, int n, int p);

private:
    struct Made;
    std::unique_ptr<Made> made_;
};

// The clone menu's caption and the lines for keys 0..4 (the menu itself:
// run_clone_menu in clone_menu.h).
std::string clone_menu_caption();
std::string clone_menu_line(int key);
// A key chosen in the clone menu: "0".."4" set the texts and return true (the
// caller then exports at once); any other key returns false and changes nothing.
bool apply_clone_choice(char key);
// The firmware texts a clone choice changes, to be put back when the export
// that should follow it is not done.
struct CloneTexts {
    std::string version, model;
};
CloneTexts clone_texts();
void restore_clone_texts(const CloneTexts& texts);

// ---- Fuzzing ---------------------------------------------------------------

// Reader, decoders and encoder on arbitrary bytes, nothing written to disk.
int datafile_fuzz_one(const uint8_t* data, size_t size);
