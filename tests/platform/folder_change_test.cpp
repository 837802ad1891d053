#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../support/killed_run.h"
#include "../support/temp_folder.h"
#include "platform/files.h"
#include "platform/folder_change.h"

using plat::FolderChange;
using Step = FolderChange::Step;
using Files = std::map<std::string, std::string>;

namespace {

// `dir` holds exactly `files`; one whose text is "-> <target>" is a symbolic
// link, as files_in shows it.
void set_files(const std::string& dir, const Files& files) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    for (const auto& [name, data] : files) {
        if (data.rfind("-> ", 0) == 0) std::filesystem::create_symlink(data.substr(3), dir + "/" + name);
        else std::ofstream(dir + "/" + name, std::ios::binary) << data;
    }
}

int g_kill_after = 0;
struct Killed {};
void kill_after_step(int step) {
    if (step == g_kill_after) throw Killed{};
}

// Runs `run` stopped after its step `k` as a kill would; true when it was.
template <class Run>
bool killed_after(int k, Run run) {
    g_kill_after = k;
    struct Unhook {
        ~Unhook() { plat::set_folder_change_hook(nullptr); }
    } unhook;
    plat::set_folder_change_hook(kill_after_step);
    try {
        run();
    } catch (const Killed&) {
        return true;
    }
    return false;
}

Step park(const std::string& name, const std::string& parked, const plat::FileIdentity& id = {}) {
    return {false, name, parked, id, {}};
}
Step place(const std::string& temp, const std::string& name, const plat::FileIdentity& copy = {},
           const plat::ContentHash& hash = {}) {
    return {true, temp, name, copy, hash};
}

// The record of process `pid` that does not say when it started, with `marks`.
std::string record_of(long pid, const std::vector<Step>& steps, const std::string& marks = "") {
    plat::ProcessStart process;
    process.pid = pid;
    return plat::folder_change_record(process, steps) + marks;
}

// "Car.dat" as a start puts a parked file beside a file of its name.
std::string beside(const std::string& name) {
    const size_t dot = name.rfind('.');
    return name.substr(0, dot) + "-recovered" + name.substr(dot);
}

// A process that runs until the test ends.
struct RunningProcess {
    pid_t pid = fork();
    RunningProcess() {
        if (pid == 0) {
            pause();
            _exit(0);
        }
    }
    ~RunningProcess() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

}  // namespace


// The record names every file whatever bytes its name holds, one line per
// rename, each parked name and each copy by its identity, each copy by the
// hash of its bytes too, and its process by its start; it reads back as
// written. The records of the earlier versions read too.
TEST(FolderChange, RecordRoundTrip) {
    plat::ProcessStart process;
    process.pid = 7;
    process.known = true;
    process.ticks = 123456;
    process.boot = "0b6f1c2e-5a4d-4c3b-9e8f-7a6b5c4d3e2f";
    const std::vector<Step> simple = {
        park("Car A.dat", ".qv-park-7-1", {2049, 131070, 31, 1717000000, 0}),
        place(".qv-7-2.tmp", "Car A.dat", {2049, 131077, 5, 1718000000, 9},
              {0x0123456789abcdefu, 0xfedcba9876543210u})};
    EXPECT_EQ(plat::folder_change_record(process, simple),
              "Quorvane folder change 3\nprocess 7 123456 0b6f1c2e-5a4d-4c3b-9e8f-7a6b5c4d3e2f\n"
              "park Car%20A.dat .qv-park-7-1 2049 131070 31 1717000000 0\n"
              "place .qv-7-2.tmp Car%20A.dat 2049 131077 5 1718000000 9 0123456789abcdeffedcba9876543210\nend\n");

    const std::string odd = "100% \"odd\"\nname\t\xE9" + std::string(230, 'L') + ".txt";
    const std::vector<Step> steps = {park(odd, ".qv-park-12-3", {3, 4, 5, 6, 7}), park("b.dat", ".qv-park-12-4"),
                                     place(".qv-12-5.tmp", odd, {1, UINT64_MAX, 0, -3, 999999999}, {UINT64_MAX, 1})};
    plat::ProcessStart known = process, unknown;
    known.pid = unknown.pid = 12;
    for (const plat::ProcessStart& written : {known, unknown}) {
        std::vector<Step> back;
        plat::ProcessStart read;
        ASSERT_TRUE(plat::read_folder_change_record(plat::folder_change_record(written, steps) + "rename 1\n", back,
                                                    &read));
        EXPECT_TRUE(back == steps);
        EXPECT_TRUE(read == written);
    }

    std::vector<Step> back;
    plat::ProcessStart read;
    ASSERT_TRUE(plat::read_folder_change_record(
        "Quorvane folder change 1\npark a.dat .qv-park-9-1\nplace .qv-9-2.tmp a.dat\nend\nrename 1\n", back, &read));
    EXPECT_TRUE(back == (std::vector<Step>{park("a.dat", ".qv-park-9-1"), place(".qv-9-2.tmp", "a.dat")}));
    EXPECT_EQ(read.pid, 9);
    EXPECT_FALSE(read.known);
    ASSERT_TRUE(plat::read_folder_change_record("Quorvane folder change 2\nprocess 9\npark a.dat .qv-park-9-1\n"
                                                "place .qv-9-2.tmp a.dat 1 2 3 4 5\nend\n",
                                                back));
    EXPECT_TRUE(back ==
                (std::vector<Step>{park("a.dat", ".qv-park-9-1"), place(".qv-9-2.tmp", "a.dat", {1, 2, 3, 4, 5})}));
}

