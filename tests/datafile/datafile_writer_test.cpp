#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "config/config_state.h"
#include "mainloop/file_writes.h"
#include "pages/pages_state.h"

using dftest::FileBuilder;

namespace {

// The records the writer makes of the loaded state with the program's requests
// as they stand, and one of them by id.
std::array<std::string, kRecordCount + 1> g_written;
void encode_records() { g_written = build_written_file(g_datafile, current_writer_requests()).records; }
std::string& record(const char* id) { return g_written[size_t(record_slot_of(id))]; }

// The pre-processing of the loaded state with the program's requests as they stand.
WrittenFile preprocessed() {
    WrittenFile f = start_written_file(g_datafile, current_writer_requests());
    preprocess_maps(g_datafile, f);
    return f;
}

class DataFileWriter : public dftest::WorkFolder {};

TEST_F(DataFileWriter, RoundTripWithNoChange) {
    FileBuilder f;
    f.notes = {"TT first note", "TT second, with text", "TT last"};
    for (std::string& r : f.rec)  // lower-case digits come back upper case
        for (size_t k = 2; k < r.size(); ++k) r[k] = char(std::tolower(r[k]));
    ASSERT_TRUE(dftest::load(f.text(), "mymap.dat"));
    ASSERT_TRUE(write_loaded_file());
    EXPECT_EQ(g_datafile.data_file_name, "~mymap.dat");
    std::string written = slurp(dir / "DATFILES" / "~mymap.dat");
    EXPECT_EQ(written, f.written_text());

    // Read again: the same records, the notes with an empty line after all but the last.
    ASSERT_TRUE(dftest::load(written, "~mymap.dat"));
    EXPECT_EQ(g_datafile.note_line_count, 3);
    EXPECT_EQ(g_datafile.raw_file_lines[60], "TT first note");
    EXPECT_EQ(g_datafile.raw_file_lines[61], "");
    ASSERT_TRUE(write_loaded_file());
    EXPECT_EQ(g_datafile.data_file_name, "~mymap.dat");
    EXPECT_EQ(slurp(dir / "DATFILES" / "~mymap.dat"), written);
}

TEST_F(DataFileWriter, RecordNinetySevenMissingGives59Records) {
    FileBuilder f;
    f.r("97").clear();
    ASSERT_TRUE(dftest::load(f.text()));
    ASSERT_TRUE(write_loaded_file());
    std::string written = slurp(dir / "DATFILES" / "~mymap.dat");
    EXPECT_EQ(written, f.written_text());
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 59);
}

TEST_F(DataFileWriter, ReadsTheChosenFileFromTheDataFolder) {
    FileBuilder f;
    {
        FILE* out = std::fopen("DATFILES/pick.dat", "wb");
        std::string t = f.text();
        std::fwrite(t.data(), 1, t.size(), out);
        std::fclose(out);
    }
    dftest::fresh_state();
    g_datafile.data_file_name = "pick.dat";
    EXPECT_TRUE(read_data_file());
}

TEST(DataFileEncoding, EdgeCasesOfTheFormat) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    DataFileState& d = g_datafile;
    d.fan_temp = {0, 85, 95, 100};
    d.rev_limit_rpm = 8000;
    d.cranking_pw_ms[0] = 0.25f;   // 62.5 rounds to 62
    d.igl_map(0, 0) = 230;
    d.injector_correction_map(0, 0) = 1.0f;
    d.base_fuel_map(0, 0) = 262.14f;
    encode_records();
    EXPECT_EQ(record("7F"), "7FA5AFB4");
    EXPECT_EQ(record("B8").substr(2, 4), "401F");
    EXPECT_EQ(record("8E").substr(2, 4), "3E00");
    EXPECT_EQ(record("76").substr(2, 2), "FF");
    EXPECT_EQ(record("86").substr(2, 2), "80");
    EXPECT_EQ(record("B0").substr(2, 4), "FFFF");
}

