// The update run: opening, version check, program download and replacement,
// resource refresh and the closing report.
#include "update/update.h"

#include <cerrno>
#include <string>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/net.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/error_locations.h"
#include "ui/ui_state.h"

UpdateState g_update;

namespace {

constexpr double kFetchWait = 1.0;         // after a fetch, and between the check's steps
constexpr double kStageWait = 0.5;         // after each step of the replacement
constexpr double kResourceWait = 0.2;      // after each resource fetch
constexpr double kImageStepWait = 0.003;   // progress bar steps, program image
constexpr double kResourceStepWait = 0.002;  // progress bar steps, resources

void wait(double seconds) { plat::delay(seconds); }
void wait_or_key(double seconds) { plat::sleep_or_key(seconds); }

void print_at_cell(int row, int col, const std::string& text) {
    plat::locate(row, col);
    plat::print_line(text);
}

// Columns 11 to 99 of the status row, background only.
void wipe_status_row() { print_at_cell(26, 11, std::string(89, ' ')); }

void remove_if_there(const char* name) {
    for (int i = 0; i < 4 && plat::file_exists(name); ++i) plat::remove_file(name);
}

// The first line of the fetched descriptor, which is all the check reads. The
// file is at most as large as a fetch may bring it; a larger one reads as
// nothing (unusable), other read errors go to the error handler.
std::string read_descriptor() {
    std::string bytes;
    if (!plat::read_regular_file(plat::resolve_case(kDescriptorFile), kDescriptorMaxBytes, bytes)) {
        const int e = errno;
        if (e == EFBIG) return {};
        plat::raise_error(plat::error_code_from_errno(e));
    }
    bytes.resize(std::min(bytes.size(), bytes.find_first_of("\r\n")));
    return bytes;
}

}  // namespace

int16_t fetch_update_file(const std::string& link, const std::string& local_name, uint64_t max_bytes) {
    // A file left by an earlier run is never taken for this fetch's result.
    remove_if_there(local_name.c_str());
    if (g_update.download_via_shell != -1) plat::fetch(link, local_name, max_bytes);
    if (g_update.download_via_shell != 0) plat::fetch_with_curl_program(link, local_name, max_bytes);
    wait_or_key(kFetchWait);
    return plat::file_exists(local_name) ? 0 : 1;
}

void check_version_descriptor() {
    UpdateState& u = g_update;
    // Neither a stale descriptor nor a stale image outlives the start of a check.
    remove_if_there(kProgramImageFile);
    // A build without a base link has no server to ask: no request, no wait,
    // the outcome of a server that does not answer.
    u.fetch_missing = plat::update_base_url().empty()
                          ? 1
                          : fetch_update_file(plat::update_link(kDescriptorRemote), kDescriptorFile,
                                              kDescriptorMaxBytes);
    draw_update_lamp(1, u.fetch_missing == 0);
    if (u.fetch_missing != 0) {
        u.update_failed = -1;
        print_at_cell(22, 35, "Server not responding, try again later");
        return;
    }
    print_at_cell(16, 20, "Checking for updates ...");
    wait_or_key(kFetchWait);

    if (plat::file_exists(kDescriptorFile)) {
        std::optional<std::string> field = descriptor_first_field(read_descriptor());
        std::optional<float> version;
        if (field) {
            u.descriptor_field = *field;
            version = descriptor_version(u.descriptor_field);
        }
        if (version)
            u.offered_version = *version;
        else
            u.update_failed = -1;
    } else {
        u.update_failed = -1;
    }
    draw_update_lamp(2, u.update_failed != -1);
    if (u.update_failed == -1) {
        print_at_cell(22, 35, "No valid version number found on server");
        return;
    }
    wait_or_key(kFetchWait);

    if (u.offered_version > u.program_version) {
        print_at_cell(20, 32, "A newer version v" + update_version_text(u.offered_version) +
                                  " is available for download");
    } else {
        print_at_cell(22, 39, "Your application is up to date!");
        u.update_failed = -1;
        u.up_to_date = -1;
    }
}