// Only a whole record of this form is acted on: no step may name a file
// outside the folder or a parked or temporary name of another form, and a
// new record names its process and every copy's identity.
TEST(FolderChange, RecordsNotWholeAreRefused) {
    const std::string head = "Quorvane folder change 1\n";
    const char* const bodies[] = {
        "park a.dat .qv-park-1-1\n",                       // no end
        "park a.dat .qv-park-1-1\nend",                    // last line not ended
        "end\n",                                           // no step
        "move a.dat .qv-park-1-1\nend\n",                  // unknown step
        "park ../a.dat .qv-park-1-1\nend\n",               // outside the folder
        "park .. .qv-park-1-1\nend\n",                     //
        "park a.dat .qv-park-x-1\nend\n",                  // not a parked name
        "park a.dat b.dat\nend\n",                         //
        "place b.dat a.dat\nend\n",                        // not a temporary name
        "place .qv-1-2.tmp a%2\nend\n",                    // cut escape
        "place .qv-1-2.tmp a%zz\nend\n",                   // bad escape
        "place .qv-1-2.tmp a%2Fb\nend\n",                  // an escaped slash
        "park a.dat .qv-park-1-1\nend\npark b .qv-park-1-2\n",  // past the end
        "park a.dat  .qv-park-1-1\nend\n",                 // two blanks
        "park a.dat .qv-park-1-1\npark b.dat .qv-park-2-2\nend\n",  // names of two processes
        "park a.dat .qv-park-1-1\nplace .qv-1-1.tmp .qv-park-1-1\nend\n",  // a user's file of this layer's form
        "park a.dat .qv-park-1-1\npark b.dat .qv-park-1-1\nend\n",  // one parked name twice
        "park a.dat .qv-park-1-1\nend\nrename 2\n",       // marks out of order
        "park a.dat .qv-park-1-1\nend\nmade\nrename 1\n",  // a mark after "made"
        "park a.dat .qv-park-1-1\npark b.dat .qv-park-1-2\nend\nrename 1\nmade\n",  // made before the last rename began
        "place .qv-1-2.tmp a.dat 1 2 3 4 5\nend\n",        // an identity: that version had none
    };
    std::vector<Step> steps;
    for (const char* body : bodies) EXPECT_FALSE(plat::read_folder_change_record(head + body, steps)) << body;
    const std::string hashless = "Quorvane folder change 2\n";
    const char* const hashless_bodies[] = {
        "park a.dat .qv-park-1-1\nend\n",                      // no process
        "process 2\npark a.dat .qv-park-1-1\nend\n",           // the names of another process
        "process 1 5\npark a.dat .qv-park-1-1\nend\n",         // a start without its boot
        "process 1 x b\npark a.dat .qv-park-1-1\nend\n",       // a start that is no number
        "process 1\nplace .qv-1-2.tmp a.dat\nend\n",           // a copy without its identity
        "process 1\nplace .qv-1-2.tmp a.dat 1 2 3 4\nend\n",   // an identity cut short
        "process 1\nplace .qv-1-2.tmp a.dat 1 2 x 4 5\nend\n", // an identity that is no number
        "process 1\npark a.dat .qv-park-1-1 1 2 3 4 5\nend\n", // a parked name's identity: that version had none
    };
    for (const char* body : hashless_bodies)
        EXPECT_FALSE(plat::read_folder_change_record(hashless + body, steps)) << body;
    const std::string now = "Quorvane folder change 3\nprocess 1\n";
    const std::string hash = " 0123456789abcdef0123456789abcdef";
    const std::string new_bodies[] = {
        "park a.dat .qv-park-1-1\nend\n",                        // a parked name without its identity
        "place .qv-1-2.tmp a.dat 1 2 3 4 5\nend\n",              // a copy without its hash
        "place .qv-1-2.tmp a.dat 1 2 3 4" + hash + "\nend\n",     // an identity cut short
        "place .qv-1-2.tmp a.dat 1 2 3 4 5" + hash + "0\nend\n",  // a hash too long
        "place .qv-1-2.tmp a.dat 1 2 3 4 5" + hash.substr(0, 32) + "\nend\n",   // too short
        "place .qv-1-2.tmp a.dat 1 2 3 4 5 0123456789ABCDEF0123456789abcdef\nend\n",  // not lowercase
        "place .qv-1-2.tmp a.dat 1 2 3 4 5 0123456789abcdeg0123456789abcdef\nend\n",  // no hexadecimal digit
    };
    for (const std::string& body : new_bodies) EXPECT_FALSE(plat::read_folder_change_record(now + body, steps)) << body;
    EXPECT_TRUE(plat::read_folder_change_record(now + "place .qv-1-2.tmp a.dat 1 2 3 4 5" + hash + "\nend\n", steps));
    EXPECT_FALSE(
        plat::read_folder_change_record("Quorvane folder change 4\nprocess 1\npark a .qv-park-1-1\nend\n", steps));
}

