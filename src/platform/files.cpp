/*
 * Does file work on Linux for a program whose file names are matched without regard to ASCII case.
 * resolve walks a path one part at a time through find_entry, and most public lookups, reads and
 * removals pass their path through it first. Reads whole files through read_some and writes
 * through write_all, whose system calls tests can replace with set_read_call and set_write_call.
 * An atomic write creates a temporary named by temp_path_in, writes it, sets its mode, syncs it,
 * renames it over the target and syncs the folder. remove_stale_temp_files later deletes such
 * temporaries whose process, parsed from the name by name_owner, is gone.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/numbers.h"

namespace plat {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares only the first prefix.size() bytes, so an empty prefix matches any s.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(s[i]) != ascii_lower(prefix[i])) return false;
    return true;
}

namespace {

enum class Kind { Regular, Folder };

// An empty path stands for the working folder; stat follows symbolic links, so a link counts as
// what it points at, and any stat failure reads as not of that kind.
bool is_kind(const std::string& path, Kind kind) {
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return false;
    return kind == Kind::Regular ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

// Only the bytes A to Z are folded, so bytes of UTF-8 names must match exactly.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

// An empty folder leaves the name relative; a slash is added only when the folder lacks one, so
// "/" and "a" give "/a", not "//a".
std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string p = folder;
    if (p.back() != '/') p += '/';
    p += name;
    return p;
}

// The entry `name` of `folder` of the wanted kind: the exact spelling when it
// is there, else the first (in byte order) that differs only in ASCII case.
// Empty when there is none.
std::string find_entry(const std::string& folder, std::string_view name, Kind kind) {
    const std::string exact = join(folder, name);
    if (is_kind(exact, kind)) return exact;
    // These names are taken only in their exact spelling; the folder scan is skipped for them.
    if (name.empty() || name == "." || name == "..") return {};
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        // Keeps the bytewise smallest matching name: asked for "readme" among "ReadMe" and
        // "README", "README" wins because 'E' sorts before 'e'. A candidate not smaller than the
        // current best is skipped before its stat, and one of the wrong kind never becomes best.
        if (!same_ignoring_case(n, name) || (!best.empty() && n >= std::string_view(best))) continue;
        if (is_kind(join(folder, n), kind)) best = n;
    }
    ::closedir(d);
    return best.empty() ? std::string() : join(folder, best);
}

// Every folder of `path` matched without regard to case, then its last name
// matched as `last`. Empty when something is missing.
std::string resolve(const std::string& path, Kind last) {
    if (path.empty()) return {};
    // An absolute path starts from "/" past its leading slash; a relative one starts from the
    // working folder, written as the empty string.
    std::string done = path[0] == '/' ? "/" : "";
    size_t pos = path[0] == '/' ? 1 : 0;
    for (;;) {
        size_t slash = path.find('/', pos);
        std::string_view part = std::string_view(path).substr(pos, slash == std::string::npos ? std::string::npos
                                                                                              : slash - pos);
        // A part is last when only slashes or nothing follow it: in "a/b/" the part "b" is last
        // and must be of the wanted kind, while every earlier part must be a folder.
        const bool final = slash == std::string::npos || path.find_first_not_of('/', slash) == std::string::npos;
        // Empty parts from doubled slashes, as in "a//b", are never looked up.
        if (!part.empty()) {
            std::string next = find_entry(done, part, final ? last : Kind::Folder);
            if (next.empty()) return {};
            done = next;
        }
        // A trailing slash of the input is kept as one slash on the result, so "x/dir/" may come
        // back as "X/Dir/".
        if (final) return slash == std::string::npos ? done : done + "/";
        pos = slash + 1;
    }
}

// "a/b" gives "a", "/a" gives "/", and a bare "a" gives "", the working folder.
std::string parent_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to `path` goes: the existing file whatever its case; for a new
// file the spelled name inside the existing folder whatever its case.
std::string write_target(const std::string& path) {
    std::string existing = resolve(path, Kind::Regular);
    if (!existing.empty()) return existing;
    const std::string parent = parent_of(path);
    // A bare name has already failed to match any existing file above, so it is written as spelled
    // in the working folder.
    if (parent.empty()) return path;
    std::string folder = resolve(parent, Kind::Folder);
    return folder.empty() ? path : join(folder, name_of(path));
}

// Lets callers tell ENOENT for a missing folder from ENOENT for a missing file; a bare name has no
// parent that could be missing.
bool parent_missing(const std::string& path) {
    const std::string parent = parent_of(path);
    return !parent.empty() && resolve(parent, Kind::Folder).empty();
}

ReadCall g_read_call = nullptr;

ssize_t read_some(int fd, void* data, size_t size) {
    return g_read_call ? g_read_call(fd, data, size) : ::read(fd, data, size);
}

// Opens the path as given, with no case matching; callers resolve it first.
bool read_all(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // A folder can be opened read-only, so it is refused here with EISDIR, which
        // error_code_from_errno maps to PathFileAccess.
        errno = EISDIR;
        return false;
    }
    out.clear();
    // The reserve only avoids regrowth; the loop reads to end of file whatever size stat reported,
    // so a reported size of 0 still reads everything the file yields.
    if (st.st_size > 0) out.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = read_some(fd, buf, sizeof buf);
        // Interrupted reads are retried; any other failure keeps its errno across close so the
        // caller sees the read's error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

WriteCall g_write_call = nullptr;

// Loops because a write may take fewer bytes than asked; each count trims the front of data.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = g_write_call ? g_write_call(fd, data.data(), data.size())
                                 : ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that takes nothing would leave data unchanged and loop forever, so it ends the
        // loop reported as ENOSPC.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

// Sets errno and the optional out-parameter to e and returns false, so a caller can end with
// return fail(e, out).
bool fail(int e, int* errno_out) {
    if (errno_out) *errno_out = e;
    errno = e;
    return false;
}

// A fresh temporary file of this process in `folder`, open for writing and
// readable by its owner alone; -1 (errno set) when none can be made.
int open_temp_in(const std::string& folder, std::string& temp) {
    // O_EXCL fails with EEXIST when another process took the name between temp_path_in's lstat and
    // this open; only that error leads to a new try, up to 100.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temp_path_in(folder);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// Example: ".qv-1234-7.tmp" with prefix ".qv-" and suffix ".tmp" leaves "1234-7", the dash at 4,
// and gives 1234. The part before the dash must be 1 to 9 digits, so pid cannot overflow a long;
// at least one digit must follow, and any other character, including a second dash, gives -1.
long name_owner(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return -1;
    name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == name.size()) return -1;
    long pid = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == dash) continue;
        if (name[i] < '0' || name[i] > '9') return -1;
        if (i < dash) pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}


mode_t new_file_mode() {
    // umask can only be read by setting it, so it is set and put back at once; the mode is worked
    // out on the first call only, and a later umask change is not seen. With umask 022, 0644 &
    // ~022 is 0644; with 077 it is 0600.
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return mode_t(0644 & ~mask);
    }();
    return mode;
}

// ".\Data\a.txt" becomes "Data/a.txt": one leading ".\" is dropped and every other backslash
// becomes a slash.
std::string native_path(std::string_view p) {
    if (p.substr(0, 2) == ".\\") p.remove_prefix(2);
    std::string out(p);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool file_exists(const std::string& path) { return !resolve(path, Kind::Regular).empty(); }

// Falls back to the given path, so callers always get a name to hand to the system call.
std::string resolve_case(const std::string& path) {
    std::string found = resolve(path, Kind::Regular);
    return found.empty() ? path : found;
}

std::string read_file(const std::string& path) {
    std::string out;
    if (!read_all(resolve_case(path), out)) {
        // errno is saved before parent_missing, whose stat and readdir calls can change it.
        int e = errno;
        raise_error(error_code_from_errno(e, e == ENOENT && parent_missing(path)));
    }
    return out;
}

namespace {

// A whole regular file; `plain`: only one that is no link and has no other name.
bool read_regular(const std::string& path, uint64_t max_bytes, std::string& out, bool plain) {
    out.clear();
    // A look before opening, so that a FIFO or a device is never opened.
    struct stat st;
    // With plain, lstat sees a link itself, so refuse can report ELOOP instead of following it.
    if ((plain ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) return false;
    // Returns the errno of the first rule broken, or 0 when the file may be read: link (plain
    // only) ELOOP, folder EISDIR, any other non-regular file EINVAL, several names (plain only)
    // EMLINK, larger than max EFBIG.
    auto refuse = [plain](const struct stat& s, uint64_t max) {
        if (plain && S_ISLNK(s.st_mode)) return ELOOP;
        if (!S_ISREG(s.st_mode)) return S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
        if (plain && s.st_nlink != 1) return EMLINK;
        return uint64_t(s.st_size) > max ? EFBIG : 0;
    };
    if (int e = refuse(st, max_bytes)) return fail(e, nullptr);
    // O_NONBLOCK keeps open from waiting if the name now leads to a FIFO, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_NOFOLLOW refuses a link put in place after
    // the look.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (plain ? O_NOFOLLOW : 0));
    if (fd < 0) return false;
    // The opened file is checked again, since the name may have changed between the look and the
    // open.
    int e = ::fstat(fd, &st) != 0 ? errno : refuse(st, max_bytes);
    // One byte more than allowed tells a file that grew past the limit.
    size_t got = 0;
    if (e == 0) {
        // Example: size 100 and max 100 give a 101-byte buffer; reading 100 bytes then end of file
        // trims it to 100, while a 101st byte fills the buffer past max and gives EFBIG.
        out.resize(size_t(st.st_size) + 1);
        for (;;) {
            if (got == out.size()) {
                if (out.size() > max_bytes) {
                    e = EFBIG;
                    break;
                }
                // Growth doubles but never past max_bytes + 1, so a file that keeps growing is
                // read only until one byte over the limit proves it too large.
                out.resize(std::min<uint64_t>(out.size() * 2, max_bytes + 1));
            }
            ssize_t n = read_some(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                e = errno;
                break;
            }
            if (n == 0) break;
            got += size_t(n);
        }
    }
    ::close(fd);
    // On failure the buffer's memory is released, not only emptied, so a refused file holds none.
    if (e != 0) {
        out.clear();
        out.shrink_to_fit();
        return fail(e, nullptr);
    }
    out.resize(got);
    return true;
}

}  // namespace

bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& out) {
    return read_regular(path, max_bytes, out, false);
}

bool read_plain_file(const std::string& path, uint64_t max_bytes, std::string& out) {
    return read_regular(path, max_bytes, out, true);
}

bool read_file_capped(const std::string& path, uint64_t max_bytes, std::string& out) {
    if (read_regular_file(resolve_case(path), max_bytes, out)) return true;
    const int e = errno;
    // These three are read_regular's refusals (too large, folder, not regular) and come back as
    // false; any other errno, such as ENOENT or EACCES, is raised.
    if (e == EFBIG || e == EISDIR || e == EINVAL) return false;
    raise_error(error_code_from_errno(e, e == ENOENT && parent_missing(path)));
}

// Nanosecond mtime lets two writes in the same second be told apart where the file system records
// it.
FileIdentity identity_of(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
            int64_t(st.st_mtim.tv_nsec)};
}

bool plain_file_identity(const std::string& path, FileIdentity& out) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    // A link gives ELOOP, a regular file with other names EMLINK, anything else EINVAL.
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
        return fail(S_ISLNK(st.st_mode) ? ELOOP : S_ISREG(st.st_mode) ? EMLINK : EINVAL, nullptr);
    out = identity_of(st);
    return true;
}

bool name_identity(const std::string& path, FileIdentity& out) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    out = identity_of(st);
    return true;
}

// Works only on the given list, with no file system access; a name listed twice that differs in
// case appears twice in others, which makes ambiguous() true.
CaseMatches case_matches(const std::vector<std::string>& names, std::string_view name) {
    CaseMatches m;
    m.name = std::string(name);
    for (const std::string& n : names) {
        if (n == name) m.exact = true;
        else if (same_ignoring_case(n, name)) m.others.push_back(n);
    }
    std::sort(m.others.begin(), m.others.end());
    return m;
}

namespace {

// Where a write to exactly `path` goes: that name inside the existing folder
// whatever its case.
std::string exact_write_target(const std::string& path) {
    // Unlike write_target, the file name itself is never matched by case; only its folders are.
    const std::string parent = parent_of(path);
    if (parent.empty()) return path;
    const std::string folder = resolve(parent, Kind::Folder);
    return folder.empty() ? path : join(folder, name_of(path));
}

bool write_atomic_to(const std::string& target, std::string_view data, int* errno_out) {
    // The temporary goes in the target's own folder so that rename stays on one file system and
    // replaces the target in one step.
    const std::string folder = parent_of(target);

    struct stat old;
    // stat follows a link, so over a link the old mode is that of the file it points at, while
    // rename then puts a regular file in place of the link itself.
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return fail(EISDIR, errno_out);

    // A short name of our own, so that a long target name cannot make it too
    // long; nobody else may read it before it has its final mode.
    std::string temp;
    const int fd = open_temp_in(folder, temp);
    if (fd < 0) return fail(errno, errno_out);

    bool ok = write_all(fd, data);
    // The 0777 mask keeps only the permission bits of the old file, dropping setuid, setgid and
    // sticky.
    if (ok) ok = ::fchmod(fd, replacing ? (old.st_mode & 0777) : new_file_mode()) == 0;
    // The data is synced before the rename, so the target name never leads to data not yet on the
    // disk.
    if (ok) ok = ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    // Linux releases the descriptor even when close reports EINTR; the data is synced by now.
    if (::close(fd) != 0 && ok && errno != EINTR) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    // Every failure up to here leaves the target as it was and removes the temporary.
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(e, errno_out);
    }

    // Make the rename itself durable. Folders that cannot be synced (EINVAL) are fine.
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        int r = ::fsync(dfd);
        int de = errno;
        ::close(dfd);
        // Runs after the rename, so a false return here comes with the target already holding the
        // new data.
        if (r != 0 && de != EINVAL && de != EROFS) return fail(de, errno_out);
    }
    if (errno_out) *errno_out = 0;
    return true;
}

}  // namespace

bool write_file_atomic(const std::string& path, std::string_view data, int* errno_out) {
    // An empty path or one ending in a slash names no file, hence EISDIR.
    if (path.empty() || path.back() == '/') return fail(EISDIR, errno_out);
    return write_atomic_to(write_target(path), data, errno_out);
}

bool write_file_atomic_as(const std::string& path, std::string_view data, int* errno_out) {
    if (path.empty() || path.back() == '/') return fail(EISDIR, errno_out);
    return write_atomic_to(exact_write_target(path), data, errno_out);
}

bool write_scratch_file(const std::string& path, std::string_view data, int* errno_out) {
    // O_TRUNC overwrites an existing file in place, and mode 0644 is used only when the file is
    // new, reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno, errno_out);
    bool ok = write_all(fd, data);
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok && errno != EINTR) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());
        return fail(e, errno_out);
    }
    if (errno_out) *errno_out = 0;
    return true;
}

bool append_file_synced(const std::string& path, std::string_view data) {
    // Without O_CREAT a missing file fails with ENOENT, and O_NOFOLLOW refuses a link as the last
    // part of the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ok = false;
        errno = EINVAL;
    }
    ok = ok && write_all(fd, data) && ::fdatasync(fd) == 0;
    // errno is taken before close so the caller sees the error of the step that failed.
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

std::string temp_path_in(const std::string& folder) {
    // The counter is shared by every call of this process and only grows; lstat skips names
    // already taken, links included. Example: pid 4321 and folder "data" give
    // "data/.qv-4321-1.tmp", then "-2" and on.
    static unsigned counter = 0;
    for (;;) {
        std::string temp = join(folder, ".qv-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp");
        struct stat st;
        if (::lstat(temp.c_str(), &st) != 0) return temp;
    }
}

bool process_gone(long pid) {
    if (pid <= 0) return false;
    if (pid == long(::getpid())) return true;
    // Signal 0 only tests the process: ESRCH means none has that number, while EPERM means one
    // runs that we may not signal, so it counts as running.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// The id of the running boot, "" where the system does not say.
const std::string& boot_id() {
    // Read once per process with trailing newlines and blanks removed; a missing file gives "",
    // which leaves process_start with nothing known.
    static const std::string id = [] {
        std::string text;
        if (!read_regular_file("/proc/sys/kernel/random/boot_id", 256, text)) return std::string();
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }();
    return id;
}

}  // namespace

ProcessStart process_start(long pid) {
    ProcessStart start;
    start.pid = pid;
    std::string stat;
    // Without a boot id a tick count cannot be tied to a boot, so nothing is reported as known.
    if (pid <= 0 || boot_id().empty() || !read_regular_file("/proc/" + std::to_string(pid) + "/stat", 4096, stat))
        return start;
    // "<pid> (<name>) <state> ...": the name may hold blanks and parentheses;
    // the fields after it are numbered from 3, each after one blank.
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return start;
    std::string_view rest = std::string_view(stat).substr(name_end + 1), field;
    // Steps over fields 3 to 22 and keeps field 22, the start time in clock ticks since boot; a
    // missing blank ends with known false.
    for (int n = 3; n <= 22; ++n) {
        if (rest.empty() || rest[0] != ' ') return start;
        rest.remove_prefix(1);
        field = rest.substr(0, rest.find(' '));
        rest.remove_prefix(field.size());
    }
    uint64_t ticks = 0;
    if (!decimal_number(field, ticks)) return start;
    start.known = true;
    start.ticks = ticks;
    start.boot = boot_id();
    return start;
}

bool process_gone(const ProcessStart& start) {
    if (process_gone(start.pid)) return true;
    if (!start.known) return false;
    const ProcessStart now = process_start(start.pid);
    // Ended meanwhile, or not to be read: its number alone tells.
    if (!now.known) return process_gone(start.pid);
    // A number taken over by a newer process shows another start tick or boot, so the old process
    // counts as gone though the number runs.
    return now.boot != start.boot || now.ticks != start.ticks;
}

int remove_stale_temp_files(const std::string& folder) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    // Nothing is removed when the folder cannot be opened.
    if (!d) return 0;
    // Names are collected first and removed only after closedir, so no unlink runs while the
    // folder is being read; here only the number is checked, so a reused pid keeps its files.
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        long pid = name_owner(name, ".qv-", ".tmp");
        if (pid < 0) pid = name_owner(name, ".qv-fetch-", ".part");
        if (pid >= 0 && process_gone(pid)) stale.emplace_back(name);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string path = join(folder, name);
        struct stat st;
        // A file that has other names is not only ours: it stays.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE checks and renames in one step; only EINVAL or ENOSYS, a file system or
    // kernel without the flag, leads to the fallbacks.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a second link never replaces anything.
    if (::link(from.c_str(), to.c_str()) != 0) {
        // Nor links (some FUSE mounts): look, then rename; the window between
        // the two is the best such a file system allows.
        if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return false;
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    // After the link both names exist; removing from completes the move, and if that fails the new
    // link goes too, so only from remains.
    if (::unlink(from.c_str()) != 0) {
        const int e = errno;
        ::unlink(to.c_str());
        errno = e;
        return false;
    }
    return true;
}

// Example: name "Car.dat" tries "Car.dat", then "Car-recovered.dat", "Car-recovered-2.dat" and on
// up to n = 1000; with own_name false the first try is "Car-recovered.dat". A leading dot, as in
// ".cfg", is not taken as an ending.
std::string rename_beside(const std::string& from, const std::string& folder, const std::string& name,
                          bool own_name) {
    constexpr size_t kLongestName = NAME_MAX;
    const size_t dot = name.rfind('.');
    const bool has_ending = dot != std::string::npos && dot > 0;
    const std::string stem = has_ending ? name.substr(0, dot) : name, ending = has_ending ? name.substr(dot) : "";
    for (int n = own_name ? 1 : 2; n <= 1000; ++n) {
        std::string target = name;
        if (n > 1) {
            const std::string tail = "-recovered" + (n == 2 ? "" : "-" + std::to_string(n - 1)) + ending;
            // A tail that alone reaches NAME_MAX leaves no room for any stem, hence ENAMETOOLONG.
            if (tail.size() >= kLongestName) {
                errno = ENAMETOOLONG;
                return {};
            }
            // keep counts stem bytes; a stem[keep] whose top bits are 10 is a UTF-8 continuation
            // byte, so keep moves back to the first byte of that character.
            size_t keep = std::min(stem.size(), kLongestName - tail.size());
            // Cut between characters, never inside one.
            while (keep > 0 && keep < stem.size() && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
            target = stem.substr(0, keep) + tail;
        }
        // folder is joined by plain concatenation, so it must end in "/" or be empty; only EEXIST
        // moves on to the next name.
        if (rename_no_replace(from, folder + target)) return target;
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

bool regular_file_names(const std::string& folder, std::vector<std::string>& out) {
    out.clear();
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    for (;;) {
        // readdir returns null both at the end and on error, told apart only by errno, which is
        // cleared before each call.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) break;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool regular = e->d_type == DT_REG;
        // DT_UNKNOWN comes from file systems that do not fill d_type; it and links fall back to a
        // stat through is_kind.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) regular = is_kind(join(folder, name), Kind::Regular);
        if (regular) out.emplace_back(name);
    }
    const int e = errno;
    ::closedir(d);
    errno = e;
    return e == 0;
}

void set_write_call(WriteCall call) { g_write_call = call; }
void set_read_call(ReadCall call) { g_read_call = call; }

bool copy_file_atomic(const std::string& from, const std::string& to, uint64_t max_bytes, int* errno_out) {
    std::string data;
    // The source name is matched by case and the read's errno passed on; the target is matched as
    // write_file_atomic matches it.
    if (!read_regular_file(resolve_case(from), max_bytes, data)) return fail(errno, errno_out);
    return write_file_atomic(to, data, errno_out);
}

// The name is matched by case first, so removing "a.txt" removes an existing "A.TXT" when there is
// no "a.txt".
bool remove_file(const std::string& path) { return ::unlink(resolve_case(path).c_str()) == 0; }

bool sync_path(const std::string& path) {
    // A read-only open is enough for fsync and also opens a folder.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Matches greedily and backtracks to the last star: on a mismatch the star takes one more name
// byte and matching resumes after it. Example: "*.txt" against "a.TXT": the star first takes
// nothing, '.' fails on 'a', the star takes "a", then ".TXT" matches without regard to case. '?'
// matches exactly one byte.
bool wildcard_match(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace plat
