/*
 * Builds a directory listing through a scratch file. write_listing_file keeps a folder's regular
 * files that match the pattern's mask, sorts them in descending order without regard to case and
 * writes them one per line to the listing file in the working folder. take_listing_file reads that
 * file into g_shell.listing_names from slot 1 upward, deletes it and leaves listing_cursor on the
 * last slot filled. list_directory with the empty text then moves the cursor down one slot per
 * call, so names come out in ascending order and end at slot 0, which is kept empty. errno values
 * are mapped to the program's error numbers and raised through plat::raise_error.
 */
#include "shell/directory_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "shell/shell_state.h"

namespace fs = std::filesystem;

namespace {

// Descending by name without regard to case; equal names by their bytes.
bool sorts_after(const std::string& a, const std::string& b) {
    // "b" sorts before "A" because 'b' > 'a'; when one name is a prefix of the other, the longer
    // comes first ("ab" before "a"); names equal apart from case fall to byte order, so "a" comes
    // before "A".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = plat::ascii_lower(a[i]), y = plat::ascii_lower(b[i]);
        if (x != y) return (unsigned char)x > (unsigned char)y;
    }
    if (a.size() != b.size()) return a.size() > b.size();
    return a > b;
}

// Opening: only the numbers that name a cause; any other failure is 53.
int open_error(int e) {
    // Only these four causes keep their own number; every other code becomes FileNotFound.
    const int code = plat::error_code_from_errno(e, e == ENOENT);
    switch (code) {
        case plat::err::PathNotFound: case plat::err::PermissionDenied:
        case plat::err::DeviceUnavailable: case plat::err::BadFileName: return code;
        default: return plat::err::FileNotFound;
    }
}

// Permission failures keep their own number; any other read failure becomes PathFileAccess.
int read_error(int e) {
    return (e == EACCES || e == EPERM) ? plat::err::PermissionDenied : plat::err::PathFileAccess;
}

// A refusal (permissions, busy, read-only or in-use file) gives DeleteRefused; anything else,
// including a file that is already gone, gives FileNotFound.
int delete_error(int e) {
    return (e == EACCES || e == EPERM || e == EBUSY || e == EROFS || e == ETXTBSY)
               ? plat::err::DeleteRefused
               : plat::err::FileNotFound;
}

// Writing: a full disk is 61, a device that failed 75, else as opening.
int write_error(int e) {
    if (e == ENOSPC || e == EDQUOT) return plat::err::DiskFull;
    return e == EIO ? plat::err::PathFileAccess : open_error(e);
}

void delete_listing_file() {
    if (::unlink(kListingFileName) != 0) plat::raise_error(delete_error(errno));
}

}  // namespace

ListingPattern split_listing_pattern(const std::string& pattern) {
    const std::string path = plat::native_path(pattern);
    const size_t slash = path.rfind('/');
    ListingPattern p;
    p.folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (p.folder.empty()) p.folder = "/";
    p.mask = slash == std::string::npos ? path : path.substr(slash + 1);

    std::error_code ec;
    // When the folder is not there as spelled, its case-resolved spelling is tried; if that fails
    // too, the spelling is kept, and read_listing_folder then finds nothing.
    if (!fs::is_directory(p.folder, ec)) {
        const std::string found = plat::resolve_case(p.folder);
        if (fs::is_directory(found, ec)) p.folder = found;
    }
    return p;
}

std::vector<std::string> read_listing_folder(const std::string& folder) {
    std::vector<std::string> names;
    if (!plat::regular_file_names(folder, names)) {
        const int e = errno;
        // A missing folder or a path that is not a folder gives an empty listing; any other
        // failure is raised.
        if (e != ENOENT && e != ENOTDIR) plat::raise_error(read_error(e));
        names.clear();
    }
    return names;
}