TEST(DataFileEncoding, ValuesAreClampedNeverWrapped) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    DataFileState& d = g_datafile;
    d.igt_map(0, 0) = -35;            // below -25: written as -25
    d.igl_map(0, 0) = 300;            // above 230
    d.base_fuel_map(0, 0) = 300;      // above 262.14 ms
    d.base_fuel_map(0, 1) = -1;
    d.cranking_pw_ms[0] = 1000;       // word above 65535
    d.igl_dwell_angle[0] = 300;       // byte above 255: FF, not 2C
    d.fan_temp = {0, -100, 5, 300};   // each still two digits
    d.ecu_model_text = std::string("\x05") + "13B-REW";
    d.ecu_version_text = "5.0";       // short text: blanks fill the record
    encode_records();
    EXPECT_EQ(record("81").substr(2, 2), "00");
    EXPECT_EQ(record("76").substr(2, 2), "FF");
    EXPECT_EQ(record("B0").substr(2, 8), "FFFF0000");
    EXPECT_EQ(record("8E").substr(2, 4), "FFFF");
    EXPECT_EQ(record("9B").substr(2, 2), "FF");
    EXPECT_EQ(record("7F"), "7F0055FF");
    EXPECT_EQ(record("F3"), "F3053133422D524557");
    EXPECT_EQ(record("F5"), "F5352E302020");
    for (int s = 1; s <= kRecordCount; ++s) EXPECT_EQ(int(g_written[size_t(s)].size()), record_size_table[s]) << s;

    HexPairs h = hex_pair_split(70000);
    EXPECT_STREQ(h.high, "FF");
    EXPECT_STREQ(h.low, "FF");
    h = hex_pair_split(-3);
    EXPECT_STREQ(h.low, "00");
    h = hex_pair_split(8000);
    EXPECT_STREQ(h.high, "1F");
    EXPECT_STREQ(h.low, "40");
}

TEST(DataFileEncoding, SwitchBytesFollowTheSpecialFunctions) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    const auto& loaded = g_datafile.data_file_records;
    std::string ab_tail = loaded[size_t(record_slot_of("AB"))].substr(4),
                aa_tail = loaded[size_t(record_slot_of("AA"))].substr(4);
    g_datafile.special_function_on = {true, true, false, true, false};
    encode_records();
    EXPECT_EQ(record("D6").substr(0, 12), "D60000FF00FF");
    EXPECT_EQ(record("AB").substr(0, 4), "AB00");
    EXPECT_EQ(record("A8").substr(0, 4), "A800");
    EXPECT_EQ(record("A9").substr(0, 4), "A9FF");
    EXPECT_EQ(record("AA"), "AA00" + aa_tail);
    EXPECT_EQ(record("AB").substr(4), ab_tail);
    g_datafile.special_function_on[0] = false;
    encode_records();
    EXPECT_EQ(record("AB").substr(0, 4), "ABFF");
}

struct NameCase {
    const char* loaded;
    int autotuned, regenerated, two_step;
    const char* written;
};

TEST(DataFileEncoding, OutputNames) {
    const NameCase cases[] = {
        {"mymap.dat", 0, 0, 0, "~mymap.dat"},
        {"~mymap.dat", 0, 0, 0, "~mymap.dat"},
        {"+mymap.dat", 0, 0, 0, "~mymap.dat"},
        {"mymap.dat", -1, 0, 0, "+mymap-Auto.dat"},
        {"+mymap-Auto.dat", -1, 0, 0, "+mymap-Auto-Auto.dat"},
        {"mymap.dat", 0, 0, -1, "~mymap-Drag.dat"},
        {"~mymap-Drag.dat", 0, 0, -1, "~mymap-Drag.dat"},
        {"mymap.dat", -1, -1, 0, "+RG-mymap-Auto.dat"},
    };
    for (const NameCase& c : cases) {
        WriterRequests in;
        in.map_autotuned = c.autotuned != 0;
        in.maps_regenerated = c.regenerated != 0;
        in.two_step_launch = c.two_step != 0;
        EXPECT_EQ(output_file_name(c.loaded, in), c.written) << c.loaded;
    }
}