void install_program_update() {
    UpdateState& u = g_update;
    if (u.update_failed == -1) return;

    // Download.
    plat::color(g_ui.colour_yellow);
    print_at_cell(26, 45, "Downloading files ...");
    draw_update_progress_frame();
    sweep_update_progress(0, 0.5f, kImageStepWait);
    u.fetch_missing = fetch_update_file(plat::update_link(kProgramImageRemote), kProgramImageFile,
                                      kProgramImageMaxBytes);
    if (u.fetch_missing == 1) u.update_failed = -1;
    sweep_update_progress(0.5f, 1, kImageStepWait);
    if (u.update_failed != 0) mark_update_progress_failed();
    plat::set_autodisplay(true);
    if (u.update_failed == -1) return;

    // Verification: only a program for this machine that starts and answers
    // with the offered version goes on.
    wipe_status_row();
    print_at_cell(26, 46, "Verifying new files");
    if (!plat::file_exists(kProgramImageFile) || !is_program_image(plat::resolve_case(kProgramImageFile)) ||
        !program_answers_version(plat::resolve_case(kProgramImageFile), u.offered_version)) {
        u.update_failed = -1;
        remove_if_there(kProgramImageFile);
    }
    wait(kStageWait);
    if (u.update_failed == -1) return;

    // Replacement.
    wipe_status_row();
    print_at_cell(26, 46, "Deleting old backups");
    remove_if_there(kProgramBackupFile);
    wait(kStageWait);

    // A program file that cannot be kept, or an image that cannot be put in
    // place, makes the run a failed one; the program file stays whole.
    wipe_status_row();
    print_at_cell(26, 42, "Backing up old version files");
    bool backup_made = false;
    if (!backup_program_file(&backup_made)) u.update_failed = -1;
    wait(kStageWait);

    wipe_status_row();
    print_at_cell(26, 47, "Installing files");
    if (u.update_failed == 0 && !put_program_image_in_place(backup_made)) u.update_failed = -1;
    wait(kStageWait);

    wipe_status_row();
    print_at_cell(26, 47, "Deleting old files");
    remove_if_there(kProgramImageFile);
    remove_leftover_program_files(".");
    wait(kStageWait);
}

void refresh_resource_files() {
    wipe_status_row();
    print_at_cell(26, 47, "Updating resources");
    draw_update_progress_frame();
    sweep_update_progress(0, 0.5f, kResourceStepWait);
    for (const ResourceFile& row : kResourceFiles) {
        const std::string path = plat::native_path(row.local_path);
        if (plat::file_exists(path)) continue;
        plat::fetch(plat::update_link(row.remote_name), path, kResourceMaxBytes);
        wait(kResourceWait);
    }
    sweep_update_progress(0.5f, 1, kResourceStepWait);
    plat::set_autodisplay(true);
}

void close_update_run() {
    UpdateState& u = g_update;
    remove_if_there(kDescriptorFile);
    wipe_status_row();
    if (u.update_failed != 0) {
        // A run that found the running version up to date is no failure.
        if (u.up_to_date == 0) {
            u.update_failure_count += 1;
            print_at_cell(30, 47, "Download aborted");
        }
    } else {
        print_at_cell(28, 33, "Version " + update_version_text(u.offered_version) + " has been successfully installed!");
    }
    plat::color(g_ui.colour_white);
    if (u.update_failed != 0)
        print_at_cell(32, 43, "Press any key to continue");
    else
        print_at_cell(32, 39, "Press any key to restart Quorvane");
    plat::wait_key();
    plat::print_fill(false);
    plat::present();
}

void check_for_updates(float program_version) {
    plat::ErrorStep step(kLocUpdateRun);
    UpdateState& u = g_update;
    // Fresh values of this run; the shared count and the fetch method stay.
    const float failure_count = u.update_failure_count;
    const int via_shell = u.download_via_shell;
    u = {};
    u.update_failure_count = failure_count;
    u.download_via_shell = via_shell;
    u.program_version = program_version;
    u.update_failed = 0;
    u.up_to_date = 0;

    draw_update_panel();

    plat::set_autodisplay(true);
    plat::color(g_ui.colour_green, g_ui.colour_charcoal);
    print_at_cell(9, 36, "Remote Software Update");
    plat::font_select(18);
    plat::print_fill(true);
    plat::color(g_ui.colour_white);
    print_at_cell(14, 20, "Connecting to server ...");

    check_version_descriptor();
    const bool descriptor_ended_early = u.update_failed == -1 && u.up_to_date == 0;
    if (!descriptor_ended_early) {
        install_program_update();
        refresh_resource_files();
    }
    close_update_run();
}
