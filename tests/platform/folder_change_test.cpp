#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../support/killed_run.h"
#include "../support/temp_folder.h"
#include "platform/files.h"
#include "platform/folder_change.h"

using plat::FolderChange;
using Step = FolderChange::Step;
using Files = std::map<std::string, std::string>;

namespace {

// `dir` holds exactly `files`.
void set_files(const std::string& dir, const Files& files) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    for (const auto& [name, data] : files) std::ofstream(dir + "/" + name, std::ios::binary) << data;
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

Step park(const std::string& name, const std::string& parked) { return {false, name, parked, {}}; }
Step place(const std::string& temp, const std::string& name, const plat::FileIdentity& copy = {}) {
    return {true, temp, name, copy};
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
// rename, each copy by its identity and its process by its start; it reads
// back as written. The earlier version's record reads too.
TEST(FolderChange, RecordRoundTrip) {
    plat::ProcessStart process;
    process.pid = 7;
    process.known = true;
    process.ticks = 123456;
    process.boot = "0b6f1c2e-5a4d-4c3b-9e8f-7a6b5c4d3e2f";
    const std::vector<Step> simple = {park("Car A.dat", ".qv-park-7-1"),
                                      place(".qv-7-2.tmp", "Car A.dat", {2049, 131077, 5, 1718000000, 9})};
    EXPECT_EQ(plat::folder_change_record(process, simple),
              "Quorvane folder change 2\nprocess 7 123456 0b6f1c2e-5a4d-4c3b-9e8f-7a6b5c4d3e2f\n"
              "park Car%20A.dat .qv-park-7-1\nplace .qv-7-2.tmp Car%20A.dat 2049 131077 5 1718000000 9\nend\n");

    const std::string odd = "100% \"odd\"\nname\t\xE9" + std::string(230, 'L') + ".txt";
    const std::vector<Step> steps = {park(odd, ".qv-park-12-3"), park("b.dat", ".qv-park-12-4"),
                                     place(".qv-12-5.tmp", odd, {1, UINT64_MAX, 0, -3, 999999999})};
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
    const std::string now = "Quorvane folder change 2\n";
    const char* const new_bodies[] = {
        "park a.dat .qv-park-1-1\nend\n",                      // no process
        "process 2\npark a.dat .qv-park-1-1\nend\n",           // the names of another process
        "process 1 5\npark a.dat .qv-park-1-1\nend\n",         // a start without its boot
        "process 1 x b\npark a.dat .qv-park-1-1\nend\n",       // a start that is no number
        "process 1\nplace .qv-1-2.tmp a.dat\nend\n",           // a copy without its identity
        "process 1\nplace .qv-1-2.tmp a.dat 1 2 3 4\nend\n",   // an identity cut short
        "process 1\nplace .qv-1-2.tmp a.dat 1 2 x 4 5\nend\n", // an identity that is no number
    };
    for (const char* body : new_bodies) EXPECT_FALSE(plat::read_folder_change_record(now + body, steps)) << body;
    EXPECT_FALSE(
        plat::read_folder_change_record("Quorvane folder change 3\nprocess 1\npark a .qv-park-1-1\nend\n", steps));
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
// exactly as after it when the change's last rename was done. A copy the
// user replaced after the kill stays, and what the change parked comes back
// beside it. The record an earlier version wrote proves no copy: its parked
// files come back, beside the new ones where those have their names, and
// nothing else is removed; so too when such a version's settling was cut
// short after it had put the old files back.
TEST(FolderChange, SettlingKilledAtAnyStepEndsBeforeOrAfter) {
    TempFolder folder;
    const std::string gone = std::to_string(ended_process());
    const Files pair = {{"Car.dat", "old"}, {"Car.txt", "old log"}, {"Other.dat", "o"}};
    const std::string users = "the user's own file";
    struct Scenario {
        const char* what;
        std::vector<std::string> parked;
        Files incoming;  // copied in under these names
        Files after;
        int made_at;  // the step of the change that makes it
    };
    const Scenario scenarios[] = {
        {"import with a datalog over a pair", {"Car.dat", "Car.txt"}, {{"Car.dat", "new"}, {"Car.txt", "new log"}},
         {{"Car.dat", "new"}, {"Car.txt", "new log"}, {"Other.dat", "o"}}, 9},
        {"import under new names", {}, {{"New.dat", "n"}, {"New.txt", "n log"}},
         {{"Car.dat", "old"}, {"Car.txt", "old log"}, {"New.dat", "n"}, {"New.txt", "n log"}, {"Other.dat", "o"}}, 5},
        {"delete of a pair", {"Car.txt", "Car.dat"}, {}, {{"Other.dat", "o"}}, 5},
    };
    // What a start does to the folder: settle the changes, then remove the
    // temporary files of processes that are gone.
    const auto settle = [] {
        plat::finish_folder_changes("D/");
        plat::remove_stale_temp_files("D/");
    };
    // From what `prepare` leaves, settled with kills after every step, once
    // and twice in a row. A copy is known by its file's identity, which no
    // rewrite of the folder keeps: each run makes the change again.
    const auto settles_to = [&](const std::function<void()>& prepare, const Files& want) {
        for (int k2 = 1;; ++k2) {
            prepare();
            if (!killed_after(k2, settle)) {
                EXPECT_EQ(files_in("D"), want) << "not killed";
                return;
            }
            settle();
            EXPECT_EQ(files_in("D"), want) << "killed after step " << k2;
            for (int k3 = 1;; ++k3) {
                prepare();
                killed_after(k2, settle);
                if (!killed_after(k3, settle)) break;
                settle();
                EXPECT_EQ(files_in("D"), want) << "killed after steps " << k2 << " and " << k3;
            }
        }
    };
    for (const Scenario& sc : scenarios) {
        for (int k1 = 1;; ++k1) {
            SCOPED_TRACE(std::string(sc.what) + ", the change killed after step " + std::to_string(k1));
            bool killed = false;
            const auto change_killed = [&] {
                set_files("D", pair);
                set_files("S", sc.incoming);
                killed = killed_after(k1, [&] {
                    FolderChange change("D/");
                    for (const std::string& name : sc.parked) change.park(name);
                    for (const auto& [name, data] : sc.incoming) ASSERT_TRUE(change.copy_in("S/" + name, name));
                    change.make();
                });
            };
            change_killed();
            if (!killed) break;
            const Files cut = files_in("D");
            settles_to(change_killed, k1 >= sc.made_at ? sc.after : pair);

            // The user's own files in place of the copies: they stay.
            std::vector<std::string> copies;
            for (const auto& [name, data] : sc.incoming)
                if (cut.count(name) && cut.at(name) == data) copies.push_back(name);
            if (!copies.empty()) {
                SCOPED_TRACE("the copies replaced");
                Files want = k1 > sc.made_at ? sc.after : pair;
                for (const std::string& name : copies) {
                    if (k1 <= sc.made_at && pair.count(name)) want[beside(name)] = pair.at(name);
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
            SCOPED_TRACE("an earlier version's record");
            Files want;
            for (const auto& [name, data] : cut)
                if (name.rfind(".qv-", 0) != 0) want[name] = data;
            for (const Step& s : steps)
                if (!s.place && cut.count(s.to)) want[want.count(s.from) ? beside(s.from) : s.from] = cut.at(s.to);
            settles_to(
                [&] {
                    change_killed();
                    const Files now = files_in("D");
                    record_in(now, record, steps);
                    std::string text = "Quorvane folder change 1\n";
                    for (const Step& s : steps) text += (s.place ? "place " : "park ") + s.from + " " + s.to + "\n";
                    const std::string& written = now.at(record);
                    std::ofstream("D/" + record, std::ios::binary) << text << written.substr(written.find("end\n"));
                },
                want);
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
// temporary names belong to another process than its own, and two records
// that name the same parked file, are left as they are with their files.
TEST(FolderChange, ARecordThatCannotOwnItsFilesTouchesNothing) {
    TempFolder folder;
    const long p = ended_process(), q = ended_process();
    const std::string ps = std::to_string(p), qs = std::to_string(q);
    const Files files = {
        // A delete of Car, made: its parked files may go.
        {".qv-change-" + ps + "-3",
         record_of(p, {park("Car.txt", ".qv-park-" + ps + "-1"), park("Car.dat", ".qv-park-" + ps + "-2")},
                   "rename 1\nrename 2\nmade\n")},
        {".qv-park-" + ps + "-1", "car log"},
        // A record of the same process that names Car's parked file as Old's.
        {".qv-change-" + ps + "-4", record_of(p, {park("Old.dat", ".qv-park-" + ps + "-2")}, "rename 1\nmade\n")},
        {".qv-park-" + ps + "-2", "car"},
        // A record of one process naming another's parked file.
        {".qv-change-" + ps + "-5", record_of(p, {park("Van.dat", ".qv-park-" + qs + "-1")}, "rename 1\nmade\n")},
        {".qv-park-" + qs + "-1", "van"},
    };
    set_files("D", files);
    EXPECT_EQ(plat::finish_folder_changes("D/"), 0);
    EXPECT_EQ(files_in("D"), files);
}

// Records made by hand or left from another time: a start removes no file
// the record cannot prove it placed, follows no link, and reaches nothing
// outside the folder. "{P}" stands for the number of a process that is gone,
// "{ID}" for the identity of the file D/Car.dat names.
TEST(FolderChange, AStartRemovesOnlyWhatTheRecordProves) {
    TempFolder folder;
    namespace fs = std::filesystem;
    const std::string gone = std::to_string(ended_process());
    const auto with_gone = [&](std::string s, const std::string& id = "") {
        for (size_t at; (at = s.find("{P}")) != std::string::npos;) s.replace(at, 3, gone);
        for (size_t at; (at = s.find("{ID}")) != std::string::npos;) s.replace(at, 4, id);
        return s;
    };
    const std::string record = with_gone(".qv-change-{P}-1");
    const std::string earlier = "Quorvane folder change 1\n", now = "Quorvane folder change 2\nprocess {P}\n";
    const std::string sample = "place .qv-{P}-1.tmp Sample-FC3S.dat\nplace .qv-{P}-2.tmp nothere.dat\nend\n";
    const std::string car = "place .qv-{P}-1.tmp Car.dat\nplace .qv-{P}-2.tmp nothere.dat\nend\nrename 1\nrename 2\n";
    const std::string car_id = "place .qv-{P}-1.tmp Car.dat {ID}\nplace .qv-{P}-2.tmp nothere.dat {ID}\nend\n"
                               "rename 1\nrename 2\n";
    const Files outside = {{"Car.dat", "outside car"}, {record, with_gone(earlier + sample)}};
    enum class Link { None, Record, SymbolicCar, HardCar, HardParked };
    struct Case {
        const char* what;
        Files files;
        std::string record;  // "" for a link to the record outside
        Link link;
        Files want;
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
         {{"Sample-FC3S.dat", "s"}, {record, outside.at(record)}}},
        {"a place naming a symbolic link", {}, earlier + car, Link::SymbolicCar, {{"Car.dat", "outside car"}}},
        {"a place naming a hard link", {}, earlier + car, Link::HardCar, {{"Car.dat", "outside car"}}},
        {"a new record whose copy the user's file replaced", {{"Car.dat", "mine"}, {".qv-park-{P}-1", "old"}},
         now + "park Car.dat .qv-park-{P}-1\nplace .qv-{P}-1.tmp Car.dat 1 2 4 5 6\n"
               "place .qv-{P}-3.tmp Car.txt 1 3 4 5 6\nend\nrename 1\nrename 2\n",
         Link::None, {{"Car.dat", "mine"}, {"Car-recovered.dat", "old"}}},
        {"a new record naming a symbolic link by what it points at", {}, now + car_id, Link::SymbolicCar,
         {{"Car.dat", "outside car"}}},
        {"a new record naming a hard link by its identity", {}, now + car_id, Link::HardCar,
         {{"Car.dat", "outside car"}}},
        {"a new record whose copy is in place", {{"Car.dat", "copy"}}, now + car_id, Link::None, {}},
        {"a made delete whose parked file has another name", {},
         now + "park Car.dat .qv-park-{P}-1\nend\nrename 1\nmade\n", Link::HardParked, {{"Car.dat", "outside car"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files, want;
        for (const auto& [name, data] : c.files) files[with_gone(name)] = data;
        for (const auto& [name, data] : c.want) want[with_gone(name)] = data;
        set_files("D", files);
        set_files("Outside", outside);
        if (c.link == Link::Record) fs::create_symlink("../Outside/" + record, "D/" + record);
        if (c.link == Link::SymbolicCar) fs::create_symlink("../Outside/Car.dat", "D/Car.dat");
        if (c.link == Link::HardCar) fs::create_hard_link("Outside/Car.dat", "D/Car.dat");
        if (c.link == Link::HardParked) fs::create_hard_link("Outside/Car.dat", with_gone("D/.qv-park-{P}-1"));
        if (!c.record.empty()) {
            struct stat st {};
            stat("D/Car.dat", &st);
            const std::string id = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
                                   std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
                                   std::to_string(st.st_mtim.tv_nsec);
            std::ofstream("D/" + record, std::ios::binary) << with_gone(c.record, id);
        }

        plat::finish_folder_changes("D/");
        plat::remove_stale_temp_files("D/");
        EXPECT_EQ(files_in("D"), want);
        EXPECT_EQ(files_in("Outside"), outside);
    }
}
