/*
 * Sends the main loop's writes of the data file through the writer with requests built from
 * current state, and only after a successful write hands the writer's returned flags back to the
 * pages and the autotune. The export also certifies the fuel map on a good score, and an optional
 * question guards replacing a file spelled differently.
 */
#include "mainloop/file_writes.h"

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "config/file_car_config.h"
#include "platform/chooser.h"
#include "ui/message_box.h"

void take_writer_requests(const WriterRequests& after) {
    take_page_requests(after);
    g_autotune.map_autotuned = after.map_autotuned;
    g_autotune.maps_regenerated = after.maps_regenerated;
}

bool write_loaded_file() {
    WriterRequests after;
    // A failed write returns before take_writer_requests, so no state changes.
    if (!write_data_file(current_writer_requests(), &after)) return false;
    take_writer_requests(after);
    return true;
}

bool export_tuned_file(double afr_tune_score, int certification_cell_count, std::string& message_text) {
    // For example, a score of 85 over 7 cells certifies, but 85 over 6 cells does not.
    const bool certify = afr_tune_score >= 85 && certification_cell_count > 6;
    WriterRequests after;
    if (!export_data_file(current_writer_requests(certify), &after, message_text)) return false;
    take_writer_requests(after);
    if (certify) g_config.car_config.fuel_map_certified = true;
    // The written file was decoded again: the setup's own correction follows.
    correct_file_ignition_type();
    return true;
}

bool replacing_agreed(std::string& message_text) {
    const std::string replaced = replaced_other_spelling(current_writer_requests());
    // An empty name means no file of another spelling would be replaced, so no question is asked.
    if (replaced.empty() || confirm(plat::replace_question(replaced))) return true;
    message_text = "Export cancelled - nothing was written";
    return false;
}
