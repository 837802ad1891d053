/*
 * Tests the directory listing against real files in a temporary working folder. A first call to
 * list_directory with a pattern starts a listing, and each later call with an empty pattern hands
 * out the next name. take_listing_file reads a listing file that a test has written by hand, and
 * write_listing_file writes the matches to that file. Failures are checked as plat::RuntimeError
 * codes, with write failures injected through plat::set_write_call. After every call, no listing
 * file may remain on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "platform/files.h"
#include "shell/data_file_selector.h"
#include "shell/directory_listing.h"
#include "shell/shell_state.h"
#include "ui/error_locations.h"

namespace fs = std::filesystem;

namespace {

// A backslash pattern; the cases show it matches files in DATFILES whose ending is .dat in any
// case.
const std::string kDat = ".\\DATFILES\\*.dat";
// Not a real pattern: a step with this pattern calls take_listing_file instead, and as a first
// step it makes the listing file exist even when its content is empty.
const std::string kReadOnly = "<listing file>";  // step marker: read a hand-written listing

// Every test runs in a fresh temporary working folder.
class DirectoryListing : public ::testing::Test {
protected:
    // folder_ is optional so that each test can get a new folder here and drop it in TearDown;
    // dir_ keeps its path for the permission test.
    void SetUp() override {
        folder_.emplace();
        dir_ = folder_->path();
        prog_clear_variables();
    }
    void TearDown() override { folder_.reset(); }
    static void touch(const std::string& path) {
        // A bare file name has an empty parent path, so the current folder is created in its
        // place.
        fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    // Binary mode keeps the given CRLF, lone CR and lone LF bytes as they are.
    static void write_raw(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::optional<TempFolder> folder_;
    fs::path dir_;
};

// pattern is passed to the call (empty continues the listing); want is the name the call must
// return.
struct Step { std::string pattern, want; };

// count_before is stored in g_shell.listing_count before the first step; want_count is checked
// after the last step.
struct Case {
    std::string what;
    std::vector<std::string> files;
    std::string listing_before;  // content of a listing file present before the first step
    int count_before = 0;
    std::vector<Step> steps;
    int want_count = 0;
};

// First call with the pattern, then empty calls through the names and twice past the end.
std::vector<Step> hand_out(const std::string& pattern, const std::vector<std::string>& names) {
    // For example, hand_out(kDat, {"a.dat", "b.dat"}) gives {kDat, "a.dat"}, {"", "b.dat"}, {"",
    // ""}, {"", ""}; with no names, the pattern call itself must return "".
    std::vector<Step> steps;
    for (size_t i = 0; i < names.size(); ++i) steps.push_back({i == 0 ? pattern : "", names[i]});
    if (names.empty()) steps.push_back({pattern, ""});
    steps.push_back({"", ""});
    steps.push_back({"", ""});
    return steps;
}

// Zero padding makes text order match number order, for example 7 gives "f0007.dat".
std::string numbered(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "f%04d.dat", i);
    return buf;
}

}  // namespace

TEST_F(DirectoryListing, EdgeCases) {
    std::vector<std::string> many_files, names_999, names_1005;
    for (int i = 0; i < 1005; ++i) many_files.push_back("DATFILES/" + numbered(i));
    for (int i = 0; i < 999; ++i) names_999.push_back(numbered(i));
    // Of the 1,005 files, the 6 that sort first are dropped, which leaves the 999 that sort last.
    for (int i = 6; i < 1005; ++i) names_1005.push_back(numbered(i));

    // In the hand-written listing, the lines are handed out last line first, and CRLF, LF and CR
    // each end a line. So "last", "A.dat", "B.dat", the empty line and "C.dat" come out in that
    // order, and listing_count is 5.
    std::vector<Case> cases = {
        {"no match", {"DATFILES/a.txt", "DATFILES/b.dat.bak", "DATFILES/c.data"}, "", 0,
         hand_out(kDat, {}), 0},
        {"folder missing", {}, "", 0, hand_out(".\\NOFOLDER\\*.dat", {}), 0},
        {"A, B, C ascending, ending of any case",
         {"DATFILES/C.dat", "DATFILES/a.dat", "DATFILES/B.DAT", "DATFILES/notes.txt"}, "", 0,
         hand_out(kDat, {"a.dat", "B.DAT", "C.dat"}), 3},
        {"one match", {"DATFILES/only.dat"}, "", 0, hand_out(kDat, {"only.dat"}), 1},
        {"blanks kept in names", {"DATFILES/ b .dat"}, "", 0, hand_out(kDat, {" b .dat"}), 1},
        {"stale listing file replaced", {"DATFILES/new.dat"}, "zzz.dat\r\nyyy.dat\r\n", 0,
         hand_out(kDat, {"new.dat"}), 1},
        {"empty text before any listing", {}, "", 7, {{"", ""}, {"", ""}}, 7},
        {"second, shorter listing",
         {"DATFILES/a.dat", "DATFILES/b.dat", "DATFILES/c.dat", "DATFILES/d.dat", "OTHER/p.dat"},
         "", 0,
         {{kDat, "a.dat"}, {"", "b.dat"}, {"", "c.dat"}, {".\\OTHER\\*.dat", "p.dat"},
          {"", ""}, {"", ""}},
         1},
        {"new pattern mid-way",
         {"DATFILES/a.dat", "DATFILES/b.dat", "DATFILES/c.dat", "DATFILES/x.txt", "DATFILES/y.txt"},
         "", 0,
         {{kDat, "a.dat"}, {"", "b.dat"}, {".\\DATFILES\\*.txt", "x.txt"}, {"", "y.txt"},
          {"", ""}},
         2},
        {"empty line handed out in its place", {}, "C.dat\r\n\r\nB.dat\nA.dat\rlast", 0,
         {{kReadOnly, "last"}, {"", "A.dat"}, {"", "B.dat"}, {"", ""}, {"", "C.dat"}, {"", ""}},
         5},
        {"empty listing file", {}, "", 0, {{kReadOnly, ""}, {"", ""}}, 0},
        {"999 matches", std::vector<std::string>(many_files.begin(), many_files.begin() + 999), "",
         0, hand_out(kDat, names_999), 999},
        {"1,005 matches keep the 999 that sort last", many_files, "", 0,
         hand_out(kDat, names_1005), 999},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prog_clear_variables();
        // Both spellings of the data folder are removed, so no case variant is left over from an
        // earlier case.
        fs::remove_all("DATFILES");
        fs::remove_all("datfiles");
        fs::remove_all("OTHER");
        for (const std::string& f : c.files) touch(f);
        if (!c.listing_before.empty() || (!c.steps.empty() && c.steps[0].pattern == kReadOnly))
            write_raw(kListingFileName, c.listing_before);
        g_shell.listing_count = int16_t(c.count_before);

        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& st = c.steps[i];
            const std::string got = st.pattern == kReadOnly ? take_listing_file() : list_directory(st.pattern);
            ASSERT_EQ(got, st.want) << "call " << i << " with \"" << st.pattern << "\"";
            // The names are held in memory while they are handed out, so the file must be gone
            // even midway through a listing.
            ASSERT_FALSE(fs::exists(kListingFileName)) << "call " << i;
        }
        EXPECT_EQ(g_shell.listing_count, c.want_count);
    }
}

TEST_F(DirectoryListing, ListingFileIsWrittenInDescendingOrder) {
    for (const char* f : {"DATFILES/b.dat", "DATFILES/C.dat", "DATFILES/a.DAT", "DATFILES/sub.dat/x"})
        touch(f);
    write_listing_file(kDat);
    std::ifstream in(kListingFileName, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The order is descending without regard to case. Since names are handed out from the end,
    // callers receive them ascending.
    EXPECT_EQ(bytes, "C.dat\r\nb.dat\r\na.DAT\r\n");  // a folder named like a data file is left out
}

TEST_F(DirectoryListing, ListingFileThatCannotBeOpenedRaises53) {
    fs::create_directory(kListingFileName);  // a folder in the listing file's place
    try {
        list_directory(kDat);
        FAIL() << "no error raised";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.code, plat::err::FileNotFound);
    }
}

TEST_F(DirectoryListing, UnwritableWorkingFolderRaises70) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    // Without write permission on the working folder, the listing file cannot be created.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        list_directory(kDat);
        FAIL() << "no error raised";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.code, plat::err::PermissionDenied);
    }
}

namespace {

// The static toggle makes one call write half the bytes and the next call fail with ENOSPC, so a
// writer that continues after a short write meets the full disk.
ssize_t half_then_disk_full(int fd, const void* data, size_t size) {
    static bool second = false;
    second = !second;
    if (second) return write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}
ssize_t writes_nothing(int, const void*, size_t) { return 0; }
ssize_t over_quota(int, const void*, size_t) {
    errno = EDQUOT;
    return -1;
}
ssize_t read_only(int, const void*, size_t) {
    errno = EROFS;
    return -1;
}
ssize_t device_fails(int, const void*, size_t) {
    errno = EIO;
    return -1;
}

}  // namespace

// A listing file that cannot be written whole is an error at the listing's
// step, never a short list: nothing of it is left to be read, and the
// selector's list stays as it was.
TEST_F(DirectoryListing, FailingWriterIsAnErrorNeverAShortList) {
    for (int i = 0; i < 101; ++i) touch("DATFILES/" + numbered(i));
    // ENOSPC, a zero-byte write and EDQUOT all map to DiskFull, EROFS maps to PermissionDenied,
    // and EIO maps to PathFileAccess.
    struct Case { const char* what; plat::WriteCall call; int code; } cases[] = {
        {"disk full half way", half_then_disk_full, plat::err::DiskFull},
        {"no byte written", writes_nothing, plat::err::DiskFull},
        {"over quota", over_quota, plat::err::DiskFull},
        {"read-only file system", read_only, plat::err::PermissionDenied},
        {"device error", device_fails, plat::err::PathFileAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prog_clear_variables();
        plat::set_write_call(c.call);
        int code = 0, location = 0;
        try {
            list_data_files();
        } catch (const plat::RuntimeError& e) {
            code = e.code;
            location = e.location;
        }
        // The hook is cleared before the checks so that the next case and the final listing use
        // the real write call.
        plat::set_write_call(nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(location, kLocDataFileListing);
        EXPECT_FALSE(fs::exists(kListingFileName));
        // A failed listing leaves the selector's count and the listing count at their cleared
        // values.
        EXPECT_EQ(g_shell.data_file_count, 0);
        EXPECT_EQ(g_shell.listing_count, 0);
    }
    list_data_files();  // the same folder lists whole once the disk takes it
    EXPECT_EQ(g_shell.data_file_count, 101);
    // The stored names lack the .dat ending. Index 100 is the last of the 101 files in ascending
    // order.
    EXPECT_EQ(g_shell.data_file_names[100], "f0100");
}