void write_listing_file(const ListingPattern& pattern, const std::vector<std::string>& folder_names) {
    std::vector<std::string> names;
    for (const std::string& name : folder_names) {
        // A name with a line break cannot be told apart from two names in the file.
        if (name.find_first_of("\r\n") != std::string::npos) continue;
        // A leftover listing file in the working folder is never listed as a name of its own.
        if (pattern.folder == "." && name == kListingFileName) continue;
        if (plat::wildcard_match(pattern.mask, name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), sorts_after);

    std::string text;
    for (const std::string& name : names) text += name + "\r\n";
    int e = 0;
    // write_scratch_file reports the errno in `e`, which write_error maps to the number raised.
    if (!plat::write_scratch_file(kListingFileName, text, &e))
        plat::raise_error(write_error(e));
}

void write_listing_file(const std::string& pattern) {
    const ListingPattern p = split_listing_pattern(pattern);
    write_listing_file(p, read_listing_folder(p.folder));
}

std::string take_listing_file() {
    ShellState& s = g_shell;
    s.listing_cursor = 0;
    s.listing_names[0].clear();

    // Opening for append with create never truncates, so an existing listing keeps its contents,
    // while a missing one is created empty and then handled as a listing of no names.
    int fd = ::open(kListingFileName, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) plat::raise_error(open_error(errno));
    struct stat st {};
    const int stat_rc = ::fstat(fd, &st);
    ::close(fd);
    // An empty listing file is deleted and gives no names and "".
    if (stat_rc != 0 || st.st_size == 0) {
        delete_listing_file();
        s.listing_count = 0;
        return "";
    }

    // The size is taken again on this descriptor, so the bytes read are compared with the file as
    // it was opened for reading.
    fd = ::open(kListingFileName, O_RDONLY);
    if (fd < 0) plat::raise_error(open_error(errno));
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        plat::raise_error(read_error(e));
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is tried again and is not an error.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int e = errno;
            ::close(fd);
            plat::raise_error(read_error(e));
        }
        if (got == 0) break;
        data.append(buf, size_t(got));
    }
    ::close(fd);
    // A listing that came out shorter than the file it was read from would
    // hide names: it is an error, never a short list.
    if (data.size() < uint64_t(st.st_size)) plat::raise_error(plat::err::InputPastEnd);

    // Lines end at CR LF, or at a lone CR or LF.
    size_t pos = 0;
    // The cursor is incremented before use, so names fill slots 1 to 999 and slot 0 stays empty;
    // lines past the 999th are dropped.
    while (pos < data.size() && s.listing_cursor < kListingMaxNames) {
        const size_t end = data.find_first_of("\r\n", pos);
        std::string& slot = s.listing_names[size_t(++s.listing_cursor)];
        if (end == std::string::npos) {
            slot.assign(data, pos, std::string::npos);
            pos = data.size();
        } else {
            slot.assign(data, pos, end - pos);
            pos = end + 1;
            // CR LF counts as one break: "a\r\nb" gives "a" and "b", "a\n\nb" gives "a", "" and
            // "b", and a final line break adds no empty slot.
            if (data[end] == '\r' && pos < data.size() && data[pos] == '\n') ++pos;
        }
    }
    s.listing_count = s.listing_cursor;
    delete_listing_file();
    // The file is in descending order, so the last slot holds the first name in ascending order.
    return s.listing_names[size_t(s.listing_cursor)];
}

// Lets a caller that already read the folder list it without reading it again.
std::string list_folder_names(const ListingPattern& pattern, const std::vector<std::string>& folder_names) {
    write_listing_file(pattern, folder_names);
    return take_listing_file();
}

std::string list_directory(const std::string& pattern) {
    if (pattern.empty()) {
        ShellState& s = g_shell;
        // The cursor stops at 0, whose slot was cleared, so once the names are used up every
        // further call returns "".
        if (s.listing_cursor > 0) --s.listing_cursor;
        return s.listing_names[size_t(s.listing_cursor)];
    }
    write_listing_file(pattern);
    return take_listing_file();
}
