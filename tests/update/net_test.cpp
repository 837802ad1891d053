#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "../support/update_support.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/net.h"
#include "platform/screen.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

bool curl_program_installed() { return std::system("curl --version > /dev/null 2>&1") == 0; }

struct NetFetchTest : ::testing::Test {
    TempWorkdir work;
    std::string served = work.path + "/served";
    std::string local = work.path + "/local";
    LoopbackServer* server = nullptr;

    void SetUp() override {
        fs::create_directories(served);
        fs::create_directories(local);
        fs::current_path(local);
        server = new LoopbackServer(served);
        set_update_base(server->base_url());
    }
    void TearDown() override {
        delete server;
        set_update_base("");
    }
};

}  // namespace

// The build's base link, or none at all (no link to fetch), unless the
// environment names one.
TEST(NetBaseUrl, BuildSettingOrEnvironment) {
    set_update_base("");
    const std::string built_in = plat::kUpdateBaseUrl;
    if (built_in.empty()) {
        EXPECT_EQ(plat::update_base_url(), "");
        EXPECT_EQ(plat::update_link("updates.txt"), "");
    } else {
        EXPECT_EQ(plat::update_base_url(), built_in.back() == '/' ? built_in : built_in + "/");
        EXPECT_EQ(plat::update_link("updates.txt"), plat::update_base_url() + "updates.txt");
    }
    set_update_base("http://127.0.0.1:8000/up");
    EXPECT_EQ(plat::update_link("Quorvane"), "http://127.0.0.1:8000/up/Quorvane");
    set_update_base("");
}

TEST(NetBaseUrl, PlainHttpOnlyUnderLoopbackOverride) {
    struct Case {
        const char* base;  // "" : no override
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"", "http://127.0.0.1:8000/updates.txt", false},
        {"http://127.0.0.1:8000/", "http://127.0.0.1:8000/updates.txt", true},
        {"http://localhost:8000/a/", "http://localhost:8000/a/Quorvane", true},
        {"http://[::1]:8000/", "http://[::1]:8000/x", true},
        {"http://127.0.0.1:8000/a/", "http://127.0.0.1:8000/b/x", false},   // outside the base
        {"http://127.0.0.1:8000/", "http://127.0.0.1:8001/x", false},       // other port
        {"http://127.0.0.1.example.net/", "http://127.0.0.1.example.net/x", false},
        {"http://127.0.0.1@example.net/", "http://127.0.0.1@example.net/x", false},
        {"http://example.net/", "http://example.net/x", false},
        {"https://127.0.0.1/", "https://127.0.0.1/x", false},  // https needs no allowance
    };
    for (const Case& c : cases) {
        set_update_base(c.base);
        EXPECT_EQ(plat::plain_http_allowed(c.url), c.allowed) << c.base << " " << c.url;
    }
    set_update_base("");
}

TEST_F(NetFetchTest, WholeFileOrNone) {
    write_file(served + "/a.txt", "Version 32.6\r\n");
    write_file(served + "/empty.txt", "");
    write_file(served + "/cut.bin", "only part");
    write_file(served + "/cut.bin.claim", "5000");
    write_file(local + "/kept.txt", "old");
    fs::create_directory(local + "/folder.txt");
    fs::create_directory(served + "/sub");
    write_file(served + "/sub/index.html", "page");

    struct Case {
        const char* remote;
        const char* local_name;
        bool ok;
    };
    const Case cases[] = {
        {"a.txt", "a.txt", true},
        {"empty.txt", "empty.txt", true},
        {"missing.txt", "kept.txt", false},  // 404: the error page is never saved
        {"cut.bin", "cut.bin", false},       // body shorter than announced
        {"a.txt", "folder.txt", false},      // a folder stands in the way
        {"a.txt", "no/such/folder/a.txt", false},
        {"sub", "sub.html", false},  // redirected to /sub/: a redirect never lands on plain http
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::fetch(server->base_url() + c.remote, c.local_name, 1000), c.ok) << c.remote;

    // Nothing but the finished files: no error page, no partial, no temporary.
    const std::map<std::string, std::string> expected = {
        {"a.txt", "Version 32.6\r\n"}, {"empty.txt", ""}, {"kept.txt", "old"}, {"folder.txt", "<dir>"}};
    EXPECT_EQ(listing(local), expected);
    // Written readable by the owner alone, a finished file has a new file's mode.
    EXPECT_EQ(fs::status(local + "/a.txt").permissions(), fs::perms(plat::new_file_mode()));
    const std::vector<std::string> requests = server->requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/sub"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/sub/"), 0);
}

