/*
 * Tests the file layer that maps the program's paths and error numbers onto Linux: backslash
 * paths, case-insensitive lookup, numbered errors, atomic writes and copies through a private
 * temporary file, removal of leftover temporaries, renames and wildcard matching. Each FilesTest
 * gets its own folder from mkdtemp, and TearDown removes it with everything in it, so tests do not
 * see each other's files. The helpers put, get and names use the folder directly, so their checks
 * do not go through the code under test. A swapped-in write call and a lowered file size limit let
 * the tests watch and break a write in progress.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/killed_run.h"
#include "platform/files.h"

using namespace plat;

namespace {

// A fresh folder per test, removed with everything in it afterwards.
class FilesTest : public testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp rewrites the Xs in place, so the template must be a writable array rather than a
        // string literal.
        char t[] = "/tmp/qv_files_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override { remove_tree(dir); }

    static void remove_tree(const std::string& p) {
        // Depth first: a folder's entries go before the folder, since rmdir removes only empty
        // folders; anything opendir cannot open is removed with unlink.
        if (DIR* d = opendir(p.c_str())) {
            while (const dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") remove_tree(p + "/" + n);
            }
            closedir(d);
            rmdir(p.c_str());
        } else {
            unlink(p.c_str());
        }
    }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    void put(const std::string& name, const std::string& data) const {
        // Binary mode keeps CR and zero bytes as they are; the temporary stream is closed, and so
        // flushed, at the end of the statement.
        std::ofstream(at(name), std::ios::binary) << data;
    }
    // A missing file yields an empty string, since the stream copies no bytes.
    std::string get(const std::string& name) const {
        std::ifstream f(at(name), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Lists the test folder, or a subfolder of it, without . and ..; a folder that cannot be
    // opened gives an empty set.
    std::set<std::string> names(const std::string& sub = "") const {
        std::set<std::string> out;
        if (DIR* d = opendir(sub.empty() ? dir.c_str() : at(sub).c_str())) {
            while (const dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
            closedir(d);
        }
        return out;
    }
};

// 24 bytes with CR LF and lone CR line ends, zero bytes and bytes above 0x7F; the explicit length
// keeps everything after the first zero byte.
const std::string kBinary("rec 1\r\nnote\r\r\n\0\0\xFF\x80 end\r\n", 24);

}  // namespace

TEST(NativePath, ProgramPathsBecomeRelativeLinuxPaths) {
    struct Case { const char* in; const char* want; } cases[] = {
        {".\\DATFILES\\x.dat", "DATFILES/x.dat"},
        {".\\Resources\\sound1.wav", "Resources/sound1.wav"},
        {"Logfile.txt", "Logfile.txt"},
        {"DATFILES\\a b;c.dat", "DATFILES/a b;c.dat"},
        {"/home/u/maps/x.dat", "/home/u/maps/x.dat"},
        {"..\\up.dat", "../up.dat"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(native_path(c.in), c.want) << c.in;
}

TEST(ErrorCodes, ErrnoMapping) {
    // ENOENT depends on whether the folder above is missing: a missing file gives FileNotFound,
    // and a missing parent gives PathNotFound.
    struct Case { int e; bool parent_missing; int want; } cases[] = {
        {ENOENT, false, err::FileNotFound},     {ENOENT, true, err::PathNotFound},
        {ENOTDIR, false, err::PathNotFound},    {EACCES, false, err::PermissionDenied},
        {EPERM, false, err::PermissionDenied},  {EROFS, false, err::PermissionDenied},
        {EBUSY, false, err::PermissionDenied},  {ENAMETOOLONG, false, err::BadFileName},
        {ENOSPC, false, err::DiskFull},         {EDQUOT, false, err::DiskFull},
        {EISDIR, false, err::PathFileAccess},   {EIO, false, err::PathFileAccess},
    };
    for (const Case& c : cases) EXPECT_EQ(error_code_from_errno(c.e, c.parent_missing), c.want) << c.e;
}

TEST_F(FilesTest, ExistsOnlyForRegularFilesWhateverTheCase) {
    put("Logfile.txt", "x");
    mkdir(at("DATFILES").c_str(), 0755);
    put("DATFILES/Map.DAT", "x");
    mkdir(at("folder.dat").c_str(), 0755);

    // Each part of the path is matched without regard to case, so datfiles/map.dat finds
    // DATFILES/Map.DAT; when nothing matches, resolve_case returns its input unchanged.
    struct Case { const char* name; bool exists; const char* real; } cases[] = {
        {"Logfile.txt", true, "Logfile.txt"},
        {"LOGFILE.TXT", true, "Logfile.txt"},
        {"logfile.txt", true, "Logfile.txt"},
        {"datfiles/map.dat", true, "DATFILES/Map.DAT"},
        {"folder.dat", false, "folder.dat"},   // a folder is no file
        {"Logfile.tx", false, "Logfile.tx"},
        {"nofolder/Logfile.txt", false, "nofolder/Logfile.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_exists(at(c.name)), c.exists) << c.name;
        EXPECT_EQ(resolve_case(at(c.name)), at(c.real)) << c.name;
    }
}

TEST_F(FilesTest, ExactSpellingWinsOverOtherCases) {
    put("updates.txt", "lower");
    put("Updates.txt", "upper");
    EXPECT_EQ(resolve_case(at("Updates.txt")), at("Updates.txt"));
    EXPECT_EQ(resolve_case(at("updates.txt")), at("updates.txt"));
    // Neither spelling is exact, so the first in byte order wins: U (0x55) sorts before u (0x75).
    EXPECT_EQ(resolve_case(at("UPDATES.TXT")), at("Updates.txt"));  // first in byte order
}

TEST_F(FilesTest, ReadFileReturnsBytesOrRaisesTheNumberedError) {
    put("Options.bin", kBinary);
    EXPECT_EQ(read_file(at("OPTIONS.BIN")), kBinary);
    mkdir(at("sub").c_str(), 0755);

    // Every RuntimeError that read_file raises here carries this location; it is set back to 0 at
    // the end.
    set_error_location(1234);
    struct Case { const char* name; int code; } cases[] = {
        {"missing.bin", err::FileNotFound},
        {"nofolder/missing.bin", err::PathNotFound},
        {"sub", err::PathFileAccess},
    };
    // A folder cannot be read as a file: EISDIR maps to PathFileAccess.
    for (const Case& c : cases) {
        try {
            read_file(at(c.name));
            ADD_FAILURE() << c.name << " was read";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code, c.code) << c.name;
            EXPECT_EQ(e.location, 1234);
        }
    }
    set_error_location(0);
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesExactly) {
    // Starts at -1 so the check below sees write_file_atomic set it to 0 on success.
    int e = -1;
    ASSERT_TRUE(write_file_atomic(at("Myconfig.bin"), kBinary, &e));
    EXPECT_EQ(e, 0);
    EXPECT_EQ(get("Myconfig.bin"), kBinary);

    // A mode other than a new file's, to show that the replacement keeps it.
    chmod(at("Myconfig.bin").c_str(), 0600);
    ASSERT_TRUE(write_file_atomic(at("Myconfig.bin"), "short"));
    EXPECT_EQ(get("Myconfig.bin"), "short");
    struct stat st;
    ASSERT_EQ(stat(at("Myconfig.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the old file's mode is kept

    // Another spelling replaces the existing file instead of adding a twin.
    ASSERT_TRUE(write_file_atomic(at("MYCONFIG.BIN"), ""));
    EXPECT_EQ(get("Myconfig.bin"), "");
    EXPECT_EQ(names(), (std::set<std::string>{"Myconfig.bin"}));  // no temporary left
}

TEST_F(FilesTest, FailedAtomicWriteLeavesOldStateAndNoTemporary) {
    put("keep.txt", "old");
    mkdir(at("adir").c_str(), 0755);
    // One byte over the limit for a single name component, giving ENAMETOOLONG.
    const std::string too_long(NAME_MAX + 1, 'n');
    struct Case { std::string target; int err; } cases[] = {
        {at("nofolder/x.txt"), ENOENT},
        {at("adir"), EISDIR},
        {at(too_long), ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        int e = 0;
        EXPECT_FALSE(write_file_atomic(c.target, "new", &e)) << c.target;
        EXPECT_EQ(e, c.err) << c.target;
    }
    // No failure leaves a temporary behind, either in the folder or in adir.
    EXPECT_EQ(names(), (std::set<std::string>{"adir", "keep.txt"}));
    EXPECT_TRUE(names("adir").empty());

    // A write that fails half way (file size limit; works as root too).
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 4096;
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process; with the signal
    // ignored, the write fails with EFBIG instead.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int e = 0;
    // 10000 bytes against a 4096-byte limit, so the write stops part way.
    const bool ok = write_file_atomic(at("keep.txt"), std::string(10000, 'x'), &e);
    // The limit and the handler are restored before any check, so the rest of the run writes
    // normally.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(e, EFBIG);
    // The old content and the folder's names are unchanged, so the partial temporary is gone.
    EXPECT_EQ(get("keep.txt"), "old");
    EXPECT_EQ(names(), (std::set<std::string>{"adir", "keep.txt"}));
}

TEST_F(FilesTest, CopyAndRemove) {
    put("Source.DAT", kBinary);
    int e = 0;
    // source.dat finds Source.DAT, so the copy resolves the source's case.
    ASSERT_TRUE(copy_file_atomic(at("source.dat"), at("copy.dat"), 1 << 20, &e));
    EXPECT_EQ(get("copy.dat"), kBinary);
    // A failed copy reports ENOENT and leaves the existing copy.dat as it was.
    EXPECT_FALSE(copy_file_atomic(at("absent.dat"), at("copy.dat"), 1 << 20, &e));
    EXPECT_EQ(e, ENOENT);
    EXPECT_EQ(get("copy.dat"), kBinary);

    // Removal also resolves case; once the file is gone, a second call returns false.
    EXPECT_TRUE(remove_file(at("COPY.DAT")));
    EXPECT_FALSE(remove_file(at("copy.dat")));
    EXPECT_EQ(names(), (std::set<std::string>{"Source.DAT"}));
}

namespace {

// The modes the files written to had while they were written.
std::vector<unsigned> g_modes_while_written;
// Records the permission bits of the open file at each write, then writes as usual; the test swaps
// it in with set_write_call.
ssize_t recording_write(int fd, const void* data, size_t size) {
    struct stat st;
    if (fstat(fd, &st) == 0) g_modes_while_written.push_back(st.st_mode & 0777);
    return write(fd, data, size);
}

}  // namespace

// Nobody else can read a temporary file while it is written; the file then
// takes the old file's mode, or a new file's (0644 less the umask).
TEST_F(FilesTest, TemporaryFileIsPrivateUntilItHasItsFinalMode) {
    // With umask 022, a new file ends at 0644, which the check can tell apart from the 0600 the
    // temporary has while written.
    const mode_t old_mask = umask(022);
    set_write_call(recording_write);
    g_modes_while_written.clear();
    const bool created = write_file_atomic(at("new.bin"), "data");
    put("old.bin", "x");
    chmod(at("old.bin").c_str(), 0640);
    const bool replaced = copy_file_atomic(at("new.bin"), at("old.bin"), 1 << 20);
    set_write_call(nullptr);
    umask(old_mask);
    ASSERT_TRUE(created && replaced);
    // One entry per operation: each made a single write call here, with its file at 0600.
    EXPECT_EQ(g_modes_while_written, (std::vector<unsigned>{0600, 0600}));
    struct stat st;
    ASSERT_EQ(stat(at("new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(at("old.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The temporary files of writes and downloads go once their process is gone
// (or is this one, started afresh in its place); those of a running process,
// a file that has other names, and every other name, stay.
TEST_F(FilesTest, StaleTemporaryFilesAreRemoved) {
    // gone is the id that ended_process returns, and self is this process's id; names of the exact
    // forms .qv-<id>-<n>.tmp and .qv-fetch-<id>-<n>.part with either id are stale.
    const std::string gone = std::to_string(ended_process()), self = std::to_string(getpid());
    const std::set<std::string> stale = {".qv-" + gone + "-3.tmp", ".qv-fetch-" + gone + "-12.part",
                                         ".qv-" + self + "-1.tmp"};
    // Kept: id 1, names without a number or with a non-numeric one, an extra ending, no leading
    // dot, fetch names ending in .tmp, and park names.
    const std::set<std::string> kept = {".qv-1-3.tmp", ".qv-fetch-1-1.part",  // init runs
                                        ".qv-" + gone + ".tmp", ".qv-" + gone + "-x.tmp",
                                        ".qv-" + gone + "-3.tmp.bak", "qv-" + gone + "-3.tmp",
                                        ".qv-fetch-" + gone + "-1.tmp", ".qv-park-" + gone + "-1-a.txt"};
    for (const std::string& n : stale) put(n, "x");
    for (const std::string& n : kept) put(n, "x");
    mkdir(at(".qv-" + gone + "-9.tmp").c_str(), 0755);  // not a file: left alone
    // A second name for the kept .qv-1-3.tmp, so this stale-looking name has a link count of 2 and
    // stays.
    ASSERT_EQ(link(at(".qv-1-3.tmp").c_str(), at(".qv-" + gone + "-8.tmp").c_str()), 0);  // nor a file with other names
    // Only the three stale names are removed, and the returned count says so.
    EXPECT_EQ(remove_stale_temp_files(dir), 3);
    std::set<std::string> want = kept;
    want.insert(".qv-" + gone + "-9.tmp");
    want.insert(".qv-" + gone + "-8.tmp");
    EXPECT_EQ(names(), want);
}

TEST_F(FilesTest, RenameNoReplaceAndFolderReading) {
    put("a", "a");
    put("b", "b");
    // b exists, so the rename fails with EEXIST and b keeps its content.
    EXPECT_FALSE(rename_no_replace(at("a"), at("b")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(get("b"), "b");
    EXPECT_TRUE(rename_no_replace(at("a"), at("c")));
    EXPECT_EQ(names(), (std::set<std::string>{"b", "c"}));

    mkdir(at("sub").c_str(), 0755);
    ASSERT_EQ(symlink("b", at("to_file").c_str()), 0);
    ASSERT_EQ(symlink("sub", at("to_folder").c_str()), 0);
    ASSERT_EQ(symlink("nothing", at("dangling").c_str()), 0);
    std::vector<std::string> got;
    // Symbolic links are followed: to_file counts as a regular file, while the link to a folder
    // and the dangling link are left out.
    ASSERT_TRUE(regular_file_names(dir, got));
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), (std::set<std::string>{"b", "c", "to_file"}));
    // A missing folder returns false and leaves errno at ENOENT.
    EXPECT_FALSE(regular_file_names(at("missing"), got));
    EXPECT_EQ(errno, ENOENT);
}

// A file put back beside a taken name gets "-recovered" before its ending,
// then a number; a name at the length limit is cut short before its ending.
TEST_F(FilesTest, RenameBesideATakenName) {
    // With Linux's NAME_MAX of 255, lng + .dat is exactly 255 bytes, and 241 bytes plus the 14 of
    // -recovered.dat also make 255, so both long taken names are at the limit.
    const std::string lng(NAME_MAX - 4, 'L');
    for (const std::string& taken : {std::string("Car.dat"), std::string("Car-recovered.dat"), lng + ".dat",
                                     lng.substr(0, 241) + "-recovered.dat"})
        put(taken, "taken");
    put("1", "1");
    put("2", "2");
    put("3", "3");
    // Car.dat and Car-recovered.dat are taken, so the number 2 is added; New.dat is free and keeps
    // its name.
    EXPECT_EQ(rename_beside(at("1"), dir + "/", "Car.dat"), "Car-recovered-2.dat");
    EXPECT_EQ(rename_beside(at("2"), dir + "/", "New.dat"), "New.dat");
    // 239 L's plus the 16 bytes of -recovered-2.dat make 255: the stem is cut so the whole name
    // stays at the limit.
    EXPECT_EQ(rename_beside(at("3"), dir + "/", lng + ".dat"), lng.substr(0, 239) + "-recovered-2.dat");
    EXPECT_EQ(get("Car-recovered-2.dat") + get("New.dat") + get(lng.substr(0, 239) + "-recovered-2.dat"), "123");
    // Four taken names plus three renamed files.
    EXPECT_EQ(names().size(), 7u);
}

// One matcher for the selector's listing and the chooser's filter, like the
// command interpreter's: * and ?, without regard to case.
TEST(Wildcard, MatchesLikeTheCommandInterpreterWithoutRegardToCase) {
    // * may match nothing, so .dat matches *.dat; the whole name must match, so a.dat.bak does
    // not; ? takes exactly one character.
    struct Case { const char* pattern; const char* name; bool want; } cases[] = {
        {"*.dat", "a.dat", true},    {"*.dat", "A.DAT", true},    {"*.dat", ".dat", true},
        {"*.dat", "a.data", false},  {"*.dat", "a.dat.bak", false}, {"*.dat", "adat", false},
        {"*.dat", "a.dat.txt", false}, {"*.dat", "a.da", false},  {"?.dat", "ab.dat", false},
        {"f?.dat", "f1.dat", true},  {"f?.dat", "f12.dat", false}, {"*", "anything", true},
        {"*", "", true},             {"a*b*c", "aXXbYYc", true},  {"a*b*c", "aXbYbc", true},
        {"a*b*c", "aXXbYY", false},
    };
    // aXbYbc must match a*b*c although b appears twice before the final c.
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
}
