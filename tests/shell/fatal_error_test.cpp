#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "../support/temp_folder.h"
#include "config/settings_files.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "mainloop/main_state.h"
#include "mainloop/tweak_log.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/data_file_selector.h"
#include "shell/shell_state.h"
#include "shell/shut_down.h"
#include "ui/error_locations.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

namespace {

int g_end_calls = 0, g_end_code = -1;
void record_end(int code) {
    ++g_end_calls;
    g_end_code = code;
}

// The handler as the program runs it after a failed step, in a fresh working
// folder, without a window, with the process end observed instead of taken.
class FatalError : public ::testing::Test {
protected:
    void SetUp() override {
        plat::screen_open(plat::ScreenMode::Headless);
        prog_clear_variables();
        set_palette();
        saved_hook_ = g_end_process;
        g_end_process = record_end;
        g_end_calls = 0;
        g_end_code = -1;
    }
    void TearDown() override {
        g_end_process = saved_hook_;
        plat::clear_keys();
    }
    // The row as it shows: the text centred on the 150 columns the way the handler rounds.
    static std::string centred(const std::string& text) {
        const int64_t col = plat::round_even(75 - double(text.size()) / 2);
        return std::string(size_t(col - 1), ' ') + text;
    }
    TempFolder folder_;
    EndProcessHook saved_hook_ = nullptr;
};

TEST_F(FatalError, MessageErrorLogAndEnterForEachKindOfError) {
    struct Case { int code, location; std::string message; } cases[] = {
        {70, 105, "Your antivirus software is denying disk access to Quorvane"},
        {52, 3, "Your antivirus software is denying disk access to Quorvane"},
        {258, 110, "Make sure that Quorvane application file is located inside Quorvane folder!"},
        {5, 42, "Quorvane has not been properly installed - read User Manual for help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        plat::cls(0);
        g_end_calls = 0;
        prog_clear_variables();
        set_palette();
        plat::clipboard_set("a copied map");
        // A key typed before the failure must not dismiss the message; Esc does
        // not end it either; Enter does.
        plat::key_push(plat::Key::ch(13));
        plat::keys_script({{0.02, plat::Key::ch(27)}, {0.1, plat::Key::ch(13)}});

        handle_fatal_error(c.code, c.location);

        EXPECT_EQ(g_end_calls, 1);
        EXPECT_EQ(g_end_code, 0);
        EXPECT_FALSE(plat::keys_pending()) << "the message ended before the scripted Enter";
        EXPECT_EQ(plat::screen_row(26, plat::kFontBuiltin), centred(c.message));
        const std::string second = "Error code:" + plat::number_text(c.code) + " -" +
                                   plat::number_text(c.location) + "  Press Enter key to exit";
        EXPECT_EQ(plat::screen_row(28, plat::kFontBuiltin), centred(second));
        EXPECT_EQ(g_ui.message_text, "");
        EXPECT_EQ(plat::clipboard_get(), "");

        const std::string log = plat::read_file(kErrorLogName);
        const std::regex form("(\\d\\d-\\d\\d-\\d{4})\r\n\\d\\d:\\d\\d:\\d\\d\r\n(.*)\r\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(log, m, form)) << log;
        EXPECT_EQ(m[2].str(), "Error code: " + std::to_string(c.code) + " Location: " +
                                  std::to_string(c.location));
    }
    EXPECT_EQ(error_log_text("07-04-2025", "09:05:01", 258, 110),
              "07-04-2025\r\n09:05:01\r\nError code: 258 Location: 110\r\n");
}

TEST_F(FatalError, UnwritableErrorLogStillShowsTheMessageAndEnds) {
    std::filesystem::create_directory(kErrorLogName);  // a folder stands in the file's way
    plat::keys_script({{0.05, plat::Key::ch(13)}});

    handle_fatal_error(70, 12);

    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(plat::screen_row(26, plat::kFontBuiltin),
              centred("Your antivirus software is denying disk access to Quorvane"));
    EXPECT_TRUE(plat::screen_contains("Error code: 70 - 12  Press Enter key to exit"));
    EXPECT_TRUE(std::filesystem::is_directory(kErrorLogName));
}

TEST_F(FatalError, ErrorBeforeThePaletteStillShowsInItsColours) {
    prog_clear_variables();  // failed at the restart point, before any colour was set
    plat::cls(0xFF000000);
    plat::keys_script({{0.05, plat::Key::ch(13)}});
    handle_fatal_error(kOutOfMemoryError, 101);
    const std::string message = fatal_error_message(kOutOfMemoryError);
    bool shown_white = false;
    for (const plat::TextRun& r : plat::text_runs())
        if (r.text == message) shown_white = r.fg == 0xFFFFFFFFu && r.font == plat::kFontBuiltin;
    EXPECT_TRUE(shown_white);
    EXPECT_EQ(fatal_error_message(kOutOfMemoryError),
              "Quorvane has not been properly installed - read User Manual for help");
}

// After the start-up each step that can fail reports its own location, with a
// folder standing in the way of the file it reads or writes (a file in the
// way of the data folder for the data file, which takes a folder of its name
// for a corrupt file); a step that succeeds leaves its caller's location as
// it was.
TEST_F(FatalError, EachStepReportsItsOwnLocation) {
    namespace fs = std::filesystem;
    struct Case {
        const char* step;
        void (*in_the_way)();
        void (*run)();
        int location;
    } cases[] = {
        {"listing the data files", [] { fs::create_directories("DATFILES"); fs::create_directory("DIR$INF0.INF"); },
         list_data_files, kLocDataFileListing},
        {"reading the chosen data file",
         [] { std::ofstream("DATFILES") << "a file"; g_datafile.data_file_name = "chosen.dat"; },
         [] { read_data_file(); }, kLocDataFileRead},
        {"saving the car configuration", [] { fs::create_directories("Resources/Myconfig.bin"); }, save_car_config,
         kLocCarConfigSave},
        {"saving the session options", [] { fs::create_directories("Resources/Options.bin"); },
         save_session_options, kLocSessionOptionsSave},
        {"writing the tweak log", [] { fs::create_directory(kTweakLogName); g_main.scan_number = 1; },
         write_tweak_log, kLocTweakLog},
        {"the exit, saving the session options", [] { fs::create_directories("Resources/Options.bin"); },
         shut_down, kLocSessionOptionsSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TempFolder scratch;
        prog_clear_variables();
        set_palette();
        c.in_the_way();
        plat::set_error_location(kLocStartScreen);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const plat::RuntimeError& e) {
            EXPECT_EQ(e.location, c.location);
        }
        // The handler reads it for an error that carries none (out of memory).
        EXPECT_EQ(plat::error_location(), c.location);
    }
    TempFolder scratch;
    fs::create_directory("Resources");
    plat::set_error_location(kLocStartScreen);
    save_session_options();
    EXPECT_EQ(plat::error_location(), kLocStartScreen);
    plat::set_error_location(0);
}

}  // namespace
