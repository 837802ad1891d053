#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/killed_run.h"
#include "../support/temp_folder.h"
#include "platform/files.h"
#include "platform/folder_change.h"

using plat::FolderChange;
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

}  // namespace

// The record names every file whatever bytes its name holds, one line per
// rename; it reads back as written.
TEST(FolderChange, RecordRoundTrip) {
    const std::vector<FolderChange::Step> simple = {{false, "Car A.dat", ".qv-park-7-1"},
                                                    {true, ".qv-7-2.tmp", "Car A.dat"}};
    EXPECT_EQ(plat::folder_change_record(simple),
              "Quorvane folder change 1\npark Car%20A.dat .qv-park-7-1\nplace .qv-7-2.tmp Car%20A.dat\nend\n");

    const std::string odd = "100% \"odd\"\nname\t\xE9" + std::string(230, 'L') + ".txt";
    const std::vector<FolderChange::Step> steps = {
        {false, odd, ".qv-park-12-3"}, {false, "b.dat", ".qv-park-12-4"}, {true, ".qv-12-5.tmp", odd}};
    std::vector<FolderChange::Step> back;
    ASSERT_TRUE(plat::read_folder_change_record(plat::folder_change_record(steps), back));
    EXPECT_TRUE(back == steps);
}

// Only a whole record of this form is acted on: no step may name a file
// outside the folder or a parked or temporary name of another form.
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
    };
    std::vector<FolderChange::Step> steps;
    for (const char* body : bodies) EXPECT_FALSE(plat::read_folder_change_record(head + body, steps)) << body;
    EXPECT_FALSE(plat::read_folder_change_record("Quorvane folder change 2\npark a .qv-park-1-1\nend\n", steps));
}

// The start-up settles only the changes of a process that is gone, and
// leaves a record it cannot read as it is.
TEST(FolderChange, OnlyChangesOfAProcessThatIsGoneAreSettled) {
    TempFolder folder;
    const std::string gone = std::to_string(ended_process());
    std::filesystem::create_directory("D");
    const auto put = [](const std::string& name, const std::string& data) {
        std::ofstream("D/" + name, std::ios::binary) << data;
    };
    // Two deletes, each with its datalog parked and its data file not yet.
    const std::string running =
        plat::folder_change_record({{false, "Run.txt", ".qv-park-1-1"}, {false, "Run.dat", ".qv-park-1-2"}});
    const std::string cut = plat::folder_change_record(
        {{false, "Cut.txt", ".qv-park-" + gone + "-1"}, {false, "Cut.dat", ".qv-park-" + gone + "-2"}});
    put(".qv-change-1-3", running);
    put(".qv-park-1-1", "run log");
    put("Run.dat", "run");
    put(".qv-change-" + gone + "-3", cut);
    put(".qv-park-" + gone + "-1", "cut log");
    put("Cut.dat", "cut");
    const std::string unread = "Quorvane folder change 1\nend\n";
    put(".qv-change-" + gone + "-4", unread);

    EXPECT_EQ(plat::finish_folder_changes("D/"), 1);
    const std::map<std::string, std::string> want = {
        {".qv-change-1-3", running}, {".qv-park-1-1", "run log"}, {"Run.dat", "run"},
        {"Cut.txt", "cut log"},      {"Cut.dat", "cut"},          {".qv-change-" + gone + "-4", unread}};
    EXPECT_EQ(files_in("D"), want);
}

// However often the program is killed, first in the middle of a change and
// then while the next starts settle it (after any step of theirs, once or
// twice in a row), the folder ends exactly as it was before the change, or
// exactly as after it when the change's last rename was done. So it does for
// the record an earlier version wrote, which has no marks, and for the one
// such a version left when its settling was cut short after it had put the
// old files back: a new file the record cannot prove it placed stays.
TEST(FolderChange, SettlingKilledAtAnyStepEndsBeforeOrAfter) {
    TempFolder folder;
    const std::string gone = std::to_string(ended_process());
    const Files pair = {{"Car.dat", "old"}, {"Car.txt", "old log"}, {"Other.dat", "o"}};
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
    // From `start`, settled with kills after every step, once and twice in a row.
    const auto settles_to = [&](const Files& start, const Files& want) {
        for (int k2 = 1;; ++k2) {
            set_files("D", start);
            if (!killed_after(k2, settle)) {
                EXPECT_EQ(files_in("D"), want) << "not killed";
                return;
            }
            const Files cut = files_in("D");
            settle();
            EXPECT_EQ(files_in("D"), want) << "killed after step " << k2;
            for (int k3 = 1;; ++k3) {
                set_files("D", cut);
                if (!killed_after(k3, settle)) break;
                settle();
                EXPECT_EQ(files_in("D"), want) << "killed after steps " << k2 << " and " << k3;
            }
        }
    };

    for (const Scenario& sc : scenarios) {
        for (int k1 = 1;; ++k1) {
            SCOPED_TRACE(std::string(sc.what) + ", the change killed after step " + std::to_string(k1));
            set_files("D", pair);
            set_files("S", sc.incoming);
            const bool killed = killed_after(k1, [&] {
                FolderChange change("D/");
                for (const std::string& name : sc.parked) change.park(name);
                for (const auto& [name, data] : sc.incoming) ASSERT_TRUE(change.copy_in("S/" + name, name));
                change.make();
            });
            if (!killed) break;
            const Files cut = files_in("D");
            const Files& want = k1 >= sc.made_at ? sc.after : pair;
            settles_to(cut, want);
            // The same files with a record as an earlier version wrote it.
            Files unmarked = cut;
            for (auto& [name, data] : unmarked)
                if (name.rfind(".qv-change-", 0) == 0) data.erase(data.find("end\n") + 4);
            SCOPED_TRACE("without marks");
            settles_to(unmarked, want);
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
    settles_to({{"Car.dat", "mine"}, {"Car.txt", "my log"}, {".qv-" + gone + "-3.tmp", "new log"},
                {".qv-change-" + gone + "-1", record}},
               {{"Car.dat", "mine"}, {"Car.txt", "my log"}});
}

// A record settles only files it can call its own: one whose parked or
// temporary names belong to another process than its own, and two records
// that name the same parked file, are left as they are with their files.
TEST(FolderChange, ARecordThatCannotOwnItsFilesTouchesNothing) {
    TempFolder folder;
    const std::string p = std::to_string(ended_process()), q = std::to_string(ended_process());
    const auto record = [](const std::vector<FolderChange::Step>& steps, const char* marks) {
        return plat::folder_change_record(steps) + marks;
    };
    const Files files = {
        // A delete of Car, made: its parked files may go.
        {".qv-change-" + p + "-3", record({{false, "Car.txt", ".qv-park-" + p + "-1"},
                                          {false, "Car.dat", ".qv-park-" + p + "-2"}},
                                         "rename 1\nrename 2\nmade\n")},
        {".qv-park-" + p + "-1", "car log"},
        // A record of the same process that names Car's parked file as Old's.
        {".qv-change-" + p + "-4", record({{false, "Old.dat", ".qv-park-" + p + "-2"}}, "rename 1\nmade\n")},
        {".qv-park-" + p + "-2", "car"},
        // A record of one process naming another's parked file.
        {".qv-change-" + p + "-5", record({{false, "Van.dat", ".qv-park-" + q + "-1"}}, "rename 1\nmade\n")},
        {".qv-park-" + q + "-1", "van"},
    };
    set_files("D", files);
    EXPECT_EQ(plat::finish_folder_changes("D/"), 0);
    EXPECT_EQ(files_in("D"), files);
}
