// The paste of a target map from clipboard text, the copy, and the own target
// map file: what is used and what is refused or ignored, and why.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../support/temp_folder.h"
#include "autotune/autotune.h"
#include "target_map_text.h"

namespace {

using autotest::ramp_map;
using autotest::spreadsheet_text;

// The paste reads 20 lines, each of 20 fields of five characters: 5 characters times 20, plus 19
// separators, plus CR LF, makes 121 per line.
TEST(TargetMapPaste, ReadsTheSpreadsheetLayoutAndRefusesAnythingElse) {
    const WorkGrid ramp = ramp_map();
    const std::string good = spreadsheet_text(ramp);
    auto replace_cell = [&](int n, int p, const char* v) {
        std::string t = good;
        // The field (n, p) starts at p × 121 + n × 6; for (7, 3) that is 363 + 42 = 405.
        t.replace(size_t(p) * 121 + size_t(n) * 6, 5, v);
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        bool error;
    };
    // Values from 10 to 16 are accepted and values outside that range are refused. A six-character
    // field (from "%6.2f"), a missing final CR LF and the tab-separated copy format are all
    // refused.
    const Case cases[] = {
        {"20 lines of five-character values", good, false},
        {"a value of 16 and one of 10 pass", replace_cell(19, 19, "16.00").replace(0, 5, "10.00"), false},
        {"16.01 fails", replace_cell(7, 3, "16.01"), true},
        {"9.99 fails", replace_cell(7, 3, "09.99"), true},
        {"a comma decimal fails, though it starts with 12", replace_cell(7, 3, "12,50"), true},
        {"a number with a letter after it fails", replace_cell(7, 3, "12.5x"), true},
        {"blanks in a field are ignored", replace_cell(7, 3, " 12.5"), false},
        {"the values with one leading blank each", spreadsheet_text(ramp, "%6.2f"), true},
        {"the 20th line without its CR LF", good.substr(0, good.size() - 2), true},
        {"a map copied with Ctrl-C", target_map_clipboard_text(ramp), true},
        {"an empty clipboard", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_pasted_target_map(c.text).error, c.error);
    }
    // A good paste reads back exactly the map it was written from.
    EXPECT_EQ(parse_pasted_target_map(good).map, ramp);
}

// Each copied number is its text cut to six characters, a leading blank included: 12.501 gives "
// 12.50" and 9.5 gives " 9.5". There are 19 tabs on each of 20 lines, and the text ends in CR LF.
TEST(TargetMapPaste, CopyIsTheFirstSixCharactersOfEachNumberText) {
    WorkGrid m = ramp_map();
    m[0][0] = 12.501f;
    m[1][0] = 9.5f;
    const std::string text = target_map_clipboard_text(m);
    EXPECT_EQ(text.substr(0, 20), " 12.50\t 9.5\t 10.1\t 1");
    size_t lines = 0, tabs = 0;
    // Counts newlines and tabs in one pass through the text.
    for (char ch : text) lines += ch == '\n', tabs += ch == '\t';
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(tabs, 20u * 19u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(OwnTargetMap, UsedOnlyWhenItHolds400PositiveNumbers) {
    const WorkGrid ramp = ramp_map();
    const std::string file = own_target_map_text(ramp);
    // Cuts the text before its last " 14.75" field, leaving 399 numbers.
    std::string three_hundred_ninety_nine = file.substr(0, file.rfind(" 14.75"));
    std::string one_field_word = file;
    // Replacing the first three characters with "abc" makes the first field a word.
    one_field_word.replace(0, 3, "abc");
    std::string comma_separated;
    // 400 integers from 10 to 16, separated only by commas.
    for (int k = 0; k < 400; ++k) comma_separated += (k ? "," : "") + std::to_string(10 + k % 7);
    struct Case {
        const char* name;
        std::string bytes;
        const char* notice;  // "" when the map is used
    };
    // Unlike the paste, the own file accepts any positive target. Only 0 or below, a field that is
    // not a number (1E+99 included, being beyond a float), too few numbers or more than 64 KiB
    // make it ignored.
    const Case cases[] = {
        {"the file as the program writes it", file, ""},
        {"numbers after the 400th are not read", file + "not a number\r\n-1\r\n", ""},
        {"commas and blanks separate too", comma_separated, ""},
        {"a target outside 10..16 is the user's choice", " 20\r\n" + file.substr(file.find('\n') + 1), ""},
        {"399 numbers", three_hundred_ninety_nine, "Own target map ignored - it does not hold 400 targets"},
        {"an empty file", "", "Own target map ignored - it does not hold 400 targets"},
        {"a field that is not a number", one_field_word, "Own target map ignored - it holds a field that is not a number"},
        {"a number with junk after it", "12.5x\r\n" + file, "Own target map ignored - it holds a field that is not a number"},
        {"beyond a single", "1E+99\r\n" + file, "Own target map ignored - it holds a field that is not a number"},
        {"a target of 0", " 0\r\n" + file, "Own target map ignored - it holds a target of 0 or below"},
        {"a negative target", "-12.5\r\n" + file, "Own target map ignored - it holds a target of 0 or below"},
        {"above 64 KiB", file + std::string(64 * 1024, ' '), "Own target map ignored - it is larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnTargetMap own = parse_own_target_map(c.bytes);
        EXPECT_EQ(own.notice, c.notice);
        EXPECT_EQ(own.used, std::string(c.notice).empty());
    }
    EXPECT_EQ(parse_own_target_map(file).map, ramp);
    // The 24th number (k 23 = 1 × 20 + 3) fills map[3][1], so the first index runs fastest; 10 +
    // 23 % 7 is 12.
    EXPECT_EQ(parse_own_target_map(comma_separated).map[3][1], 10 + 23 % 7);
}

// With no file, the map is not used and no notice is given. A written file is used, and rewriting
// it with 70000 bytes gives the size notice.
TEST(OwnTargetMap, ReadFromTheResourcesFolder) {
    TempFolder folder;
    EXPECT_FALSE(read_own_target_map(kOwnTargetMapPath).used);
    EXPECT_EQ(read_own_target_map(kOwnTargetMapPath).notice, "");  // no file, nothing to say
    std::filesystem::create_directory("Resources");
    const WorkGrid ramp = ramp_map();
    std::ofstream("Resources/myafrtargetmap.BIN", std::ios::binary) << own_target_map_text(ramp);
    const OwnTargetMap own = read_own_target_map(kOwnTargetMapPath);
    EXPECT_TRUE(own.used);
    EXPECT_EQ(own.map, ramp);
    // Opening the ofstream again truncates the file, so only the 70000 bytes remain.
    std::ofstream("Resources/myafrtargetmap.BIN", std::ios::binary) << std::string(70000, '1');
    EXPECT_EQ(read_own_target_map(kOwnTargetMapPath).notice, "Own target map ignored - it is larger than 64 KiB");
}

}  // namespace