// The export and the autotuned export are written under the pairing rule:
// without a case twin of the loaded file, over an earlier file whose name
// differs only in case (keeping its spelling); beside a twin, under exactly
// their own spelling, leaving every other spelling alone.
TEST_F(DataFileWriter, WrittenNamesFollowThePairingRule) {
    using Files = std::map<std::string, std::string>;
    struct Row {
        const char* what;
        Files folder;  // DATFILES before ("*": the loaded file's bytes)
        const char* loaded;
        bool autotuned;
        const char* written;
    } rows[] = {
        {"no twin: an earlier export of another case is replaced", {{"car.dat", "*"}, {"~Car.dat", "e"}}, "car.dat",
         false, "~Car.dat"},
        {"no twin: the same for the autotuned export", {{"car.dat", "*"}, {"+CAR-auto.dat", "e"}}, "car.dat", true,
         "+CAR-auto.dat"},
        {"no twin: two other spellings, neither is chosen", {{"car.dat", "*"}, {"~Car.dat", "e"}, {"~CAR.dat", "f"}},
         "car.dat", false, "~car.dat"},
        {"twins: the other's export stays", {{"Car.dat", "D"}, {"car.dat", "*"}, {"~Car.dat", "e"}}, "car.dat", false,
         "~car.dat"},
        {"twins: its own export is replaced",
         {{"Car.dat", "*"}, {"car.dat", "d"}, {"~Car.dat", "e"}, {"~car.dat", "f"}}, "Car.dat", false, "~Car.dat"},
        {"twins: the autotuned export keeps its own spelling",
         {{"Car.dat", "D"}, {"car.dat", "*"}, {"+Car-Auto.dat", "e"}}, "car.dat", true, "+car-Auto.dat"},
        {"twins by the ending: each its own", {{"Car.dat", "D"}, {"Car.DAT", "*"}, {"~Car.dat", "e"}}, "Car.DAT", false,
         "~Car.DAT"},
    };
    const std::string text = FileBuilder().text();
    const auto folder_files = [&] {
        Files got;
        for (const auto& e : std::filesystem::directory_iterator(dir / "DATFILES"))
            got[e.path().filename().string()] = slurp(e.path());
        return got;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(dir / "DATFILES");
        std::filesystem::create_directory(dir / "DATFILES");
        Files want;
        for (const auto& [name, data] : r.folder) {
            want[name] = data == "*" ? text : data;
            std::ofstream(dir / "DATFILES" / name, std::ios::binary) << want[name];
        }
        ASSERT_TRUE(dftest::load(text, r.loaded));
        WriterRequests in = current_writer_requests();
        in.map_autotuned = r.autotuned;
        ASSERT_TRUE(write_data_file(in));
        EXPECT_EQ(g_datafile.data_file_name, r.written);
        want[r.written] = data_file_text();  // what was just written
        const Files got = folder_files();
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [name, data] : want) EXPECT_TRUE(got.count(name) && got.at(name) == data) << name;
    }
}

TEST(DataFilePreprocess, CorrectionMergeSkipsCellsBeyondTheLimit) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    DataFileState& d = g_datafile;
    d.base_fuel_map(0, 0) = 200;
    d.injector_correction_map(0, 0) = 1.4f;
    d.base_fuel_map(1, 0) = 10;
    d.injector_correction_map(1, 0) = 1.5f;
    g_pages.recalc_on_export = true;
    g_config.session_toggles.recalc_fuel_map = true;
    const WrittenFile w = preprocessed();
    EXPECT_EQ(w.base_fuel_map(0, 0), 200);
    EXPECT_EQ(w.injector_correction_map(0, 0), 1.4f);
    EXPECT_EQ(w.base_fuel_map(1, 0), 15);
    EXPECT_EQ(w.injector_correction_map(1, 0), 1);
    EXPECT_FALSE(w.requests.recalc_on_export);
    EXPECT_FALSE(w.requests.recalc_fuel_map);
}

