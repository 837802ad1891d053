// Files: the program's numbered runtime errors, existence and case-insensitive
// lookup, and writes that complete or leave the old file untouched.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace plat {

// Numbered runtime errors the fatal-error handler reports.
namespace err {
inline constexpr int IllegalCall = 5, Subscript = 9, BadFileNameOrNumber = 52, FileNotFound = 53,
                     DeleteRefused = 55, DiskFull = 61, InputPastEnd = 62, BadFileName = 64,
                     DeviceUnavailable = 68, PermissionDenied = 70, PathFileAccess = 75,
                     PathNotFound = 76, InvalidHandle = 258;
}

struct RuntimeError : std::exception {
    int code = 0;
    int location = 0;
    RuntimeError(int c, int loc) : code(c), location(loc) {}
    const char* what() const noexcept override { return "runtime error"; }
};

// The location of the step the program is in; raised errors carry it.
void set_error_location(int location);
int error_location();
[[noreturn]] void raise_error(int code);
// Error number for an errno value (and whether the parent folder exists).
int error_code_from_errno(int e, bool parent_missing = false);

// ASCII letters compared without regard to case (file names, link schemes).
char ascii_lower(char c);
bool starts_with_nocase(std::string_view s, std::string_view prefix);

// Path written the program's way (".\X\y") as a relative Linux path ("X/y").
std::string native_path(std::string_view p);
// True only for a regular file; the name is matched without regard to case
// when the exact spelling is not there.
bool file_exists(const std::string& path);
// The existing file's real spelling, matched without regard to case; the path
// as given when nothing matches.
std::string resolve_case(const std::string& path);

// Whole file as bytes; raises the matching error when it cannot be read.
std::string read_file(const std::string& path);
// Whole regular file as bytes, at most `max_bytes`: false (errno set) when it
// is missing or unreadable, is not a regular file (a folder, FIFO or device is
// never read from), or is larger than max_bytes (EFBIG; nothing is read).
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& out);
// Writes the whole file or nothing: temporary file beside it, every write
// checked, fsync, rename over, folder fsync. Returns false (old file intact,
// no temporary left) on any failure; errno_out gets the errno.
bool write_file_atomic(const std::string& path, std::string_view data, int* errno_out = nullptr);
// Copy through write_file_atomic.
bool copy_file_atomic(const std::string& from, const std::string& to, int* errno_out = nullptr);
// Remove a file; false when it could not be removed.
bool remove_file(const std::string& path);
// Flushes a file or a folder to the disk; false when it could not be opened or flushed.
bool sync_path(const std::string& path);
// True when `name` matches the wildcard pattern (* and ?), without regard to case.
bool wildcard_match(const std::string& pattern, const std::string& name);

// Start a document in its own application (xdg-open, argument vector, not waited for).
void open_document(const std::string& path);
// Reap finished child processes without blocking (from pump()).
void reap_children();
// Replace this process with the program file at `path` (absolute, argument vector).
// The audio device is closed first and no descriptor but 0, 1 and 2 is passed on.
// Returns only when that fails.
void exec_program(const std::string& path);

}  // namespace plat
