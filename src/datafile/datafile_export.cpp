// Export of the tuned file and the clone to another firmware version.
#include <array>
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

// a == b, member by member, for a memo that asks it of every look: the image's
// texts (most of them empty) and the maps compared without a call for each.
template <class T>
bool same_member(const T& a, const T& b) {
    return a == b;
}
template <size_t N>
bool same_member(const std::array<std::string, N>& a, const std::array<std::string, N>& b) {
    for (size_t i = 0; i < N; ++i)
        if (a[i].size() != b[i].size() || (!a[i].empty() && a[i] != b[i])) return false;
    return true;
}
// A map the same to the bit (stricter than ==, which takes 0 for -0; a map
// with a cell that is no number and the same bits exports as it did).
template <>
bool same_member(const MapGrid& a, const MapGrid& b) {
    return std::memcmp(&a, &b, sizeof(MapGrid)) == 0;
}
bool same_state(const DataFileState& a, const DataFileState& b) {
    bool same = true;
    for_each_datafile_member([&](const auto& x, const auto& y) { same = same && same_member(x, y); }, a, b);
    return same;
}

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
        // The cells of the maps that moved (where one of a grid's spare row
        // and column moved, the export is made anew, as below).
        std::vector<std::pair<int, int>> moved;
        std::array<std::array<bool, 20>, 20> seen{};
        for (const MapField& m : map_fields()) {
            const MapGrid &was = input.*m.work, &now = d.*m.work;
            if (std::memcmp(&was, &now, sizeof(MapGrid)) == 0) continue;
            for (int n = 0; n <= 20; ++n)
                for (int p = 0; p <= 20; ++p) {
                    if (same_bits(was(n, p), now(n, p))) continue;
                    if (n == 20 || p == 20) return false;
                    if (!std::exchange(seen[size_t(n)][size_t(p)], true)) moved.emplace_back(n, p);
                }
        }
        for (const MapField& m : map_fields()) input.*m.work = d.*m.work;
        if (!same_state(input, d)) return false;
        if (preprocessed_by_cell(d, in)) {
            remake_cells(moved);
            return true;
        }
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
        take_records(changed);
        return true;
    }

    // The export made again after `moved` cells of the last state's maps
    // moved, where the preprocessing makes each cell from that cell alone:
    // only those cells are preprocessed again, and only the cells it now
    // gives otherwise are encoded into their records and decoded again.
    void remake_cells(const std::vector<std::pair<int, int>>& moved) {
        bool corrections = false;
        for (const auto& [n, p] : moved) {
            float base = input.base_fuel_map(n, p), corr = input.injector_correction_map(n, p);
            preprocess_fuel_cell(input, requests, p, base, corr);
            for (const MapField& m : map_fields()) {
                const float now = m.work == &DataFileState::base_fuel_map             ? base
                                  : m.work == &DataFileState::injector_correction_map ? corr
                                                                                      : (input.*m.work)(n, p);
                float& was = (preprocessed.*m.written)(n, p);
                if (same_bits(was, now)) continue;
                was = now;
                const int k = map_record_of_cell(m, n, p);
                std::string& r = output.data_file_records[size_t(record_slot_of(m.records[size_t(k)]))];
                encode_map_cell(m, n, p, now, r);
                (output.*m.work)(n, p) = (output.*m.loaded)(n, p) = decode_map_cell(m, n, p, r);
                if (m.work == &DataFileState::injector_correction_map) corrections = true;
            }
        }
        if (corrections) derive_corrections();
    }

    // The records `changed` (a map and a record of it) encoded again from the
    // written maps and decoded into the exported state.
    void take_records(const std::vector<std::pair<const MapField*, int>>& changed) {
        bool corrections = false;
        for (const auto& [m, k] : changed) {
            std::string& r = output.data_file_records[size_t(record_slot_of(m->records[size_t(k)]))];
            r = encode_map_record(*m, k, preprocessed.*m->written);
            decode_map_record(*m, k, r, output.*m->work);
            output.*m->loaded = output.*m->work;
            if (m->work == &DataFileState::injector_correction_map) corrections = true;
        }
        if (corrections) derive_corrections();
    }

    // What the decoder derives from the correction map, derived again.
    void derive_corrections() {
        output.map_recalced = false;
        output.o2_feedback_in_boost = false;
        derive_map_values(output);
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

const DataFileState& ExportMemo::exported_after_cell(const DataFileState& d, const WriterRequests& in,
                                                     WriterRequests& after, MapGrid DataFileState::*map, int n,
                                                     int p) {
    Made* m = made_.get();
    if (!m || !(in == m->requests) || n < 0 || n > 19 || p < 0 || p > 19 || !preprocessed_by_cell(m->input, in))
        return exported(d, in, after);
    (m->input.*map)(n, p) = (d.*map)(n, p);
    m->remake_cells({{n, p}});
    after = m->after;
    return m->output;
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
