// Export of the tuned file and the clone to another firmware version.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/record_fields.h"

bool export_data_file(const WriterRequests& in, WriterRequests* after, std::string& message_text) {
    DataFileState& d = g_datafile;
    WriterRequests left;
    if (!write_data_file(in, &left)) {
        message_text = "Export failed - " + written_file_name(output_file_name(d.data_file_name, in), d.data_file_name) +
                       " could not be written";
        return false;
    }
    message_text = "Your tuned file has been saved as: " + d.data_file_name;
    decode_exported_file();
    left.map_autotuned = false;
    if (after) *after = left;
    return true;
}

void decode_exported_file() { decode_exported_file(g_datafile); }

void decode_exported_file(DataFileState& d) {
    // The decoder only ever sets these two; cleared first, they describe the
    // file just written rather than the one loaded before it.
    d.map_recalced = false;
    d.o2_feedback_in_boost = false;
    decode_data_file(d);
    d.f5_line_index = 59;
    d.missing_record_count = 0;
}

void become_exported_file(const WriterRequests& in, WriterRequests& after) { become_exported_file(g_datafile, in, after); }

namespace {

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The export's steps after the preprocessing of `f`.
void become_preprocessed_file(DataFileState& d, WrittenFile& f, WriterRequests& after) {
    encode_records(d, f);
    take_written_file(d, f);
    decode_exported_file(d);
    after = f.requests;
    after.map_autotuned = false;
    after.maps_regenerated = false;
}

}  // namespace

void become_exported_file(DataFileState& d, const WriterRequests& in, WriterRequests& after) {
    WrittenFile f = start_written_file(d, in);
    preprocess_maps(d, f);
    become_preprocessed_file(d, f, after);
}

// The last call's state and requests, the written file its preprocessing
// made, and what its export left.
struct ExportMemo::Made {
    DataFileState input, output;
    WriterRequests requests, after;
    WrittenFile preprocessed;

    void make(const DataFileState& d, const WriterRequests& in) {
        input = d;
        requests = in;
        output = d;
        WrittenFile f = start_written_file(output, in);
        preprocess_maps(output, f);
        preprocessed = f;
        become_preprocessed_file(output, f, after);
    }

    // The export made again for `d`, which differs from the last state in map
    // cells at most; false when anything else differs (then nothing is
    // trusted and the caller makes it anew).
    bool remake_map_records(const DataFileState& d, const WriterRequests& in) {
        if (!(in == requests)) return false;
        for (const MapField& m : map_fields()) input.*m.work = d.*m.work;
        if (!(input == d)) return false;
        WrittenFile f = start_written_file(d, in);
        preprocess_maps(d, f);
        // The records of the cells the preprocessing now gives otherwise. A
        // cell no record holds (the grids' spare row and column) goes into the
        // state as it is: when one of those differs, the export is made anew.
        std::vector<std::pair<const MapField*, int>> changed;
        for (const MapField& m : map_fields()) {
            MapGrid& was = preprocessed.*m.written;
            const MapGrid& now = f.*m.written;
            for (int i = 0; i <= 20; ++i)
                if (!same_bits(was(i, 20), now(i, 20)) || !same_bits(was(20, i), now(20, i))) return false;
            const int cells = 400 / m.record_count;
            for (int k = 0; k < m.record_count; ++k)
                for (int c = k * cells; c < (k + 1) * cells; ++c)
                    if (!same_bits(was(c / 20, c % 20), now(c / 20, c % 20))) {
                        changed.emplace_back(&m, k);
                        break;
                    }
            was = now;
        }
        // The work map and the load shift go into the state as they are: the
        // same to the bit, as everything else the preprocessing gives.
        if (!(preprocessed == f) || std::memcmp(&preprocessed.work_map, &f.work_map, sizeof(MapGrid)) != 0 ||
            !same_bits(preprocessed.pim_shift_mmhg, f.pim_shift_mmhg) ||
            !same_bits(preprocessed.pim_shift_remaining_mmhg, f.pim_shift_remaining_mmhg))
            return false;
        bool corrections = false;
        for (const auto& [m, k] : changed) {
            std::string& r = output.data_file_records[size_t(record_slot_of(m->records[size_t(k)]))];
            r = encode_map_record(*m, k, f.*m->written);
            decode_map_record(*m, k, r, output.*m->work);
            output.*m->loaded = output.*m->work;
            if (m->work == &DataFileState::injector_correction_map) corrections = true;
        }
        if (corrections) {
            output.map_recalced = false;
            output.o2_feedback_in_boost = false;
            derive_map_values(output);
        }
        return true;
    }
};

ExportMemo::ExportMemo() = default;
ExportMemo::~ExportMemo() = default;

const DataFileState& ExportMemo::exported(const DataFileState& d, const WriterRequests& in, WriterRequests& after) {
    if (!made_) {
        made_ = std::make_unique<Made>();
        made_->make(d, in);
    } else if (!made_->remake_map_records(d, in)) {
        made_->make(d, in);
    }
    after = made_->after;
    return made_->output;
}

namespace {
struct CloneVersion {
    const char* line;
    const char* version;
    const char* model;
};
const CloneVersion kCloneVersions[5] = {
    {"", nullptr, nullptr},
    {"(1) Export clone as v5.07 13B-REW file", "5.07 ", "13B-REW "},
    {"(2) Export clone as v5.08 13B-REW file", "5.08 ", "13B-REW "},
    {"(3) Export clone as v6.07 13B-REW file", "6.07 ", "13B-REW "},
    {"(4) Export clone as v7.07 13B-REW file", "7.07 ", "13B-REW "},
};
}  // namespace

std::string clone_menu_caption() { return "Select your PFC version number to generate clone file"; }

std::string clone_menu_line(int key) {
    if (key == 0) {
        const DataFileState& d = g_datafile;
        return "(0) Export same as import: v" + d.ecu_version_text.substr(0, 5) + " " +
               d.ecu_model_text.substr(0, 8);
    }
    if (key < 0 || key > 4) return "";
    return kCloneVersions[key].line;
}

bool apply_clone_choice(char key) {
    if (key < '0' || key > '4') return false;
    if (key != '0') {
        g_datafile.ecu_version_text = kCloneVersions[key - '0'].version;
        g_datafile.ecu_model_text = kCloneVersions[key - '0'].model;
    }
    return true;
}

CloneTexts clone_texts() { return {g_datafile.ecu_version_text, g_datafile.ecu_model_text}; }

void restore_clone_texts(const CloneTexts& texts) {
    g_datafile.ecu_version_text = texts.version;
    g_datafile.ecu_model_text = texts.model;
}
