// Export of the tuned file and the clone to another firmware version.
#include <string>

#include "datafile/datafile.h"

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

void become_exported_file(DataFileState& d, const WriterRequests& in, WriterRequests& after) {
    WrittenFile f = start_written_file(d, in);
    preprocess_maps(d, f);
    encode_records(d, f);
    take_written_file(d, f);
    decode_exported_file(d);
    after = f.requests;
    after.map_autotuned = false;
    after.maps_regenerated = false;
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