TEST_F(NetFetchTest, PlainHttpRefusedWithoutLoopbackOverride) {
    write_file(served + "/a.txt", "x");
    set_update_base("");
    EXPECT_FALSE(plat::fetch(server->base_url() + "a.txt", "a.txt", 1000));
    EXPECT_FALSE(plat::fetch("file:///etc/hostname", "b.txt", 1000));
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(listing(local).empty());
}

// A body larger than the cap fails as a dead server does, whether its length
// is announced or only shows as it arrives, by either method; the file it
// would replace stays.
TEST_F(NetFetchTest, TransfersOverTheirCapFail) {
    const std::string body(1000, 'x');
    write_file(served + "/told.bin", body);
    write_file(served + "/untold.bin", body);
    write_file(served + "/untold.bin.claim", "none");
    const bool curl_program = curl_program_installed();

    struct Case {
        const char* remote;
        uint64_t cap;
        bool ok;
    };
    const Case cases[] = {
        {"told.bin", 1000, true}, {"told.bin", 999, false}, {"untold.bin", 1000, true}, {"untold.bin", 999, false}};
    for (const bool program : {false, true}) {
        if (program && !curl_program) continue;
        for (const Case& c : cases) {
            write_file("kept.bin", "old");
            const std::string url = server->base_url() + c.remote;
            const bool ok = program ? plat::fetch_with_curl_program(url, "kept.bin", c.cap)
                                    : plat::fetch(url, "kept.bin", c.cap);
            EXPECT_EQ(ok, c.ok) << c.remote << " " << c.cap << (program ? " curl program" : " library");
            EXPECT_EQ(listing(local), (std::map<std::string, std::string>{{"kept.bin", c.ok ? body : "old"}}));
        }
    }
}

// A transfer below the low-speed limit ends as a failed one, by either
// method (the limit's time shortened to one second here).
TEST_F(NetFetchTest, SlowTransfersEnd) {
    write_file(served + "/slow.bin", std::string(200, 'x'));
    write_file(served + "/slow.bin.trickle", "10");
    plat::set_low_speed_limit({.bytes = 1024, .seconds = 1});
    for (const bool program : {false, true}) {
        if (program && !curl_program_installed()) continue;
        write_file("kept.bin", "old");
        const std::string url = server->base_url() + "slow.bin";
        EXPECT_FALSE(program ? plat::fetch_with_curl_program(url, "kept.bin", 1000) : plat::fetch(url, "kept.bin", 1000))
            << (program ? "curl program" : "library");
        EXPECT_EQ(listing(local), (std::map<std::string, std::string>{{"kept.bin", "old"}}));
    }
    plat::set_low_speed_limit({});
    EXPECT_EQ(plat::low_speed_limit().bytes, 1024);
    EXPECT_EQ(plat::low_speed_limit().seconds, 30);
}

// Esc and the window's close stop a running transfer, by either method; the
// key stays queued and the request pending for the screens that follow. The
// server would take 40 s for the body and no low-speed limit ends it before,
// so only the stop can end the fetch as a failed one. On the real clock: the
// key or the close comes three seconds into the transfer, long after even a
// busy machine has sent the request.
TEST_F(NetFetchTest, EscAndCloseStopATransfer) {
    write_file(served + "/slow.bin", std::string(80, 'x'));
    write_file(served + "/slow.bin.trickle", "2");
    plat::set_low_speed_limit({.bytes = 1, .seconds = 600});
    plat::screen_open(plat::ScreenMode::Headless);
    plat::clock_use_fake(nullptr);
    size_t expected_requests = 0;
    for (const bool program : {false, true}) {
        if (program && !curl_program_installed()) continue;
        for (const bool close : {false, true}) {
            plat::clear_keys();
            write_file("kept.bin", "old");
            if (close)
                plat::close_script(3.0);
            else
                plat::keys_script({{3.0, plat::Key::ch(plat::chr::Esc)}});
            const std::string url = server->base_url() + "slow.bin";
            const char* what = close ? " close" : " Esc";
            EXPECT_FALSE(program ? plat::fetch_with_curl_program(url, "kept.bin", 1000)
                                 : plat::fetch(url, "kept.bin", 1000))
                << (program ? "curl program" : "library") << what;
            EXPECT_EQ(listing(local), (std::map<std::string, std::string>{{"kept.bin", "old"}})) << what;
            EXPECT_EQ(server->requests().size(), ++expected_requests) << what;  // it had started
            EXPECT_TRUE(close ? plat::take_close_request() : plat::key_queued(plat::Key::ch(plat::chr::Esc)));

            // Asked before it starts: no request at all.
            if (close)
                plat::close_script(0);
            else
                plat::key_push(plat::Key::ch(plat::chr::Esc));
            plat::pump();
            EXPECT_FALSE(program ? plat::fetch_with_curl_program(url, "kept.bin", 1000)
                                 : plat::fetch(url, "kept.bin", 1000));
            EXPECT_EQ(server->requests().size(), expected_requests) << what;
            if (close) plat::take_close_request();
        }
    }
    plat::clear_keys();
    plat::keys_script({});
    plat::set_low_speed_limit({});
}