// A start settles only the changes of a process that is gone: no process has
// its number, or the process that has it now started at another time or in
// another boot. A record it cannot read stays as it is.
TEST(FolderChange, OnlyChangesOfAProcessThatIsGoneAreSettled) {
    TempFolder folder;
    const RunningProcess live;
    const plat::ProcessStart started = plat::process_start(live.pid);
    ASSERT_TRUE(started.known);
    // Its start counts clock ticks from the boot: the child started just now.
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    EXPECT_NEAR(double(started.ticks) / double(sysconf(_SC_CLK_TCK)), uptime, 5.0);

    plat::ProcessStart init, gone, later = started, elsewhere = started;
    init.pid = 1;
    gone.pid = ended_process();
    later.ticks += 1;
    elsewhere.boot = "00000000-0000-0000-0000-000000000000";
    const struct {
        plat::ProcessStart process;
        bool settled;
    } cases[] = {
        {init, false},      // running, its start not said
        {gone, true},       //
        {started, false},   // the running process that started then
        {later, true},      // another process under its number
        {elsewhere, true},  // a process of another boot under its number
    };
    // A delete each, its datalog parked and its data file not yet.
    Files before, want;
    int n = 0, settled = 0;
    for (const auto& c : cases) {
        const std::string pid = std::to_string(c.process.pid), car = "Car" + std::to_string(++n);
        const std::string parked = ".qv-park-" + pid + "-" + std::to_string(n);
        const std::string record = ".qv-change-" + pid + "-" + std::to_string(10 + n);
        const std::string parked_data = ".qv-park-" + pid + "-" + std::to_string(20 + n);
        const std::string text =
            plat::folder_change_record(c.process, {park(car + ".txt", parked), park(car + ".dat", parked_data)});
        before[record] = text;
        before[parked] = car + " log";
        before[car + ".dat"] = want[car + ".dat"] = car;
        if (c.settled) {
            want[car + ".txt"] = car + " log";
            ++settled;
        } else {
            want[record] = text;
            want[parked] = car + " log";
        }
    }
    const std::string unread = ".qv-change-" + std::to_string(gone.pid) + "-30";
    before[unread] = want[unread] = "Quorvane folder change 2\nprocess " + std::to_string(gone.pid) + "\nend\n";
    set_files("D", before);
    EXPECT_EQ(plat::finish_folder_changes("D/"), settled);
    EXPECT_EQ(files_in("D"), want);
}

