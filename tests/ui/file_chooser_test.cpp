/*
 * Checks the open-file chooser on a headless screen, driven by keys queued before each call. The
 * frame hook `look` records whether the title and the filter text were on screen, and each call is
 * then checked for its returned full path. The working directory must be the same afterwards. A
 * second call must not keep the first call's selection, and the kind argument decides which files
 * are listed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../support/temp_folder.h"
#include "platform/chooser.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/file_chooser.h"
#include "ui/palette.h"

namespace {

// Set only by `look`, so they show what the chooser drew while it ran, not what the test drew.
bool g_title_shown = false, g_filter_shown = false;

void look() {
    g_title_shown = plat::screen_contains("Quorvane PFC map file importer");
    g_filter_shown = plat::screen_contains("PFC files (*.dat)");
}

TEST(OpenFileDialog, ImporterTitleFilterAndFullPathWithCurrentFolderKept) {
    TempFolder tmp;
    plat::screen_open(plat::ScreenMode::Headless);
    prog_clear_variables();
    set_palette();
    // Opening for writing and closing at once leaves two empty files, one per kind.
    std::fclose(std::fopen("x.dat", "wb"));
    std::fclose(std::fopen("x.txt", "wb"));
    const auto cwd = std::filesystem::current_path();
    plat::chooser_set_frame_hook(look);

    // "..", "x.dat": the second entry.
    plat::clear_keys();
    // Down moves from ".." to the only listed file, and 13 (Enter) accepts it.
    plat::key_push(plat::Key::ext(plat::scan::Down));
    plat::key_push(plat::Key::ch(13));
    EXPECT_EQ(choose_file_to_open("DAT"), (cwd / "x.dat").string());
    EXPECT_TRUE(g_title_shown);
    EXPECT_TRUE(g_filter_shown);
    EXPECT_EQ(std::filesystem::current_path(), cwd);

    // A second call starts afresh; Esc cancels.
    plat::key_push(plat::Key::ch(27));
    // An empty string is the cancelled result.
    EXPECT_EQ(choose_file_to_open("DAT"), "");

    // Other kinds choose datalogs.
    plat::key_push(plat::Key::ext(plat::scan::Down));
    plat::key_push(plat::Key::ch(13));
    // The same key path now lands on x.txt, so the .dat file is not listed for this kind.
    EXPECT_EQ(choose_file_to_open("LOG"), (cwd / "x.txt").string());
    // Cleared so that choosers in later tests never call `look`.
    plat::chooser_set_frame_hook(nullptr);
}

}  // namespace
