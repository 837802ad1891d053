#include <gtest/gtest.h>
#include <signal.h>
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

using namespace plat;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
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
        for (int i = 0; i < 500; ++i) {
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
    for (int i = 0; i < 500 && !reaped; ++i) {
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