// A flat base map of 2 ms without correction, warm-up break points 5000 and
// 15000 and the given loaded operating-temperature factors.
void warm_up_merge_file(float low, float high) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    DataFileState& d = g_datafile;
    d.water_temp_factor_low_pim_loaded[0] = low;
    d.water_temp_factor_high_pim_loaded[0] = high;
    d.water_temp_pim_low = 5000;
    d.water_temp_pim_high = 15000;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            d.base_fuel_map(n, p) = 2;
            d.injector_correction_map(n, p) = 1;
        }
}

TEST(DataFilePreprocess, WarmUpMergeAppliesOneFactorPerCell) {
    warm_up_merge_file(1.1f, 1.0f);
    g_pages.water_factor_merge_low = true;
    const WrittenFile w = preprocessed();
    EXPECT_FLOAT_EQ(w.base_fuel_map(3, 4), 2.2f);   // 5000: low factor only, once
    EXPECT_FLOAT_EQ(w.base_fuel_map(3, 9), 2.1f);   // 10000: halfway, 1.05
    EXPECT_FLOAT_EQ(w.base_fuel_map(3, 14), 2.0f);  // 15000: high factor
    EXPECT_FALSE(w.requests.water_factor_merge_low);
}

// Only the column whose merge request is set is folded into the base map; the
// other keeps its factor in record 8F, so it counts as 1 (a high-load factor
// folded in as well would be applied twice on boost). Break points 5000 and
// 15000, loaded factors 1.1 (low) and 1.2 (high), a flat map of 2 ms.
TEST(DataFilePreprocess, WarmUpMergeFoldsOnlyTheRequestedColumns) {
    struct Case {
        const char* name;
        bool low, high;             // merge requests
        float p4, p9, p14, p19;     // base pulse at PIM 5000, 10000, 15000, 20000
    };
    const Case cases[] = {
        {"low column only: boost rows unchanged", true, false, 2.2f, 2.1f, 2.0f, 2.0f},
        {"high column only", false, true, 2.0f, 2.2f, 2.4f, 2.4f},
        {"both columns", true, true, 2.2f, 2.3f, 2.4f, 2.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warm_up_merge_file(1.1f, 1.2f);
        g_pages.water_factor_merge_low = c.low;
        g_pages.water_factor_merge_high = c.high;
        const WrittenFile w = preprocessed();
        EXPECT_FLOAT_EQ(w.base_fuel_map(7, 4), c.p4);
        EXPECT_FLOAT_EQ(w.base_fuel_map(7, 9), c.p9);
        EXPECT_FLOAT_EQ(w.base_fuel_map(7, 14), c.p14);
        EXPECT_FLOAT_EQ(w.base_fuel_map(7, 19), c.p19);
        EXPECT_FALSE(w.requests.water_factor_merge_low);
        EXPECT_FALSE(w.requests.water_factor_merge_high);
    }
}

TEST_F(DataFileWriter, InjectorRescaleIsAppliedOnce) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    DataFileState& d = g_datafile;
    d.base_fuel_map(5, 5) = 4;
    d.injector_data_loaded[0] = d.injector_data_loaded[1] = 1000;
    d.injector_data[0] = d.injector_data[1] = 2000;
    g_pages.injector_rescale_pending = true;
    const WrittenFile w = preprocessed();
    EXPECT_EQ(w.base_fuel_map(5, 5), 2);
    EXPECT_FALSE(w.requests.injector_rescale_pending);
    // Written twice: the second write does not rescale again.
    ASSERT_TRUE(write_loaded_file());
    EXPECT_EQ(d.base_fuel_map(5, 5), 2);
    EXPECT_FALSE(g_pages.injector_rescale_pending);
    ASSERT_TRUE(write_loaded_file());
    EXPECT_EQ(d.base_fuel_map(5, 5), 2);
}