// However often the program is killed, first in the middle of a change and
// then while the next starts settle it (after any step of theirs, once or
// twice in a row), the folder ends exactly as it was before the change, or
// exactly as after it when the change's last rename was done; so too when the
// files it replaces or removes are symbolic links to files outside the
// folder, which are never reached. A copy the user replaced after the kill
// stays, and what the change parked comes back beside it. The records the
// earlier versions wrote prove no copy: their parked files come back, beside
// the new ones where those have their names, and nothing else is removed; so
// too when such a version's settling was cut short after it had put the old
// files back.
TEST(FolderChange, SettlingKilledAtAnyStepEndsBeforeOrAfter) {
    TempFolder folder;
    const std::string gone = std::to_string(ended_process());
    const Files pair = {{"Car.dat", "old"}, {"Car.txt", "old log"}, {"Other.dat", "o"}};
    const Files links = {
        {"Car.dat", "-> ../Outside/Car.dat"}, {"Car.txt", "-> ../Outside/Car.txt"}, {"Other.dat", "o"}};
    const Files outside = {{"Car.dat", "outside car"}, {"Car.txt", "outside log"}};
    set_files("Outside", outside);
    const std::string users = "the user's own file";
    struct Scenario {
        const char* what;
        const Files& before;
        std::vector<std::string> parked;
        Files incoming;  // copied in under these names
        Files after;
        int made_at;  // the step of the change that makes it
    };
    const Scenario scenarios[] = {
        {"import with a datalog over a pair", pair, {"Car.dat", "Car.txt"},
         {{"Car.dat", "new"}, {"Car.txt", "new log"}},
         {{"Car.dat", "new"}, {"Car.txt", "new log"}, {"Other.dat", "o"}}, 9},
        {"import under new names", pair, {}, {{"New.dat", "n"}, {"New.txt", "n log"}},
         {{"Car.dat", "old"}, {"Car.txt", "old log"}, {"New.dat", "n"}, {"New.txt", "n log"}, {"Other.dat", "o"}}, 5},
        {"delete of a pair", pair, {"Car.txt", "Car.dat"}, {}, {{"Other.dat", "o"}}, 5},
        {"import with a datalog over two links", links, {"Car.dat", "Car.txt"},
         {{"Car.dat", "new"}, {"Car.txt", "new log"}}, {{"Car.dat", "new"}, {"Car.txt", "new log"}, {"Other.dat", "o"}},
         9},
        {"delete of two links", links, {"Car.txt", "Car.dat"}, {}, {{"Other.dat", "o"}}, 5},
    };
    // What a start does to the folder: settle the changes, then remove the
    // temporary files of processes that are gone.
    const auto settle = [] {
        plat::finish_folder_changes("D/");
        plat::remove_stale_temp_files("D/");
    };
    const auto ends_as = [&](const Files& want, const std::string& how) {
        EXPECT_EQ(files_in("D"), want) << how;
        EXPECT_EQ(files_in("Outside"), outside) << how;
    };
    // From what `prepare` leaves, settled with kills after every step, once
    // and twice in a row. A copy is known by its file's identity, which no
    // rewrite of the folder keeps: each run makes the change again.
    const auto settles_to = [&](const std::function<void()>& prepare, const Files& want) {
        for (int k2 = 1;; ++k2) {
            prepare();
            if (!killed_after(k2, settle)) {
                ends_as(want, "not killed");
                return;
            }
            settle();
            ends_as(want, "killed after step " + std::to_string(k2));
            for (int k3 = 1;; ++k3) {
                prepare();
                killed_after(k2, settle);
                if (!killed_after(k3, settle)) break;
                settle();
                ends_as(want, "killed after steps " + std::to_string(k2) + " and " + std::to_string(k3));
            }
        }
    };
    for (const Scenario& sc : scenarios) {
        for (int k1 = 1;; ++k1) {
            SCOPED_TRACE(std::string(sc.what) + ", the change killed after step " + std::to_string(k1));
            bool killed = false;
            const auto change_killed = [&] {
                set_files("D", sc.before);
                set_files("S", sc.incoming);
                killed = killed_after(k1, [&] {
                    FolderChange change("D/");
                    for (const std::string& name : sc.parked) change.park(name);
                    for (const auto& [name, data] : sc.incoming) ASSERT_TRUE(change.copy_in("S/" + name, name));
                    change.make();
                });
            };
            change_killed();
            if (!killed) {
                ends_as(sc.after, "the change not killed");
                break;
            }
            const Files cut = files_in("D");
            settles_to(change_killed, k1 >= sc.made_at ? sc.after : sc.before);

            // The user's own files in place of the copies: they stay.
            std::vector<std::string> copies;
            for (const auto& [name, data] : sc.incoming)
                if (cut.count(name) && cut.at(name) == data) copies.push_back(name);
            if (!copies.empty()) {
                SCOPED_TRACE("the copies replaced");
                Files want = k1 > sc.made_at ? sc.after : sc.before;
                for (const std::string& name : copies) {
                    if (k1 <= sc.made_at && sc.before.count(name)) want[beside(name)] = sc.before.at(name);
                    want[name] = users;
                }
                settles_to(
                    [&] {
                        change_killed();
                        for (const std::string& name : copies) {
                            std::ofstream("D/mine", std::ios::binary) << users;
                            std::filesystem::rename("D/mine", "D/" + name);
                        }
                    },
                    want);
            }

            // The same record as an earlier version wrote it. Each run of the
            // change names its files afresh: the record is the one in D.
            const auto record_in = [](const Files& files, std::string& name, std::vector<Step>& steps) {
                for (const auto& [file, text] : files)
                    if (file.rfind(".qv-change-", 0) == 0 && plat::read_folder_change_record(text, steps)) name = file;
            };
            std::string record;
            std::vector<Step> steps;
            record_in(cut, record, steps);
            if (record.empty()) continue;
            Files want;
            for (const auto& [name, data] : cut)
                if (name.rfind(".qv-", 0) != 0) want[name] = data;
            for (const Step& s : steps)
                if (!s.place && cut.count(s.to)) want[want.count(s.from) ? beside(s.from) : s.from] = cut.at(s.to);
            for (const int version : {1, 2}) {
                SCOPED_TRACE("version " + std::to_string(version) + "'s record");
                settles_to(
                    [&] {
                        change_killed();
                        const Files now = files_in("D");
                        record_in(now, record, steps);
                        // Version 1 named no process and no copy; version 2 a
                        // copy by its identity alone.
                        std::string text = "Quorvane folder change " + std::to_string(version) + "\n";
                        if (version == 2)
                            text += "process " + std::to_string(plat::name_owner(record, ".qv-change-", "")) + "\n";
                        for (const Step& s : steps) {
                            text += (s.place ? "place " : "park ") + s.from + " " + s.to;
                            const plat::FileIdentity& id = s.id;
                            if (version == 2 && s.place)
                                text += " " + std::to_string(id.device) + " " + std::to_string(id.inode) + " " +
                                        std::to_string(id.size) + " " + std::to_string(id.mtime_seconds) + " " +
                                        std::to_string(id.mtime_nanoseconds);
                            text += "\n";
                        }
                        const std::string& written = now.at(record);
                        std::ofstream("D/" + record, std::ios::binary) << text << written.substr(written.find("end\n"));
                    },
                    want);
            }
        }
    }

    SCOPED_TRACE("an earlier version's settling cut short");
    std::string record =
        "Quorvane folder change 1\n"
        "park Car.dat .qv-park-99998-1\n"
        "park Car.txt .qv-park-99998-2\n"
        "place .qv-99998-1.tmp Car.dat\n"
        "place .qv-99998-3.tmp Car.txt\n"
        "end\n";
    for (size_t at; (at = record.find("99998")) != std::string::npos;) record.replace(at, 5, gone);
    settles_to(
        [&] {
            set_files("D", {{"Car.dat", "mine"}, {"Car.txt", "my log"}, {".qv-" + gone + "-3.tmp", "new log"},
                            {".qv-change-" + gone + "-1", record}});
        },
        {{"Car.dat", "mine"}, {"Car.txt", "my log"}});
}

