// The fuel injectors (14) and data integrity (15) pages through the running
// main loop: a scan reports their findings with the hardware note, T tweaks
// each one, X exports the tweaked injector words, overlap and user cells with
// the base map rescaled once and every record written once, the tweak log
// lists them, and a second scan of the exported file finds nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "../pages/injector_fixture.h"
#include "../support/main_loop_fixture.h"
#include "datafile/datafile.h"
#include "mainloop/file_writes.h"
#include "mainloop/ratings_report.h"
#include "mainloop/tweak_log.h"
#include "pages/pages_state.h"
#include "ui/ui_state.h"

namespace mltest {
namespace {

using injtest::word;

class InjectorPagesLoop : public MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        // Page 14: rotor factors for bigger primaries, staging at 35 %, a
        // minimum secondary pulse too short for 950 cc/min secondaries (whose
        // lag table is still the stock one: a hardware note), overlap row 1
        // too short. Page 15: switch-box data and record 9F repeated before F5.
        file = injtest::injector_file({word(0, 36000), word(1, 36000), word(7, 950), word(3, 32783),
                                       word(5, 32783), word(8, 350), injtest::overlap(1, 1)});
        file.set_text("AD", 0, "ABC");
        file_bytes = file.text();
        file_bytes.insert(file_bytes.find("\r\nF5") + 2, file.r("9F") + "\r\n");
        load_with_real_pages({14, 15, 16});
    }
};

TEST_F(InjectorPagesLoop, ScanTweakAllExportAndRescan) {
    scan();
    ASSERT_NO_FATAL_FAILURE(expect_faults({"Wrong primary injector scaling", "Wrong injector staging",
                                           "No unstable injection protection", "Too abrupt injector overlap event",
                                           "Tweak to clear custom FC-Box data", "Tweak to clear antilag FC-Box data",
                                           " 1 redundant/bad data segments"}));
    EXPECT_EQ(g_reports, 1);
    EXPECT_EQ(g_main.current_page, 14);
    EXPECT_TRUE(g_main.hardware_issue_note);
    draw_report_page();
    // The report's rows (the page behind it shows through the gaps).
    for (const auto& [r, name, count] : {std::tuple{43, "Fuel injectors setup", " 4"},
                                         std::tuple{45, "PFC internal data integrity", " 3"}}) {
        EXPECT_EQ(row(r).substr(24, std::string(name).size()), name);
        EXPECT_EQ(row(r).substr(58, 2), count);
        EXPECT_EQ(row(r).substr(67, 2), " 0");
    }
    EXPECT_EQ(row(43).substr(45, 1), "*");
    EXPECT_EQ(row(50).substr(4), "* Some hardware related problems still require your manual intervention.");

    const MapGrid base = g_datafile.base_fuel_map;
    ASSERT_NO_FATAL_FAILURE(tweak_each(7));
    EXPECT_TRUE(g_pages.injector_rescale_pending);
    pass_with('X');
    ASSERT_EQ(g_datafile.data_file_name, "~mymap.dat");
    EXPECT_FALSE(g_pages.injector_rescale_pending);

    // The exported file: every record once, in ascending id order, record
    // AD's switch-box cells blank.
    const std::string exported = slurp(dir / "DATFILES" / "~mymap.dat");
    std::istringstream lines(exported);
    std::vector<std::string> ids;
    for (std::string line; std::getline(lines, line);) ids.push_back(line.substr(0, 2));
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(exported.substr(exported.find("\r\nAD") + 2, 8), "AD202020");

    // Read back: the tweaked words and overlap; the base map rescaled by the
    // factors' ratio, once.
    const DataFileState& d = g_datafile;
    const std::array<float, 10> words = {32604, 32932, 32768, 32783, 32768, 32783, 550, 950, 300, 175};
    EXPECT_EQ(d.injector_data, words);
    EXPECT_EQ(d.injector_overlap[1], 2);
    const double ratio = 72000.0 / (double(float(199 * 163.84)) + double(float(201 * 163.84)));
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p)
            ASSERT_NEAR(d.base_fuel_map(n, p), base(n, p) * ratio, 0.0021) << "N" << n << " P" << p;
    const MapGrid exported_base = d.base_fuel_map;
    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message)) << message;
    EXPECT_EQ(g_datafile.base_fuel_map, exported_base);

    // A second scan of the export finds nothing; the note goes with it.
    scan();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;

    const std::string log = slurp(dir / kTweakLogName);
    for (const std::string& text :
         {std::string("** Base fuel map recalculated for new Primary injector scaling **\r\n"),
          std::string("Fuel injectors setup\r\n====================\r\r\n"
                      "(1) Corrected Wrong primary injector scaling\r\n"
                      "(2) Corrected Wrong injector staging\r\n"
                      "(3) Corrected No unstable injection protection\r\n"
                      "(4) Corrected Too abrupt injector overlap event\r\n"),
          std::string("PFC internal data integrity\r\n===========================\r\r\n"
                      "(1) Cleared unused custom FC-Box switch control data\r\n"
                      "(2) Cleared unused custom FC-Box antilag switch data\r\n"
                      "(3) Cleaned  1 redundant/bad data segments\r\n")})
        EXPECT_NE(log.find(text), std::string::npos) << text << log;
}

}  // namespace
}  // namespace mltest
