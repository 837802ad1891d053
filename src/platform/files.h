// Files: the program's numbered runtime errors, existence and case-insensitive
// lookup, and writes that complete or leave the old file untouched.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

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
// A step's location for as long as the step runs; the caller's location holds
// again when it ends, unless it ends by an error, which keeps the step's
// location for the handler.
class ErrorStep {
public:
    explicit ErrorStep(int location) : saved_(error_location()), errors_(std::uncaught_exceptions()) {
        set_error_location(location);
    }
    ~ErrorStep() {
        if (std::uncaught_exceptions() == errors_) set_error_location(saved_);
    }
    ErrorStep(const ErrorStep&) = delete;
    ErrorStep& operator=(const ErrorStep&) = delete;

private:
    int saved_;
    int errors_;
};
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
// How `name` meets the names of one folder: whether that very spelling is
// there, and the names that differ from it only in ASCII case (byte order).
struct CaseMatches {
    std::string name;
    bool exact = false;
    std::vector<std::string> others;
    // The one file `name` stands for: its own spelling when it is there, else
    // the only other spelling; "" when there is none or several.
    std::string match() const { return exact ? name : others.size() == 1 ? others[0] : std::string(); }
    // Several other spellings and not this one: no file can be chosen.
    bool ambiguous() const { return !exact && others.size() > 1; }
};
CaseMatches case_matches(const std::vector<std::string>& names, std::string_view name);

// Whole file as bytes; raises the matching error when it cannot be read.
std::string read_file(const std::string& path);
// Whole regular file as bytes, at most `max_bytes`: false (errno set) when it
// is missing or unreadable, is not a regular file (a folder, FIFO or device is
// never read from), or is larger than max_bytes (EFBIG; nothing is read).
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& out);
// The same for a file that is plainly the folder's own: a symbolic link is not
// followed (ELOOP) and a file that has other names is not read (EMLINK).
bool read_plain_file(const std::string& path, uint64_t max_bytes, std::string& out);
// A file the user may have put there, read whole when it is a regular file of
// at most `max_bytes` (the name matched as read_file matches it): false when
// it is larger or is not a regular file, having read none of it and holding
// no memory for it; any other failure raises the matching error, as read_file
// does.
bool read_file_capped(const std::string& path, uint64_t max_bytes, std::string& out);
// What tells one file apart from every other: its device, inode, size and
// modification time. None of them changes when the file is renamed.
struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtime_seconds = 0;
    int64_t mtime_nanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of what `st` describes.
FileIdentity identity_of(const struct stat& st);
// The identity of the file `path` names, when that is a regular file that has
// no other name (a symbolic link is not followed); false (errno set) otherwise.
bool plain_file_identity(const std::string& path, FileIdentity& out);
// The identity of the name `path` itself, whatever it names (a symbolic link
// as the link); false (errno set) when nothing has that name.
bool name_identity(const std::string& path, FileIdentity& out);
// Writes the whole file or nothing: temporary file beside it (made 0600, given
// the old file's mode or a new file's mode once written), every write
// checked, fsync, rename over, folder fsync. Returns false (old file intact,
// no temporary left) on any failure; errno_out gets the errno.
bool write_file_atomic(const std::string& path, std::string_view data, int* errno_out = nullptr);
// The same, under exactly the name given (only the folders are matched without
// regard to case): a file whose name differs only in case is left alone.
bool write_file_atomic_as(const std::string& path, std::string_view data, int* errno_out = nullptr);
// Writes a scratch file in place, every write checked, without syncing it: the
// whole data or false (errno_out gets the errno, no part of the file left).
bool write_scratch_file(const std::string& path, std::string_view data, int* errno_out = nullptr);
// Appends `data` to the existing regular file `path` (never creating it) with
// every write checked, then flushes the file's data to the disk. False (errno
// set) when it cannot; a failed write may leave part of `data` appended.
bool append_file_synced(const std::string& path, std::string_view data);
// A name for a temporary file of this process in `folder` ("" is the working
// folder) that no file has yet: ".qv-<pid>-<n>.tmp", the pattern that
// remove_stale_temp_files knows.
std::string temp_path_in(const std::string& folder);
// Removes the temporary files of this layer's atomic writes (".qv-<pid>-<n>.tmp")
// and downloads (".qv-fetch-<pid>-<n>.part") in `folder` whose process is gone:
// no process of that number runs, or it is this very process (which started
// afresh, so none of them can be its own). A link, and a file that has other
// names, stay. Returns how many were removed.
int remove_stale_temp_files(const std::string& folder);
// The process number in a name of this layer's form "<prefix><pid>-<n><suffix>";
// -1 when the name has another form.
long name_owner(std::string_view name, std::string_view prefix, std::string_view suffix);
// True when `pid` names no running process but this one's earlier life (see above).
bool process_gone(long pid);
// When a process started: its number, the clock ticks from the boot to its
// start, and the boot's id. `known` is false where the system does not say.
struct ProcessStart {
    long pid = -1;
    bool known = false;
    uint64_t ticks = 0;
    std::string boot;
    bool operator==(const ProcessStart&) const = default;
};
// The start of the running process `pid` (`known` false when it cannot be read).
ProcessStart process_start(long pid);
// True when the process that started as `start` is gone: process_gone(pid),
// or the process of that number started at another time or in another boot.
bool process_gone(const ProcessStart& start);
// Renames `from` to `to` only when nothing has the name `to` yet (EEXIST then).
bool rename_no_replace(const std::string& from, const std::string& to);
// Renames `from` to the file `name` of `folder` (a path prefix ending in "/",
// or "") or, when that name is taken, beside it as "<name>-recovered<ending>"
// ("Car.dat" as "Car-recovered.dat"), then "-recovered-2" and on, the name cut
// short where it would be too long; never over anything. With `own_name`
// false it goes beside `name` even when that is free. Returns the name it
// got, "" (errno set) when it could not be renamed.
std::string rename_beside(const std::string& from, const std::string& folder, const std::string& name,
                          bool own_name = true);