// A record settles only files it can call its own: one whose parked or
// temporary names belong to another process than its own, two records that
// name the same parked file, and one that does not parse are left as they
// are. What they parked comes back beside the name it was parked from, as the
// record of the lowest number names it, once no running process can own it:
// nothing parked stays hidden. A later start does nothing more, and a later
// change of a process of the same number takes none of the names the records
// name, so that they never hold it up.
TEST(FolderChange, WhatRecordsThatCannotBeSettledParkedComesBack) {
    TempFolder folder;
    const RunningProcess live;
    const long p = ended_process(), q = ended_process();
    const std::string ps = std::to_string(p), qs = std::to_string(q), ls = std::to_string(live.pid);
    plat::ProcessStart running = plat::process_start(live.pid), earlier = running;
    ASSERT_TRUE(running.known);
    earlier.ticks += 1;
    const Files records = {
        // A delete of Car, made: its parked files may go.
        {".qv-change-" + ps + "-3",
         record_of(p, {park("Car.txt", ".qv-park-" + ps + "-1"), park("Car.dat", ".qv-park-" + ps + "-2")},
                   "rename 1\nrename 2\nmade\n")},
        // A record of the same process that names Car's parked file as Old's.
        {".qv-change-" + ps + "-4", record_of(p, {park("Old.dat", ".qv-park-" + ps + "-2")}, "rename 1\nmade\n")},
        // A record of one process naming another's parked file.
        {".qv-change-" + ps + "-5", record_of(p, {park("Van.dat", ".qv-park-" + qs + "-1")}, "rename 1\nmade\n")},
        // A record cut short.
        {".qv-change-" + ps + "-6", "Quorvane folder change 3\nprocess " + ps + "\npark Bus.dat .qv-park-" + ps +
                                        "-7 1 2 3 4 5\n"},
        // A running process's record, and an earlier process's of the same number naming the same file.
        {".qv-change-" + ls + "-1", plat::folder_change_record(running, {park("Van.dat", ".qv-park-" + ls + "-2")})},
        {".qv-change-" + ls + "-3", plat::folder_change_record(earlier, {park("Old.dat", ".qv-park-" + ls + "-2")})},
    };
    Files before = records, want = records;
    for (const auto& [parked, name, data] :
         {std::tuple<std::string, std::string, std::string>{".qv-park-" + ps + "-1", "Car-recovered.txt", "car log"},
          {".qv-park-" + ps + "-2", "Car-recovered.dat", "car"},
          {".qv-park-" + qs + "-1", "Van-recovered.dat", "van"},
          {".qv-park-" + ps + "-7", "Bus-recovered.dat", "bus"},
          {".qv-park-" + ls + "-2", ".qv-park-" + ls + "-2", "the running process's"}}) {
        before[parked] = data;
        want[name] = data;
    }
    set_files("D", before);
    EXPECT_EQ(plat::finish_folder_changes("D/"), 0);
    EXPECT_EQ(files_in("D"), want);
    EXPECT_EQ(plat::finish_folder_changes("D/"), 0);
    EXPECT_EQ(files_in("D"), want);

    // The names this process's next change would take, and more, named by two
    // records of an earlier process of this number.
    set_files("D", {{"Car.dat", "old"}});
    set_files("S", {{"Car.dat", "new"}});
    const auto change = [] {
        FolderChange c("D/");
        c.park("Car.dat");
        ASSERT_TRUE(c.copy_in("S/Car.dat", "Car.dat"));
        c.make();
    };
    ASSERT_TRUE(killed_after(1, change));
    std::vector<Step> steps;
    for (const auto& [name, text] : files_in("D"))
        if (name.rfind(".qv-change-", 0) == 0) {
            ASSERT_TRUE(plat::read_folder_change_record(text, steps));
        }
    ASSERT_EQ(steps.size(), 2u);
    const std::string me = std::to_string(getpid());
    const auto number_in = [](const std::string& name) { return std::stoul(name.substr(name.rfind('-') + 1)); };
    std::vector<Step> stale;
    for (unsigned long n = 1; n <= 4; ++n) {
        stale.push_back(park("Stale.dat", ".qv-park-" + me + "-" + std::to_string(number_in(steps[0].to) + n)));
        stale.push_back(place(".qv-" + me + "-" + std::to_string(number_in(steps[1].from) + n) + ".tmp", "Stale.dat"));
    }
    const Files left = {{"Car.dat", "old"},
                        {".qv-change-" + me + "-900001", record_of(getpid(), stale)},
                        {".qv-change-" + me + "-900002", record_of(getpid(), stale)}};
    set_files("D", left);
    ASSERT_TRUE(killed_after(4, change));  // Car.dat parked
    plat::finish_folder_changes("D/");
    EXPECT_EQ(files_in("D"), left);
}

