/*
 * Exercises export_tuned_file and the clone choices against a work folder. An export after an
 * autotune is named "+<name>-Auto.dat", takes its certification from the score and cell count it
 * is given, updates the loaded copies and decodes the written file again. A write that cannot land
 * changes neither the state, the pages flag nor the folder in its way. A clone choice changes only
 * the model and version texts of what is written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/datafile_fixture.h"
#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "mainloop/file_writes.h"
#include "pages/pages_state.h"

using dftest::FileBuilder;

namespace {

class FileExport : public dftest::WorkFolder {};

TEST_F(FileExport, WritesReportsAndDecodesAgain) {
    FileBuilder f;
    f.set_byte("AD", 4, 48);  // not certified
    ASSERT_TRUE(dftest::load(f.text(), "mymap.dat"));
    DataFileState& d = g_datafile;
    g_autotune.map_autotuned = true;
    d.igl_map(0, 0) = 12;
    d.f5_line_index = 7;
    std::string message;
    // Score 85 with 7 cells earns the certification that record AD lacked when the file was
    // loaded.
    ASSERT_TRUE(export_tuned_file(85, 7, message));
    EXPECT_EQ(message, "Your tuned file has been saved as: +mymap-Auto.dat");
    EXPECT_EQ(d.data_file_name, "+mymap-Auto.dat");
    // After the export, the edited cell is also the loaded copy's value.
    EXPECT_EQ(d.igl_map_loaded(0, 0), 12);
    // Comes back as 59 from the written file, not the 7 set above.
    EXPECT_EQ(d.f5_line_index, 59);
    EXPECT_FALSE(g_autotune.map_autotuned);
    EXPECT_TRUE(g_config.car_config.fuel_map_certified);
    // Decoding the file on disk gives the same certification and edit, so both were written and
    // are not only held in memory.
    ASSERT_TRUE(dftest::load(slurp(dir / "DATFILES" / "+mymap-Auto.dat")));
    EXPECT_TRUE(g_config.car_config.fuel_map_certified);
    EXPECT_EQ(g_datafile.igl_map(0, 0), 12);
}

TEST_F(FileExport, FailedWriteChangesNothingAndSaysSo) {
    FileBuilder f;
    ASSERT_TRUE(dftest::load(f.text(), "mymap.dat"));
    // A folder where the new file would go: the rename over it fails.
    std::filesystem::create_directory("DATFILES/~mymap.dat");
    // A non-empty folder at the output name makes the final rename fail instead of replacing it.
    std::filesystem::create_directory("DATFILES/~mymap.dat/keep");
    g_datafile.igl_map(0, 0) = 40;
    g_pages.recalc_on_export = true;
    // Snapshot of the whole file state, compared with the state after the failed export.
    DataFileState before = g_datafile;
    std::string message;
    EXPECT_FALSE(export_tuned_file(0, 0, message));
    EXPECT_EQ(message, "Export failed - ~mymap.dat could not be written");
    EXPECT_EQ(g_datafile.data_file_name, "mymap.dat");
    EXPECT_EQ(g_datafile.data_file_records, before.data_file_records);
    EXPECT_EQ(g_datafile.igl_map, before.igl_map);
    EXPECT_EQ(g_datafile.injector_correction_map, before.injector_correction_map);
    EXPECT_TRUE(g_pages.recalc_on_export);
    EXPECT_TRUE(std::filesystem::is_directory("DATFILES/~mymap.dat/keep"));
}

TEST_F(FileExport, CloneChangesOnlyModelAndVersion) {
    FileBuilder f;
    ASSERT_TRUE(dftest::load(f.text(), "mymap.dat"));
    EXPECT_EQ(clone_menu_line(0), "(0) Export same as import: v5.07  13B-REW ");
    EXPECT_EQ(clone_menu_line(3), "(3) Export clone as v6.07 13B-REW file");
    // 27 is Esc: it returns false and leaves both texts as loaded.
    EXPECT_FALSE(apply_clone_choice(27));  // Esc: nothing, texts kept
    EXPECT_EQ(g_datafile.ecu_version_text, "5.07 ");
    ASSERT_TRUE(apply_clone_choice('3'));
    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message));
    // The written file is the loaded one with only the F3 model text and the F5 version text
    // changed.
    FileBuilder expected = f;
    expected.set_text("F3", 0, "13B-REW ");
    expected.set_text("F5", 0, "6.07 ");
    EXPECT_EQ(slurp(dir / "DATFILES" / "~mymap.dat"), expected.written_text());
    EXPECT_EQ(g_datafile.ecu_version_text, "6.07 ");
    // '0' leaves the texts as they are, now the clone's, while '1' sets the version back to 5.07
    // and keeps the model text.
    ASSERT_TRUE(apply_clone_choice('0'));
    EXPECT_EQ(g_datafile.ecu_version_text, "6.07 ");
    ASSERT_TRUE(apply_clone_choice('1'));
    EXPECT_EQ(g_datafile.ecu_version_text, "5.07 ");
    EXPECT_EQ(g_datafile.ecu_model_text, "13B-REW ");
}

}  // namespace
