#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "../support/data_folder_maker.h"
#include "../support/temp_folder.h"
#include "shell/data_file_selector.h"
#include "shell/data_folder.h"
#include "shell/shell_state.h"

// The pairing over a generated folder with case twins, as the routine and as
// the listing's light blue (which lists the 999 names that sort last).
TEST(DataFolder, PairingOverAGeneratedFolder) {
    TempFolder folder;
    std::filesystem::create_directory("DATFILES");
    const std::map<std::string, std::string> want = folder_maker::make_data_folder("DATFILES", 1200);

    const DatalogPairing pairs(data_folder_names("DATFILES/"));
    int paired = 0;
    for (const auto& [dat, log] : want) {
        EXPECT_EQ(pairs.datalog_of(dat), log) << dat;
        paired += !log.empty();
        if (!log.empty()) {
            EXPECT_EQ(pairs.owners_of(log), 1) << log;
        }
    }
    EXPECT_GT(paired, 150);

    prog_clear_variables();
    list_data_files();
    ASSERT_EQ(g_shell.data_file_count, 999);
    for (int i = 0; i < g_shell.data_file_count; ++i) {
        const std::string& listed = g_shell.data_file_listed_names[size_t(i)];
        ASSERT_EQ(want.count(listed), 1u) << listed;
        EXPECT_EQ(g_shell.data_file_has_log[size_t(i)], !want.at(listed).empty()) << listed;
    }
}

// A parked file carries its own name; other names are not parked files.
TEST(DataFolder, ParkedNames) {
    struct Case { const char* path; const char* name; long pid; } cases[] = {
        {"DATFILES/.qv-park-42-7-Car.txt", "Car.txt", 42},
        {".qv-park-1-1-a-b-c.txt", "a-b-c.txt", 1},
        {"DATFILES/.qv-park-42-Car.txt", "", 0},
        {"DATFILES/.qv-park-x-1-Car.txt", "", 0},
        {"DATFILES/.qv-park-42-7-", "", 0},
        {"DATFILES/Car.txt", "", 0},
    };
    for (const Case& c : cases) {
        long pid = 0;
        EXPECT_EQ(parked_name(c.path, &pid), c.name) << c.path;
        EXPECT_EQ(pid, c.pid) << c.path;
    }
}