// Records made by hand or left from another time: a start removes no file
// the record cannot prove it placed or parked, follows no link, and reaches
// nothing outside the folder. In the records, "{P}" stands for the number of
// a process that is gone, "{ID name}" for the identity of the name D/name
// itself (a link as the link) and "{XXH text}" for the hash of those bytes.
TEST(FolderChange, AStartRemovesOnlyWhatTheRecordProves) {
    TempFolder folder;
    namespace fs = std::filesystem;
    const std::string gone = std::to_string(ended_process());
    const auto with_gone = [&](std::string s) {
        for (size_t at; (at = s.find("{P}")) != std::string::npos;) s.replace(at, 3, gone);
        return s;
    };
    // "{ID name}" and "{XXH text}" as they are once the files are in place.
    const auto with_files = [](std::string s) {
        for (size_t at; (at = s.find("{ID ")) != std::string::npos;) {
            const size_t end = s.find('}', at);
            struct stat st {};
            EXPECT_EQ(lstat(("D/" + s.substr(at + 4, end - at - 4)).c_str(), &st), 0);
            s.replace(at, end + 1 - at,
                      std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) +
                          " " + std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec));
        }
        for (size_t at; (at = s.find("{XXH ")) != std::string::npos;) {
            const size_t end = s.find('}', at);
            const std::string text = s.substr(at + 5, end - at - 5);
            const XXH128_hash_t h = XXH3_128bits(text.data(), text.size());
            char hex[33];
            snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                     static_cast<unsigned long long>(h.low64));
            s.replace(at, end + 1 - at, hex);
        }
        return s;
    };
    const std::string record = with_gone(".qv-change-{P}-1");
    const std::string earlier = "Quorvane folder change 1\n", hashless = "Quorvane folder change 2\nprocess {P}\n",
                      now = "Quorvane folder change 3\nprocess {P}\n";
    const std::string sample = "place .qv-{P}-1.tmp Sample-FC3S.dat\nplace .qv-{P}-2.tmp nothere.dat\nend\n";
    const std::string car = "place .qv-{P}-1.tmp Car.dat\nplace .qv-{P}-2.tmp nothere.dat\nend\nrename 1\nrename 2\n";
    // An import of a pair killed after the copy of its data file was placed.
    const std::string car_placed = "place .qv-{P}-1.tmp Car.dat {ID Car.dat} {XXH copy}\n"
                                   "place .qv-{P}-3.tmp Car.txt {ID Car.dat} {XXH log}\nend\nrename 1\n";
    // A made delete of a pair, and a made import over one.
    const std::string delete_made = "park Car.txt .qv-park-{P}-1 {ID .qv-park-{P}-1}\n"
                                    "park Car.dat .qv-park-{P}-2 {ID .qv-park-{P}-2}\nend\nrename 1\nrename 2\nmade\n";
    const std::string import_made = "park Car.dat .qv-park-{P}-1 {ID .qv-park-{P}-1}\n"
                                    "park Car.txt .qv-park-{P}-2 {ID .qv-park-{P}-2}\n"
                                    "place .qv-{P}-3.tmp Car.dat {ID Car.dat} {XXH new}\n"
                                    "place .qv-{P}-4.tmp Car.txt {ID Car.txt} {XXH new log}\n"
                                    "end\nrename 1\nrename 2\nrename 3\nrename 4\n";
    const Files links = {{".qv-park-{P}-1", "-> ../Outside/Car.txt"}, {".qv-park-{P}-2", "-> ../Outside/Car.dat"}};
    Files links_and_new_pair = links;
    links_and_new_pair["Car.dat"] = "new";
    links_and_new_pair["Car.txt"] = "new log";
    const Files outside = {
        {"Car.dat", "outside car"}, {"Car.txt", "outside log"}, {record, with_gone(earlier + sample)}};
    enum class Link { None, Record, HardCar, HardParked };
    // What the user did to D/Car.dat after the kill: "mine" in place of its
    // bytes, its modification time given back each time.
    enum class Rewrite {
        None,
        InPlace,   // edited in place
        Over,      // cp -p of a file of its size over it: the same inode
        NewInode,  // cp -a of such a file in its place, into the inode it freed
    };
    struct Case {
        const char* what;
        Files files;
        std::string record;  // "" for a link to the record outside
        Link link;
        Files want;
        Rewrite rewrite = Rewrite::None;
    };
    const Case cases[] = {
        {"the user's file imported over an interrupted import", {{"Car.dat", "mine"}, {".qv-{P}-3.tmp", "new log"}},
         earlier + "place .qv-{P}-1.tmp Car.dat\nplace .qv-{P}-3.tmp Car.txt\nend\nrename 1\n", Link::None,
         {{"Car.dat", "mine"}}},
        {"a sample beside a name that is not there", {{"Sample-FC3S.dat", "s"}}, earlier + sample, Link::None,
         {{"Sample-FC3S.dat", "s"}}},
        {"the same with marks", {{"Sample-FC3S.dat", "s"}}, earlier + sample + "rename 1\nrename 2\n", Link::None,
         {{"Sample-FC3S.dat", "s"}}},
        {"a record that is a link to one outside", {{"Sample-FC3S.dat", "s"}}, "", Link::Record,
         {{"Sample-FC3S.dat", "s"}, {record, "-> ../Outside/" + record}}},
        {"a place naming a symbolic link", {{"Car.dat", "-> ../Outside/Car.dat"}}, earlier + car, Link::None,
         {{"Car.dat", "-> ../Outside/Car.dat"}}},
        {"a place naming a hard link", {}, earlier + car, Link::HardCar, {{"Car.dat", "outside car"}}},
        {"a new record whose copy the user's file replaced", {{"Car.dat", "mine"}, {".qv-park-{P}-1", "old"}},
         now + "park Car.dat .qv-park-{P}-1 {ID .qv-park-{P}-1}\nplace .qv-{P}-1.tmp Car.dat 1 2 4 5 6 {XXH mine}\n"
               "place .qv-{P}-3.tmp Car.txt 1 3 4 5 6 {XXH log}\nend\nrename 1\nrename 2\n",
         Link::None, {{"Car.dat", "mine"}, {"Car-recovered.dat", "old"}}},
        {"a new record naming a symbolic link by what it points at", {{"Car.dat", "-> ../Outside/Car.dat"}},
         now + "place .qv-{P}-1.tmp Car.dat {ID ../Outside/Car.dat} {XXH outside car}\n"
               "place .qv-{P}-2.tmp nothere.dat 1 2 3 4 5 {XXH x}\nend\nrename 1\nrename 2\n",
         Link::None, {{"Car.dat", "-> ../Outside/Car.dat"}}},
        {"a new record naming a hard link by its identity and bytes", {},
         now + "place .qv-{P}-1.tmp Car.dat {ID Car.dat} {XXH outside car}\n"
               "place .qv-{P}-2.tmp nothere.dat 1 2 3 4 5 {XXH x}\nend\nrename 1\nrename 2\n",
         Link::HardCar, {{"Car.dat", "outside car"}}},
        {"a new record whose copy is in place", {{"Car.dat", "copy"}}, now + car_placed, Link::None, {}},
        {"a copy edited in place", {{"Car.dat", "copy"}}, now + car_placed, Link::None, {{"Car.dat", "mine"}},
         Rewrite::InPlace},
        {"a copy with a file copied over it", {{"Car.dat", "copy"}}, now + car_placed, Link::None,
         {{"Car.dat", "mine"}}, Rewrite::Over},
        {"a copy replaced by a file in its inode", {{"Car.dat", "copy"}}, now + car_placed, Link::None,
         {{"Car.dat", "mine"}}, Rewrite::NewInode},
        {"a record without hashes whose copy is in place", {{"Car.dat", "copy"}, {".qv-park-{P}-1", "old"}},
         hashless + "park Car.dat .qv-park-{P}-1\nplace .qv-{P}-1.tmp Car.dat {ID Car.dat}\nend\nrename 1\nrename 2\n",
         Link::None, {{"Car.dat", "copy"}, {"Car-recovered.dat", "old"}}},
        {"a made delete whose parked file has another name", {},
         now + "park Car.dat .qv-park-{P}-2 {ID .qv-park-{P}-2}\nend\nrename 1\nmade\n", Link::HardParked, {}},
        {"a made delete whose parked file has another name, by a record without identities", {},
         hashless + "park Car.dat .qv-park-{P}-2\nend\nrename 1\nmade\n", Link::HardParked,
         {{"Car.dat", "outside car"}}},
        {"a made delete of two links", links, now + delete_made, Link::None, {}},
        {"an import over two links, its last copy placed", links_and_new_pair, now + import_made, Link::None,
         {{"Car.dat", "new"}, {"Car.txt", "new log"}}},
        {"a made delete whose parked links the record does not prove", links,
         now + "park Car.txt .qv-park-{P}-1 1 2 3 4 5\npark Car.dat .qv-park-{P}-2 {ID .qv-park-{P}-1}\n"
               "end\nrename 1\nrename 2\nmade\n",
         Link::None, {{"Car.txt", "-> ../Outside/Car.txt"}, {"Car.dat", "-> ../Outside/Car.dat"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files, want;
        for (const auto& [name, data] : c.files) files[with_gone(name)] = data;
        for (const auto& [name, data] : c.want) want[with_gone(name)] = data;
        set_files("D", files);
        set_files("Outside", outside);
        if (c.link == Link::Record) fs::create_symlink("../Outside/" + record, "D/" + record);
        if (c.link == Link::HardCar) fs::create_hard_link("Outside/Car.dat", "D/Car.dat");
        if (c.link == Link::HardParked) fs::create_hard_link("Outside/Car.dat", with_gone("D/.qv-park-{P}-2"));
        if (c.rewrite != Rewrite::None) {
            struct stat copy {};
            ASSERT_EQ(stat("D/Car.dat", &copy), 0);
            if (c.rewrite == Rewrite::InPlace) {
                const int fd = open("D/Car.dat", O_WRONLY);
                ASSERT_EQ(pwrite(fd, "mine", 4, 0), 4);
                close(fd);
            } else {
                if (c.rewrite == Rewrite::NewInode) fs::remove("D/Car.dat");
                std::ofstream("D/Car.dat", std::ios::binary) << "mine";
            }
            const timespec times[2] = {copy.st_atim, copy.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, "D/Car.dat", times, 0), 0);
        }
        if (!c.record.empty()) std::ofstream("D/" + record, std::ios::binary) << with_files(with_gone(c.record));

        plat::finish_folder_changes("D/");
        plat::remove_stale_temp_files("D/");
        EXPECT_EQ(files_in("D"), want);
        EXPECT_EQ(files_in("Outside"), outside);
    }
}