TEST(DataFilePreprocess, BoostOffsetRegenerationPasses) {
    // A reading of 98 mmHg with PIM steps of 1000 kg/m2: passes of 73 and 27.
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    DataFileState& d = g_datafile;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) d.injector_correction_map(n, p) = 1;
    g_pages.boost_offset_changed = true;
    g_pages.boost_calibration_mode = true;
    g_pages.boost_reading_mmhg = 98;
    d.boost_sensor_offset = 2.0f;
    d.boost_target_kgcm2 = {0.5f, 1.0f, 1.9f, 2.0f};
    const WrittenFile w = preprocessed();
    EXPECT_EQ(w.min_pim_step_mmhg, 73);
    EXPECT_EQ(w.pim_shift_mmhg, 27);
    EXPECT_FALSE(w.requests.boost_calibration_mode);
    EXPECT_TRUE(w.requests.boost_offset_changed);
    EXPECT_FLOAT_EQ(w.boost_target_kgcm2[0], 0.65f);  // 98 mmHg = 0.133 kg/cm2, 3 steps of 0.05
    EXPECT_FLOAT_EQ(w.boost_target_kgcm2[2], 2.0f);   // capped at the sensor's ceiling
}

TEST(DataFilePreprocess, BoostOffsetRegenerationEndsWithAStepBelowOneUnit) {
    // PIM steps of 12 kg/m2 pass the scaling check but give 0 mmHg per pass.
    FileBuilder f;
    for (int x = 0; x < 20; ++x) f.set_word("8A", 2 * x, 5000 + 12 * x);
    ASSERT_TRUE(dftest::load(f.text()));
    DataFileState& d = g_datafile;
    ASSERT_FALSE(d.pim_scaling_suspect);
    g_pages.boost_offset_changed = true;
    g_pages.boost_calibration_mode = true;
    g_pages.boost_reading_mmhg = 40;
    const WrittenFile w = preprocessed();
    EXPECT_EQ(w.min_pim_step_mmhg, 0);
    EXPECT_EQ(w.pim_shift_mmhg, 42);
}

TEST(DataFilePreprocess, TwoStepLaunchBlendsAndClampsIgt) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    DataFileState& d = g_datafile;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            d.igl_map(n, p) = 20;
            d.igt_map(n, p) = 5;
            d.base_fuel_map(n, p) = 10;
        }
    d.igl_map(14, 8) = -30;
    d.igt_map(14, 8) = -38;
    g_config.session_toggles.two_step_requested = true;
    g_config.car_config.two_step_launch = true;
    g_config.launch_rpm_column = 16;
    g_config.launch_igl = -10;
    g_config.launch_igt_split = 15;
    const WrittenFile w = preprocessed();
    EXPECT_EQ(w.rev_limit_rpm, 8300);
    EXPECT_EQ(w.igl_map(16, 8), -10);
    EXPECT_EQ(w.igt_map(17, 14), -25);
    EXPECT_FLOAT_EQ(w.base_fuel_map(17, 8), 11);
    EXPECT_EQ(w.igl_map(18, 8), 5);              // floor((20 - 10) / 2)
    EXPECT_EQ(w.igt_map(18, 8), 5 - 15);         // 5 - floor((15 + 15) / 2)
    EXPECT_FLOAT_EQ(w.base_fuel_map(18, 8), 10.5f);
    EXPECT_EQ(w.igl_map(15, 8), -20);            // floor((-30 - 10) / 2)
    EXPECT_EQ(w.igt_map(15, 8), -25);            // -20 - floor((8 + 15) / 2) = -31
    EXPECT_EQ(w.igl_map(16, 7), 20);             // row outside the launch rows
    EXPECT_FALSE(w.requests.two_step_requested);
}

}  // namespace

namespace {

// The fuzzing step checks that an accepted file written back is accepted and
// stable; run it on built files so that those checks hold in every test run.
TEST(DataFileFuzzEntry, BuiltFilesPassTheWriteBackChecks) {
    FileBuilder valid;
    FileBuilder with_notes;
    with_notes.notes = {"TT a", "TT b"};
    with_notes.eol = "\n";
    FileBuilder no97;
    no97.r("97").clear();
    no97.r("AD") = "AD2020202020202020";
    for (const FileBuilder* f : {&valid, &with_notes, &no97}) {
        std::string t = f->text();
        EXPECT_EQ(datafile_fuzz_one(reinterpret_cast<const uint8_t*>(t.data()), t.size()), 0);
    }
    EXPECT_EQ(datafile_fuzz_one(nullptr, 0), 0);
}

}  // namespace
