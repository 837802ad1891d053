// The software update run: panel, status lamps, progress bar, version check,
// program replacement and resource refresh, as one blocking routine.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_state.h"

// Names of the files the update writes, one spelling each.
inline constexpr const char* kDescriptorFile = "updates.txt";
inline constexpr const char* kProgramImageFile = "Quorvane.tmp";
inline constexpr const char* kProgramFile = "Quorvane";
inline constexpr const char* kProgramBackupFile = "Old-Quorvane";

// The one argument a program answers with its version line (and nothing else
// done), and the one a program started after a failed update is given.
inline constexpr const char* kPrintVersionArgument = "--print-version";
inline constexpr const char* kEarlierVersionRestoredArgument = "--earlier-version-restored";
inline constexpr const char* kEarlierVersionRestoredNotice = "Update failed - the earlier version was restored";
// How long a downloaded program has to answer with its version.
inline constexpr double kProgramAnswerSeconds = 5;

// Remote names under the update base link.
inline constexpr const char* kDescriptorRemote = "updates.txt";
inline constexpr const char* kProgramImageRemote = "Quorvane";

// The most a fetch may bring of each file; a larger transfer fails as one from
// a server that does not answer, and the installed files stay as they are.
inline constexpr uint64_t kDescriptorMaxBytes = 64u << 10;
inline constexpr uint64_t kProgramImageMaxBytes = 64u << 20;
inline constexpr uint64_t kResourceMaxBytes = 8u << 20;

struct ResourceFile {
    const char* local_path;   // relative to the working folder, written the program's way
    const char* remote_name;  // under the update base link
};
inline constexpr ResourceFile kResourceFiles[6] = {
    {"Wrenfold-D01.xlsx", "Wrenfold-D01.xlsx"},
    {".\\Resources\\carongreyrx7fc3s.jpg", "carongreyrx7fc3s.jpg"},
    {".\\Resources\\carongreydrag.jpg", "carongreydrag.jpg"},
    {".\\Resources\\Wrenfold-A.xlsx", "Wrenfold-A.xlsx"},
    {".\\Resources\\Wrenfold-B.xlsx", "Wrenfold-B.xlsx"},
    {".\\Resources\\Wrenfold-C.xlsx", "Wrenfold-C.xlsx"},
};

// The whole run. Expects the caller's frame presented (presentation on
// request), font 22 selected and the print mode that keeps the background;
// reads g_update.download_via_shell. Returns after the closing key press with
// g_update.update_failed 0 when a newer program was installed.
void check_for_updates(float program_version);

// Steps of the run (each as the run calls it).
void check_version_descriptor();  // returns with update_failed -1 on every end but "newer"
void install_program_update();
void refresh_resource_files();
void close_update_run();
// Fetch one update file into the working folder by the method the flag selects,
// at most `max_bytes` of it, wait a second (a key ends the wait) and return
// fetch_missing.
int16_t fetch_update_file(const std::string& link, const std::string& local_name, uint64_t max_bytes);

// Drawing.
void draw_update_panel();
void draw_update_lamp(int lamp_number, bool lamp_passed);
void draw_update_progress_frame();
void sweep_update_progress(float first_fraction, float last_fraction, double step_wait);
void mark_update_progress_failed();

// Computation, without a screen.
// First field of a descriptor's bytes; nothing when the descriptor is empty.
std::optional<std::string> descriptor_first_field(std::string_view bytes);
// The version characters 9 to 12 of the field offer: a digit or a blank, a
// digit, a point and a digit (" 9.5", "32.6"). Nothing when the field is
// shorter or those characters are anything else, which makes the descriptor
// unusable.
std::optional<float> descriptor_version(std::string_view field);
// A version as the panel prints it: two places, the point and one decimal.
std::string update_version_text(float version);
// The line a program answers kPrintVersionArgument with: "Quorvane " and its
// version as the title screen prints it ("32.5", "9.5"); no line end.
std::string program_version_line(std::string_view version_text);
// The same for a version the descriptor offered.
std::string program_version_line(float version);
// The image at `path`, made executable for its owner, run with
// kPrintVersionArgument (only descriptors 0 to 2, no shell): it ends within
// `limit_seconds` with status 0, having written that version's line and a
// line end (or the line alone) and nothing else.
bool program_answers_version(const std::string& path, float version,
                             double limit_seconds = kProgramAnswerSeconds);
// A regular file with the ELF header of this build's class, byte order and
// machine, whose program headers, loadable segments and section header table
// lie within the file.
bool is_program_image(const std::string& path);
// Regular files of `folder` whose name begins with "quorvanev" in any case and
// that are executable or end in ".exe".
void remove_leftover_program_files(const std::string& folder = ".");
// Keep the program file, when there is one, as the backup (a hard link, or a
// copy where links are refused); false when it is there and cannot be kept.
bool backup_program_file(bool* backup_made);
// The image made executable, flushed and renamed over the program file in one
// step; on failure the backup this run made is removed again.
bool put_program_image_in_place(bool backup_made);
// Both of the above.
bool install_program_files();
// The new program cannot be started: the backup goes back in place as the
// program file. False when there is no backup or it cannot be moved.
bool restore_program_backup();