namespace {

// A stand-in `curl` first on PATH: records its arguments one per line, then
// writes a body to the --output file and ends with $STUB_EXIT.
struct NetCurlProgramTest : ::testing::Test {
    TempWorkdir work;
    std::string bin = work.path + "/../" + fs::path(work.path).filename().string() + "-bin";
    std::string args_log = bin + "/args.log";
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        fs::create_directories(bin);
        write_file(bin + "/curl",
                   "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + args_log + "\"; done\n"
                   "out=\nprev=\n"
                   "for a in \"$@\"; do [ \"$prev\" = --output ] && out=$a; prev=$a; done\n"
                   "printf 'stub body' > \"$out\"\n"
                   "exit \"${STUB_EXIT:-0}\"\n");
        fs::permissions(bin + "/curl", fs::perms::owner_all);
        ::setenv("PATH", (bin + ":" + old_path).c_str(), 1);
        set_update_base("");
    }
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        ::unsetenv("STUB_EXIT");
        fs::remove_all(bin);
    }
    std::vector<std::string> recorded() const {
        std::vector<std::string> out;
        std::istringstream in(read_file(args_log));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
};

}  // namespace

TEST_F(NetCurlProgramTest, ArgumentVectorAndNoShell) {
    const std::string name = "my file; $(touch pwned) 'q'.txt";
    ASSERT_TRUE(plat::fetch_with_curl_program("https://updates.example.net/a b.txt", name, 1000));

    std::vector<std::string> args = recorded();
    ASSERT_EQ(args.size(), 25u);
    // The temporary output file beside the target has a name of our own.
    const std::string temp = args[22];
    EXPECT_EQ(temp.rfind("./.qv-fetch-", 0), 0u) << temp;
    const std::vector<std::string> expected = {
        "--disable", "--silent", "--fail", "--location", "--max-redirs", "10",
        "--proto", "=https", "--proto-redir", "=https", "--noproxy", "localhost,127.0.0.1,::1",
        "--connect-timeout", "30", "--speed-limit", "1024", "--speed-time", "30", "--max-filesize", "1000",
        "--globoff",
        "--output", temp, "--url", "https://updates.example.net/a b.txt"};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(read_file(name), "stub body");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{name, "stub body"}}));
}

TEST_F(NetCurlProgramTest, FailureLeavesNoFile) {
    ::setenv("STUB_EXIT", "22", 1);
    write_file("kept.txt", "old");
    EXPECT_FALSE(plat::fetch_with_curl_program("https://updates.example.net/x", "new.txt", 1000));
    EXPECT_FALSE(plat::fetch_with_curl_program("https://updates.example.net/x", "kept.txt", 1000));
    // Plain http to anywhere but the loopback override never reaches the program.
    ::unsetenv("STUB_EXIT");
    EXPECT_FALSE(plat::fetch_with_curl_program("http://updates.example.net/x", "plain.txt", 1000));
    EXPECT_EQ(recorded().size(), 2 * 25u);
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{"kept.txt", "old"}}));
}

// The curl program is this test program under that name, listing the
// descriptors it was started with (see process_test.cpp): only 0 to 2.
TEST_F(NetCurlProgramTest, TheProgramInheritsOnlyTheStandardDescriptors) {
    fs::remove(bin + "/curl");
    fs::create_symlink(fs::read_symlink("/proc/self/exe"), bin + "/curl");
    const std::string list = work.path + "/fds";
    int p[2];
    const int file = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::dup2(p[0], 200), 200);
    ::setenv("QV_FD_LIST", list.c_str(), 1);
    plat::fetch_with_curl_program("https://updates.example.net/x", "x.txt", 1000);
    ::unsetenv("QV_FD_LIST");
    for (int fd : {file, p[0], p[1], 200}) ::close(fd);

    std::istringstream listed(read_file(list));
    int count = 0;
    for (std::string line; std::getline(listed, line); ++count) EXPECT_LE(std::stoi(line), 2) << "descriptor " << line;
    EXPECT_GE(count, 3);
}
