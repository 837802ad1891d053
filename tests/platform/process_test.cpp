#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/sound.h"

using namespace plat;

namespace {

// Started as the new program of a restart (QV_FD_LIST names a file): write the
// descriptors this process was started with, one a line, and end before any
// test runs.
const bool g_listed_descriptors = [] {
    const char* out = std::getenv("QV_FD_LIST");
    if (!out) return false;
    std::string list;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(d)) list += std::string(e->d_name) + "\n";
        closedir(d);
    }
    // Complete when it appears: written beside it, then renamed.
    const std::string part = std::string(out) + ".part";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0 && write(fd, list.data(), list.size()) == ssize_t(list.size()) && close(fd) == 0 &&
        rename(part.c_str(), out) == 0)
        _exit(0);
    _exit(1);
}();

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The descriptors a started copy of this program wrote to `list`.
std::vector<int> listed_descriptors(const std::string& list) {
    std::istringstream listed(slurp(list));
    std::vector<int> fds;
    for (std::string line; std::getline(listed, line);) fds.push_back(std::stoi(line));
    return fds;
}

// A folder holding a stand-in "xdg-open" that records its process id and
// arguments (NUL-separated) in `record`, with PATH pointing at that folder only.
class FakeOpener : public testing::Test {
protected:
    std::string dir, record, old_path;
    void SetUp() override {
        char t[] = "/tmp/qv_proc_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        record = dir + "/record";
        const std::string script = dir + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{ printf '%s\\n' \"$$\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > "
                              << record << "\n: > " << record << ".done\n";
        chmod(script.c_str(), 0755);
        old_path = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", old_path.c_str(), 1);
        for (const std::string& p : {record, record + ".done", dir + "/xdg-open"}) unlink(p.c_str());
        for (const std::string& p : docs) unlink(p.c_str());
        rmdir(dir.c_str());
    }
    std::vector<std::string> docs;
    std::string make_doc(const std::string& name) {
        docs.push_back(dir + "/" + name);
        std::ofstream(docs.back()) << "doc";
        return docs.back();
    }
    bool wait_for_record() const {
        for (int i = 0; i < 3000; ++i) {
            if (access((record + ".done").c_str(), F_OK) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

}  // namespace

TEST_F(FakeOpener, DocumentNameArrivesAsOneUntouchedArgumentAndChildIsReaped) {
    const std::string doc = make_doc("my \"map\" 'v2'; rm -rf x $(id) `id`.pdf");
    open_document(doc);
    ASSERT_TRUE(wait_for_record());
    const std::string rec = slurp(record);
    const size_t nl = rec.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(rec.substr(nl + 1), doc + std::string(1, '\0'));  // exactly one argument

    const pid_t child = pid_t(std::stol(rec.substr(0, nl)));
    bool reaped = false;
    for (int i = 0; i < 3000 && !reaped; ++i) {
        reap_children();
        reaped = kill(child, 0) != 0 && errno == ESRCH;  // a zombie would still answer
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reaped);
}

TEST_F(FakeOpener, CaseAndLeadingDashAreHandled) {
    make_doc("-Manual.pdf");
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    open_document("-MANUAL.PDF");
    ASSERT_EQ(chdir(here), 0);
    free(here);
    ASSERT_TRUE(wait_for_record());
    const std::string rec = slurp(record);
    EXPECT_EQ(rec.substr(rec.find('\n') + 1), std::string("./-Manual.pdf") + '\0');
    for (int i = 0; i < 100; ++i) reap_children();
}

TEST_F(FakeOpener, MissingDocumentOrMissingOpenerStartsNothing) {
    open_document(dir + "/absent.pdf");
    make_doc("Manual.pdf");
    mkdir((dir + "/afolder").c_str(), 0755);
    open_document(dir + "/afolder");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(access(record.c_str(), F_OK), 0);
    rmdir((dir + "/afolder").c_str());

    setenv("PATH", "/nonexistent", 1);
    open_document(docs.back());  // no opener installed: nothing happens, nothing hangs
    reap_children();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(record.c_str(), F_OK), 0);
}

// The opener is this test program under the name xdg-open, listing the
// descriptors it was started with.
TEST_F(FakeOpener, TheOpenerInheritsOnlyTheStandardDescriptors) {
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string opener = dir + "/xdg-open";
    unlink(opener.c_str());
    ASSERT_EQ(symlink(self, opener.c_str()), 0);
    // Descriptors held without close-on-exec: a file, a pipe, one far up.
    int p[2];
    const int file = open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(dup2(p[0], 200), 200);
    setenv("QV_FD_LIST", record.c_str(), 1);
    open_document(make_doc("Manual.pdf"));
    unsetenv("QV_FD_LIST");
    for (int fd : {file, p[0], p[1], 200}) close(fd);

    bool listed = false;
    for (int i = 0; i < 3000 && !listed; ++i) {
        reap_children();
        listed = access(record.c_str(), F_OK) == 0;
        if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(listed);
    for (int fd : listed_descriptors(record)) EXPECT_LE(fd, 2) << "descriptor " << fd << " reached the opener";
    for (int i = 0; i < 100; ++i) reap_children();
}

TEST(ExecProgram, ReplacesTheProcessOrReturnsOnFailure) {
    exec_program("/nonexistent/Quorvane");  // returns: nothing to run

    char t[] = "/tmp/qv_exec_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    const std::string dir = t, prog = dir + "/new prog", out = dir + "/out";
    std::ofstream(prog) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" << out << "'\n";
    chmod(prog.c_str(), 0755);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        exec_program(prog);
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(slurp(out), prog + "|0");
    unlink(out.c_str());
    unlink(prog.c_str());
    rmdir(t);
}

TEST(ExecProgram, TheNewProgramInheritsOnlyTheStandardDescriptors) {
    char t[] = "/tmp/qv_exec_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    const std::string out = std::string(t) + "/fds";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Descriptors such as a program holds without close-on-exec: a file, a
        // pipe, a socket, one far up, one whose flag was cleared.
        int p[2], sv[2];
        if (open("/dev/null", O_RDONLY) < 0 || pipe(p) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 ||
            dup2(p[0], 200) != 200)
            _exit(98);
        const int cleared = open("/dev/null", O_RDONLY | O_CLOEXEC);
        fcntl(cleared, F_SETFD, 0);
        setenv("QV_FD_LIST", out.c_str(), 1);
        exec_program(self);
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::vector<int> fds = listed_descriptors(out);
    ASSERT_FALSE(fds.empty());
    for (int fd : fds) EXPECT_LE(fd, 2) << "descriptor " << fd << " reached the new program";
    unlink(out.c_str());
    rmdir(t);
}

TEST(ExecProgram, ClosesTheAudioDeviceFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        const int h = sound_open(QV_APP_DIR "/Resources/sound1.wav");
        if (h == 0 || !sound_device_open()) std::_Exit(10);
        sound_play(h);
        exec_program("/nonexistent/Quorvane");  // fails, so the state can be seen
        if (sound_device_open()) std::_Exit(11);
        if (sound_is_playing(h)) std::_Exit(12);  // the handle is gone
        if (sound_open(QV_APP_DIR "/Resources/sound1.wav") == 0 || !sound_device_open()) std::_Exit(13);
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// A program run for its answer: its output, its exit status, only descriptors
// 0 to 2 (this test program listing them), and the end of one that runs over
// its limit (a short one here).
TEST(RunForAnswer, OutputStatusDescriptorsAndLimit) {
    ProgramAnswer a = run_for_answer("/bin/sh", {"-c", "printf 'one\\ntwo'; exit 4"}, 30, 100);
    EXPECT_TRUE(a.started && a.ended);
    EXPECT_EQ(a.exit_status, 4);
    EXPECT_EQ(a.output, "one\ntwo");
    EXPECT_FALSE(a.output_cut);

    // No display reaches it.
    const char* display = getenv("DISPLAY");
    const std::string saved_display = display ? display : "";
    setenv("DISPLAY", ":99", 1);
    setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    setenv("QV_ANSWER_KEPT", "yes", 1);
    a = run_for_answer("/bin/sh", {"-c", "printf '%s|%s|%s' \"$DISPLAY\" \"$WAYLAND_DISPLAY\" \"$QV_ANSWER_KEPT\""},
                       30, 100);
    EXPECT_EQ(a.output, "||yes");
    if (display)
        setenv("DISPLAY", saved_display.c_str(), 1);
    else
        unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QV_ANSWER_KEPT");

    a = run_for_answer("/bin/sh", {"-c", "printf 'abcdef'"}, 30, 3);
    EXPECT_EQ(a.output, "abc");
    EXPECT_TRUE(a.output_cut);
    EXPECT_EQ(a.exit_status, 0);

    // Over its time, also when what it started holds the output open.
    a = run_for_answer("/bin/sh", {"-c", "sleep 60 & printf x; exec sleep 60"}, 0.3, 100);
    EXPECT_TRUE(a.started);
    EXPECT_FALSE(a.ended);
    EXPECT_EQ(a.exit_status, -1);
    a = run_for_answer("/bin/sh", {"-c", "sleep 60 & exit 0"}, 0.3, 100);
    EXPECT_FALSE(a.ended);

    a = run_for_answer("/nonexistent/program", {}, 30, 100);
    EXPECT_FALSE(a.started);
    EXPECT_FALSE(a.ended);

    char t[] = "/tmp/qv_answer_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    const std::string list = std::string(t) + "/fds";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int p[2];
    const int file = open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(dup2(p[0], 200), 200);
    setenv("QV_FD_LIST", list.c_str(), 1);
    a = run_for_answer(self, {"--print-version"}, 30, 100);
    unsetenv("QV_FD_LIST");
    for (int fd : {file, p[0], p[1], 200}) close(fd);
    EXPECT_TRUE(a.ended);
    const std::vector<int> fds = listed_descriptors(list);
    EXPECT_GE(fds.size(), 3u);
    for (int fd : fds) EXPECT_LE(fd, 2) << "descriptor " << fd << " reached the program";
    unlink(list.c_str());
    rmdir(t);
}

// Nothing the program starts in its group outlives the answer: neither a child
// it leaves behind when it answers and ends, nor one it started before its
// time ran out. Each stand-in prints its own and its child's process ids.
TEST(RunForAnswer, TheWholeGroupEndsWithTheAnswer) {
    // The processes of group `group` that have not ended (a zombie has).
    const auto group_members = [](pid_t group) {
        std::vector<pid_t> members;
        DIR* d = opendir("/proc");
        if (!d) return members;
        while (const dirent* e = readdir(d)) {
            const pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid <= 0) continue;
            std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(f, line) || line.rfind(')') == std::string::npos) continue;
            std::istringstream rest(line.substr(line.rfind(')') + 1));
            char state = 0;
            long parent = 0, pgrp = 0;
            if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z' && state != 'X')
                members.push_back(pid);
        }
        closedir(d);
        return members;
    };
    struct Case {
        const char* what;
        const char* script;
        double limit;
        bool ends;
    } cases[] = {
        {"answers and ends", "sleep 60 </dev/null >/dev/null 2>&1 & echo $$ $!; exit 0", 30, true},
        {"runs over its time", "sleep 60 </dev/null >/dev/null 2>&1 & echo $$ $!; exec sleep 60", 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramAnswer a = run_for_answer("/bin/sh", {"-c", c.script}, c.limit, 100);
        EXPECT_EQ(a.ended, c.ends);
        std::istringstream ids(a.output);
        pid_t leader = 0, child = 0;
        ASSERT_TRUE(ids >> leader >> child) << a.output;
        // Killed, they are gone within moments; a generous bound for a busy machine.
        for (int i = 0; i < 3000 && !group_members(leader).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(group_members(leader).empty()) << "child " << child << " still runs";
        kill(child, SIGKILL);  // should it have survived, it ends with the test
    }
}
