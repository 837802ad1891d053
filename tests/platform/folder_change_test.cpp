#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "platform/folder_change.h"

using plat::FolderChange;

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
    };
    std::vector<FolderChange::Step> steps;
    for (const char* body : bodies) EXPECT_FALSE(plat::read_folder_change_record(head + body, steps)) << body;
    EXPECT_FALSE(plat::read_folder_change_record("Quorvane folder change 2\npark a .qv-park-1-1\nend\n", steps));
}

// The start-up settles only the changes of a process that is gone, and
// leaves a record it cannot read as it is.
TEST(FolderChange, OnlyChangesOfAProcessThatIsGoneAreSettled) {
    TempFolder folder;
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);
    std::filesystem::create_directory("D");
    const auto put = [](const std::string& name, const std::string& data) {
        std::ofstream("D/" + name, std::ios::binary) << data;
    };
    const auto files = [] {
        std::map<std::string, std::string> got;
        for (const auto& e : std::filesystem::directory_iterator("D")) {
            std::ifstream in(e.path(), std::ios::binary);
            got[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return got;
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
    EXPECT_EQ(files(), want);
}