// The names of the regular files of `folder` (a link counts by what it points
// at), in the order the folder holds them. False (errno set) when the folder
// cannot be opened or read to its end; a missing folder gives ENOENT.
bool regular_file_names(const std::string& folder, std::vector<std::string>& out);

// The system call every write of this layer goes through. Tests put a failing
// one in its place (nullptr puts the system's write back).
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);
void set_write_call(WriteCall call);
// The same for every read of a file this layer reads whole (tests count what
// is read through it).
using ReadCall = ssize_t (*)(int fd, void* data, size_t size);
void set_read_call(ReadCall call);
// Copy through write_file_atomic of a regular file of at most `max_bytes`,
// read as read_regular_file reads it (a larger one is not read: EFBIG).
bool copy_file_atomic(const std::string& from, const std::string& to, uint64_t max_bytes, int* errno_out = nullptr);
// Remove a file; false when it could not be removed.
bool remove_file(const std::string& path);
// The mode a new file of ours gets once it is written: 0644 less the process's umask.
mode_t new_file_mode();
// Flushes a file or a folder to the disk; false when it could not be opened or flushed.
bool sync_path(const std::string& path);
// True when `name` matches the wildcard pattern (* and ?), without regard to case.
bool wildcard_match(const std::string& pattern, const std::string& name);

// Start a document in its own application (xdg-open, argument vector, not waited for).
void open_document(const std::string& path);
// Reap finished child processes without blocking (from pump()).
void reap_children();
// Replace this process with the program file at `path` (absolute, argument
// vector: `path`, then `args`). The audio device is closed first and no
// descriptor but 0, 1 and 2 is passed on. Returns only when that fails.
void exec_program(const std::string& path, const std::vector<std::string>& args = {});

// What a program run for its answer did.
struct ProgramAnswer {
    bool started = false;  // the system started it
    bool ended = false;    // it ended by itself within the time limit
    int exit_status = -1;  // its exit status when it ended by exiting, else -1
    std::string output;    // what it wrote to its standard output (at most max_output bytes)
    bool output_cut = false;  // it wrote more than that
};
// Run the program file `path` with `args` (argument vector, no shell; a name
// without a slash is taken in the working folder), in a process group of its
// own, with default signal handling, our environment less the display
// variables (DISPLAY, WAYLAND_DISPLAY) and only descriptors 0 to 2: input and
// errors on /dev/null, output read here. It has `limit_seconds` of real time
// to end. Once it has ended, or its time has run out, its whole process group
// is killed: nothing it started there outlives it. The window is served
// meanwhile.
ProgramAnswer run_for_answer(const std::string& path, const std::vector<std::string>& args, double limit_seconds,
                             size_t max_output);

}  // namespace plat
