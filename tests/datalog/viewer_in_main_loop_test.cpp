// "A" in the main loop runs the datalog viewer on the loaded file's datalog,
// and the loop acts on how the viewer ended: on to page 4's zone choice, back
// to the file without the autotune, or out of a file whose log blocks it.
#include <filesystem>
#include <fstream>

#include "../support/main_loop_fixture.h"
#include "autotune/autotune_state.h"
#include "datalog/datalog_state.h"
#include "../support/datalog_fixture.h"
#include "views/views_state.h"

namespace mltest {
namespace {

using plat::Key;

class ViewerInMainLoop : public MainLoop {};

TEST_F(ViewerInMainLoop, AutotuneKeyActsOnTheViewersOutcome) {
    const Key kEnter = Key::ch(plat::chr::Enter), kAltUp = Key::ext(plat::scan::AltUp);
    dltest::TestLog clean, single_ended;
    single_ended.rename("WIDEBAND AN1-AN2", "WIDEBAND");
    struct Case {
        const char* name;
        std::string log;
        std::vector<Key> keys;  // in the viewer
        bool zone_choice;       // page 4 in the autotune mode
        LeaveLoop leave;
    };
    const std::string junk = "13B\r\nthis is no datalog\r\n";
    const std::vector<Case> cases = {
        {"a clean log, Enter", block_log_text(clean.layout, clean.blocks), {kEnter}, true, LeaveLoop::Stay},
        {"Q on the statistics", block_log_text(clean.layout, clean.blocks), {Key::ch('Q')}, false, LeaveLoop::Stay},
        {"a warning, Enter twice", block_log_text(single_ended.layout, single_ended.blocks), {kEnter, kEnter}, true,
         LeaveLoop::Stay},
        {"a warning, Q on the dashboard", block_log_text(single_ended.layout, single_ended.blocks),
         {kEnter, Key::ch('Q')}, false, LeaveLoop::Stay},
        {"a blocking log leaves the file", junk, {kEnter}, false, LeaveLoop::Reload},
        {"unless Alt+Up takes it", junk, {kAltUp}, true, LeaveLoop::Stay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_file();
        g_main.leave_loop = LeaveLoop::Stay;
        std::ofstream("DATFILES/mymap.txt", std::ios::binary) << c.log;
        g_datafile.has_datalog = true;
        g_datafile.datalog_file_name = "mymap.txt";
        g_autotune.target_map_override = true;
        g_main.current_page = 2;
        // Enter on the target map screen first, then the viewer's keys.
        std::vector<std::pair<double, Key>> script = {{0.1, kEnter}};
        for (size_t i = 0; i < c.keys.size(); ++i) script.push_back({0.1 * double(i + 2), c.keys[i]});
        plat::keys_script(script);
        pass_with('A');

        EXPECT_EQ(g_main.leave_loop, c.leave);
        EXPECT_EQ(g_autotune.autotune_active, c.zone_choice);
        EXPECT_EQ(g_datalog.datalog_display_name, "mymap");
        if (c.zone_choice) {
            EXPECT_EQ(g_main.current_page, 4);
            EXPECT_EQ(g_views.map_view_mode, ViewGraph2D);
            EXPECT_TRUE(g_views.map_editor_on);
            EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::EffectivePulse);
            EXPECT_TRUE(plat::screen_contains(" Select autotuning zone to generate your tuned fuel map "));
            EXPECT_EQ(row(4).substr(0, 18), "   Log file: mymap");
        } else if (c.leave == LeaveLoop::Stay) {
            EXPECT_EQ(g_main.current_page, 2);
            EXPECT_EQ(row(4).substr(0, 14), "   Settings Pg");
        }
        // Only Q on the statistics view drops an own or pasted target map.
        EXPECT_EQ(g_autotune.target_map_override, c.keys[0] != Key::ch('Q'));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("DATFILES"), {}), 2);
    }
}

}  // namespace
}  // namespace mltest
