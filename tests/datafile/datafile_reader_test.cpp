/*
 * Exercises the reader's verdict on whole data files: whether a file is accepted, which notice it
 * gives, and how many records it lacks. Each case builds text from a FileBuilder, loads it through
 * dftest::load, which clears the shared globals, and then inspects data_file_notice and
 * g_datafile. The cases cover record lengths and trimming, letter case, line ends, note lines,
 * junk bytes, line limits, locks, the car configuration in AD, and the 1 MiB read cap. The cap
 * test works on real files in a scratch folder with a read hook installed.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "config/config_state.h"
#include "platform/files.h"

using dftest::FileBuilder;

namespace {

// The exact notice texts data_file_notice is expected to return. An accepted file gives the empty
// string.
const char* const kCorrupt = "Corrupt Datafile - Select another file";
const char* const kIncompatible = "Incompatible Datafile - Select another file";
const char* const kLocked = "Some tables are locked - refer to user manual to unlock";

// The builder is taken by value so the caller's copy keeps its line ends.
std::string with_line_ends(FileBuilder f, const char* eol) {
    f.eol = eol;
    return f.text();
}

// Every record carries `extra` more characters at its end ("0" digits).
void lengthen_all(FileBuilder& f, int extra) {
    // Cleared records are skipped, so a removed record stays missing.
    for (int s = 1; s <= kRecordCount; ++s)
        if (!f.rec[s].empty()) f.rec[s] += std::string(size_t(extra), '0');
}

// Blank lines so that the line holding record F5 sits at line index `index`.
std::string f5_at_line(int index) {
    FileBuilder f;
    std::string f5 = f.r("F5");
    f.r("F5").clear();
    std::string text = f.text();  // 59 record lines
    for (int i = 59; i < index; ++i) text += "\r\n";
    return text + f5 + "\r\n";
}

// missing is the expected missing_record_count after the read.
struct VerdictCase {
    const char* name;
    std::function<std::string()> file;
    bool accepted;
    const char* notice;
    int missing;
};

class ReaderVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ReaderVerdict, GivesItsNotice) {
    const VerdictCase& c = GetParam();
    bool accepted = dftest::load(c.file());
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(data_file_notice(), c.notice);
    EXPECT_EQ(g_datafile.missing_record_count, c.missing);
}

// text() skips empty record lines, so each cleared id is absent from the file.
FileBuilder without(std::initializer_list<const char*> ids) {
    FileBuilder f;
    for (const char* id : ids) f.r(id).clear();
    return f;
}

// Missing 97 alone is tolerated, while missing F4 or B8 alone is corrupt and two missing records
// are incompatible. A record of the wrong length is corrupt unless every record is exactly two
// characters too long.
const VerdictCase kVerdicts[] = {
    {"Valid", [] { return FileBuilder().text(); }, true, "", 0},
    {"Record97Missing", [] { return without({"97"}).text(); }, true, "", 1},
    {"RecordF4Missing", [] { return without({"F4"}).text(); }, false, kCorrupt, 1},
    {"TwoRecordsMissing", [] { return without({"F4", "9D"}).text(); }, false, kIncompatible, 2},
    {"DuplicatedRecordLaterWins",
     [] {
         // t is taken before B8 changes, so the file holds the original B8 and then, at the end, a
         // second B8 with 8000.
         FileBuilder f;
         std::string t = f.text();
         f.set_word("B8", 0, 8000);
         return t + f.r("B8") + "\r\n";
     },
     true, "", 0},
    {"ShortRecord", [] { FileBuilder f; f.r("9D").resize(8); return f.text(); }, false, kCorrupt, 0},
    {"LongRecord", [] { FileBuilder f; f.r("9D") += "00"; return f.text(); }, false, kCorrupt, 0},
    {"LongAndShortCancel",
     [] {
         // 9D is two characters over and 7F two short, so the total is right, yet the file is
         // still corrupt: each record's length counts on its own.
         FileBuilder f;
         f.r("9D") += "00";
         f.r("7F").resize(6);
         return f.text();
     },
     false, kCorrupt, 0},
    {"AllTwoTooLongIsTrimmed", [] { FileBuilder f; lengthen_all(f, 2); return f.text(); }, true, "", 0},
    {"AllTwoTooLongWithout97",
     [] { FileBuilder f = without({"97"}); lengthen_all(f, 2); return f.text(); }, false, kCorrupt, 1},
    {"TrimmedButOneStillShort",
     [] {
         // 58 records are 2 over, 9D is 6 over and 7F is 2 short, so the total excess is 120, the
         // same as when all 60 are 2 over. The file is trimmed, but 7F stays short and the file is
         // corrupt.
         FileBuilder f;
         lengthen_all(f, 2);
         f.r("9D") += "0000";       // +6
         f.r("7F").resize(6);       // -2: the excess is 120 again
         return f.text();
     },
     false, kCorrupt, 0},
    {"TrimmedButOneMissing",
     [] {
         // The totals again come to 120, but F4 is missing, and that alone makes the file corrupt.
         FileBuilder f = without({"F4"});  // -4
         lengthen_all(f, 2);               // +118
         f.r("9D") += "000000";            // +6: the excess is 120
         return f.text();
     },
     false, kCorrupt, 1},
    {"LowerCaseDigits",
     [] {
         // Only characters after the two-character id are lowered. Ids stay upper case, and a
         // lower-case id no longer matches, as the next case shows.
         FileBuilder f;
         f.set_byte("9B", 0, 0xAB);
         for (int s = 1; s <= kRecordCount; ++s)
             for (size_t k = 2; k < f.rec[s].size(); ++k) f.rec[s][k] = char(std::tolower(f.rec[s][k]));
         return f.text();
     },
     true, "", 0},
    {"LowerCaseIdIsNotARecord",
     [] { FileBuilder f; f.r("B8")[1] = 'b'; f.r("B8")[0] = 'b'; return f.text(); }, false, kCorrupt, 1},
    {"LineEndsLF", [] { return with_line_ends(FileBuilder(), "\n"); }, true, "", 0},
    {"LineEndsCR", [] { return with_line_ends(FileBuilder(), "\r"); }, true, "", 0},
    {"LineEndsLFCR", [] { return with_line_ends(FileBuilder(), "\n\r"); }, true, "", 0},
    {"LineEndsCRCRLF", [] { return with_line_ends(FileBuilder(), "\r\r\n"); }, true, "", 0},
    {"NoFinalLineEnd",
     [] { std::string t = FileBuilder().text(); t.resize(t.size() - 2); return t; }, true, "", 0},
    {"NotesBeforeRecords",
     [] {
         // Notes may come before the records as long as there are no more than 41 of them.
         FileBuilder f;
         f.notes = {"TTfirst", "TTsecond"};
         f.notes_first = true;
         return f.text();
     },
     true, "", 0},
    {"MoreThan41NotesBeforeRecords",
     [] {
         // Reading stops after 41 notes, so none of the 60 records that follow is reached.
         FileBuilder f;
         for (int i = 0; i < 45; ++i) f.notes.push_back("TT note " + std::to_string(i));
         f.notes_first = true;
         return f.text();
     },
     false, kIncompatible, 60},
    {"BinaryJunkLinesIgnored",
     [] {
         // The explicit length keeps the embedded NUL. The junk lines go before and after the
         // records, and the file ends with 0x1A and NUL bytes.
         std::string junk("\x01\xFF\x00\x7F junk \xC3", 11);
         FileBuilder f;
         return junk + "\r\n" + f.text() + junk + "\n" + std::string("\x1A\x00\x00", 3);
     },
     true, "", 0},
    {"BinaryJunkOnly", [] { return std::string("\x00\x01\x02\xFE\xFF\x80 garbage", 14); }, false,
     kIncompatible, 60},
    {"NonHexPair", [] { FileBuilder f; f.r("9B")[4] = 'G'; return f.text(); }, false, kCorrupt, 0},
    {"NonHexPairInMap", [] { FileBuilder f; f.r("B3")[100] = ' '; return f.text(); }, false, kCorrupt, 0},
    {"EmptyFile", [] { return std::string(); }, false, kCorrupt, 0},
    {"Line2000IsRead", [] { return f5_at_line(2000); }, true, "", 0},
    {"Line2001IsNotRead", [] { return f5_at_line(2001); }, false, kCorrupt, 1},
    {"ModelWithout13B",
     [] { FileBuilder f; f.set_text("F3", 0, "RX-8 X  "); return f.text(); }, false, kIncompatible, 0},
    {"LockedTables", [] { FileBuilder f; f.set_byte("AC", 3, 0xFF); return f.text(); }, false, kLocked, 0},
    {"LockedAndCorrupt",
     [] {
         // When a file is both locked and corrupt, the corrupt notice wins.
         FileBuilder f;
         f.set_byte("AC", 3, 0xFF);
         f.r("9D") += "00";
         return f.text();
     },
     false, kCorrupt, 0},
};

INSTANTIATE_TEST_SUITE_P(DataFileReader, ReaderVerdict, ::testing::ValuesIn(kVerdicts),
                         [](const auto& info) { return std::string(info.param.name); });

// A second B8 line later in the file overrides the first.
TEST(DataFileReader, DuplicatedRecordUsesTheLaterLine) {
    FileBuilder f;
    std::string t = f.text();
    f.set_word("B8", 0, 8000);
    ASSERT_TRUE(dftest::load(t + f.r("B8") + "\r\n"));
    EXPECT_EQ(g_datafile.rev_limit_rpm, 8000);
}

// When every record is two over, each is cut back to exactly the line the builder made.
TEST(DataFileReader, TrimmingCutsEachRecordToItsLength) {
    FileBuilder f;
    FileBuilder longer = f;
    lengthen_all(longer, 2);
    ASSERT_TRUE(dftest::load(longer.text()));
    for (int s = 1; s <= kRecordCount; ++s) EXPECT_EQ(g_datafile.data_file_records[s], f.rec[s]) << s;
}

// Lower-case hex digits decode to the same values as upper case, both in settings and in map
// cells.
TEST(DataFileReader, LowerCaseDigitsDecodeAsUpperCase) {
    FileBuilder f;
    f.set_byte("9B", 0, 0xAB);
    f.set_word("B8", 0, 0xBEEF);
    FileBuilder lower = f;
    for (int s = 1; s <= kRecordCount; ++s)
        for (size_t k = 2; k < lower.rec[s].size(); ++k) lower.rec[s][k] = char(std::tolower(lower.rec[s][k]));
    ASSERT_TRUE(dftest::load(lower.text()));
    DataFileState from_lower = g_datafile;
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_EQ(from_lower.igl_dwell_angle[0], 0xAB);
    EXPECT_EQ(from_lower.rev_limit_rpm, 0xBEEF);
    EXPECT_EQ(from_lower.base_fuel_map, g_datafile.base_fuel_map);
    EXPECT_EQ(from_lower.igl_map, g_datafile.igl_map);
}

// At most 41 notes are kept, in slots 61 to 101. Slot 102 stays empty even though 43 notes were
// written.
TEST(DataFileReader, NotesAreKeptUpTo41AndReadingStopsThere) {
    FileBuilder f;
    for (int i = 0; i < 43; ++i) f.notes.push_back("TT note " + std::to_string(i));
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_EQ(g_datafile.note_line_count, 41);
    EXPECT_EQ(g_datafile.data_file_records[61], "TT note 0");
    EXPECT_EQ(g_datafile.data_file_records[101], "TT note 40");
    EXPECT_TRUE(g_datafile.data_file_records[102].empty());

    // Lines that only look like notes are dropped.
    FileBuilder g;
    // Only a line starting with upper-case "TT" in its first column is kept as a note.
    g.notes = {"tt lower", " TT blank first", "TTreal"};
    ASSERT_TRUE(dftest::load(g.text()));
    EXPECT_EQ(g_datafile.note_line_count, 1);
    EXPECT_EQ(g_datafile.data_file_records[61], "TTreal");
}

TEST(DataFileReader, LineEndPairsCountOnce) {
    // The callback returns true for every line, and all eight lines are expected back.
    std::vector<std::string> lines;
    for_each_file_line(std::string_view("a\r\nb\n\rc\r\r\nd\n\ne\rf"), [&](std::string_view l) {
        lines.emplace_back(l);
        return true;
    });
    // CR LF and LF CR each count as one line end. CR CR LF is a lone CR and then a CR LF pair, so
    // an empty line follows c. LF LF also gives an empty line, and f arrives without any line end.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d", "", "e", "f"}));
}

// The fixture sets only ignition bit 1, which reads as type 2. car_config_text is AD bytes 3 to 7
// as characters: 48+1 is '1', 48+74 is 'z', then '~', 48+45 is ']', and 48+69 is 'u'.
TEST(DataFileReader, AcceptedFileTakesTheCarConfigurationOfRecordAD) {
    ASSERT_TRUE(dftest::load(FileBuilder().text()));
    const CarConfig& c = g_config.car_config;
    EXPECT_EQ(g_config.config_name, "User data");
    EXPECT_TRUE(c.fc3s_model);
    EXPECT_FALSE(c.two_step_launch);
    EXPECT_TRUE(c.flywheel_type);
    EXPECT_FALSE(c.lower_intake_manifold);
    EXPECT_TRUE(c.fuel_map_certified);
    EXPECT_EQ(c.ignition_type, 2);
    EXPECT_EQ(c.air_flow_mods, 5);
    EXPECT_EQ(c.thermostat_type, 1);
    EXPECT_TRUE(c.boost_limiter);
    EXPECT_FALSE(c.oil_metering);
    EXPECT_TRUE(c.isc_valve_status);
    EXPECT_TRUE(c.fuel_octane);
    EXPECT_TRUE(c.water_injection);
    EXPECT_FALSE(c.turbo_setup);
    EXPECT_EQ(g_datafile.car_config_text, std::string("1z~]u"));
}

TEST(DataFileReader, RecordADWithoutTheMarkLeavesTheConfiguration) {
    // Both cell strings have 0x20 at byte 5 where the fixture puts '~', so neither carries the
    // mark.
    for (const char* cells : {"2020202020202020", "4142433132203334"}) {
        FileBuilder f;
        f.r("AD") = std::string("AD") + cells;
        dftest::fresh_state();
        g_config.car_config.air_flow_mods = 3;
        g_config.config_name = "My Config";
        g_datafile.data_file_name = "x.dat";
        ASSERT_TRUE(open_data_file_bytes(f.text())) << cells;
        EXPECT_EQ(g_config.car_config.air_flow_mods, 3);
        // Thermostat type 2 is the value fresh_state left, which the read does not touch.
        EXPECT_EQ(g_config.car_config.thermostat_type, 2);
        EXPECT_EQ(g_config.config_name, "My Config");
    }
}

TEST(DataFileReader, FC3SModelTextSetsTheFlag) {
    FileBuilder f;
    f.r("AD") = "AD2020202020202020";
    // Even with an unmarked AD, the F3 model text sets fc3s_model.
    f.set_text("F3", 0, "  13B1  ");
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_TRUE(g_config.car_config.fc3s_model);
}

uint64_t g_bytes_read = 0;
// Forwards to ::read and adds each positive byte count to g_bytes_read.
ssize_t counting_read(int fd, void* data, size_t size) {
    const ssize_t n = ::read(fd, data, size);
    if (n > 0) g_bytes_read += uint64_t(n);
    return n;
}

class DataFileCap : public dftest::WorkFolder {};

// A data file is read whole up to 1 MiB and not at all beyond: a larger one,
// however large (sparse files that take no disk), and a folder of the name
// get the corrupt-file notice with no byte of them read, and without ending
// the program. A file of exactly 1 MiB (a valid file padded with a line the
// reader passes over) is read and accepted.
TEST_F(DataFileCap, LargerFilesAreRefusedUnread) {
    namespace fs = std::filesystem;
    // The cap cases start from valid text plus 99 spaces. resize_file then extends the file with
    // zero bytes, or cuts it to size.
    const std::string valid = FileBuilder().text();
    struct Case {
        const char* name;
        uint64_t size;
        bool accepted;
    };
    const Case cases[] = {
        {"exactly 1 MiB", kMaxDataFileBytes, true},
        {"a byte more", kMaxDataFileBytes + 1, false},
        {"64 GiB", 64ull << 30, false},
        {"a folder", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("DATFILES/Car.dat");
        // A size of 0 stands for the case where a folder takes the file's name.
        if (c.size == 0) {
            fs::create_directory("DATFILES/Car.dat");
        } else {
            std::ofstream("DATFILES/Car.dat", std::ios::binary) << valid << std::string(99, ' ');
            fs::resize_file("DATFILES/Car.dat", c.size);
        }
        dftest::fresh_state();
        g_datafile.data_file_name = "Car.dat";
        g_bytes_read = 0;
        // The read hook counts every byte the reader takes. It is reset with nullptr after the
        // read so later reads do not use it.
        plat::set_read_call(counting_read);
        const bool accepted = read_data_file();
        plat::set_read_call(nullptr);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(data_file_notice(), c.accepted ? "" : kCorrupt);
        // An accepted file must be read exactly to its size, and a refused one not at all.
        EXPECT_EQ(g_bytes_read, c.accepted ? c.size : 0u);
    }
}

}  // namespace
