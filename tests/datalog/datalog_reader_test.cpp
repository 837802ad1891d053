// The datalog reader: which fault each kind of file raises, the channel map,
// the rows it reads, the interval, duration and steady window; the field rule;
// and the file checks, after which no file has appeared or changed.
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "../support/temp_folder.h"
#include "../support/datalog_fixture.h"
#include "platform/numbers.h"

namespace {

using dltest::block;
using dltest::layout_at;

// The smallest log of ours: a time stamp, a wideband, the advanced channel,
// engine speed and load.
LogLayout tiny_layout(double ms = 100) {
    // Five columns; the number after each name is its decimals when the log text is written.
    LogLayout l;
    l.title = "13B generated log, tiny layout";
    l.columns = {{"TIME(S)", LogChannel::Time, 3}, {"WIDE", LogChannel::Afr, 2}, {"WG%", LogChannel::Wastegate, 1},
                 {"RPM", LogChannel::Rpm, 0},      {"PIM", LogChannel::Pim, 0}};
    l.ms_per_sample = ms;
    return l;
}

// One block of `rows` samples at LogSample's defaults.
std::string tiny_log(int rows, double ms = 100) { return block_log_text(tiny_layout(ms), {block(rows)}); }

// A log whose header is `header` (names without their TABs are not columns).
std::string with_header(const std::string& header, int rows = 13) {
    // The header is the second line, from just past the first CR LF up to the second one, and only
    // that span is replaced.
    std::string text = tiny_log(rows);
    const size_t a = text.find("\r\n") + 2, b = text.find("\r\n", a);
    return text.replace(a, b - a, header);
}

// The five tiny names followed by C6 to C`count`, each ending in a TAB, so the header holds
// exactly `count` names.
std::string numbered_names(int count) {
    std::string h = "TIME(S)\tWIDE\tWG%\tRPM\tPIM\t";
    for (int i = 6; i <= count; ++i) h += "C" + std::to_string(i) + "\t";
    return h;
}

// The tiny log in short numbers, padded in its title to exactly `size` bytes.
std::string tiny_log_of_size(size_t size) {
    LogLayout l = tiny_layout();
    l.title = "13B";
    // One decimal on the time stamp and none elsewhere, with speed and load at 1, keeps every row
    // as short as it can be.
    for (LogColumn& c : l.columns) c.decimals = c.channel == LogChannel::Time ? 1 : 0;
    LogSample s;
    s.rpm = s.pim = 1;
    std::string text = block_log_text(l, {block(13, s)});
    // Pads just after "13B" up to `size` bytes, so `size` must be at least the unpadded length.
    text.insert(3, size - text.size(), ' ');
    return text;
}

struct ReaderCase {
    const char* name;
    std::string bytes;
    int fault;
    // When no check is given, only the returned fault is compared.
    std::function<void(const Datalog&)> check = {};
};

TEST(DatalogReader, FaultsChannelsAndRows) {
    const std::string standard = block_log_text(layout_at(50), {block(40)});
    std::string no_final_crlf = tiny_log(14);
    // Dropping the final CR LF leaves the 14th row unterminated, so only 13 rows are read.
    no_final_crlf.resize(no_final_crlf.size() - 2);
    std::string empty_line = tiny_log(13) + "\r\n";
    {
        const std::string more = tiny_log(5);
        // Appends an empty line and then the rows of a second log, skipping its title and header
        // lines, so the rows after the empty line can be told apart.
        empty_line += more.substr(more.find("\r\n", more.find("\r\n") + 2) + 2);
    }
    std::string lf_only = tiny_log(20);
    // Removes the CR of every CR LF, leaving LF alone.
    for (size_t at; (at = lf_only.find("\r\n")) != std::string::npos;) lf_only.erase(at, 1);
    // Builds a tiny log with the given time stamps and samples at the defaults.
    const auto stamps = [](std::vector<double> times) {
        std::vector<std::pair<double, LogSample>> rows;
        for (double t : times) rows.push_back({t, LogSample{}});
        return dltest::stamped_log(tiny_layout(), rows);
    };
    std::vector<double> steady_times, same_5_and_10, backwards, huge;
    for (int i = 0; i < 13; ++i) {
        steady_times.push_back(i * 0.1);
        // Rows 10 to 12 go back to 0.5, so sample 10 has the same time as sample 5.
        same_5_and_10.push_back(i < 10 ? i * 0.1 : 0.5);
        backwards.push_back(-i * 0.1);
        // Stamps of -3e38 and 3e38 make an interval of 6e38, which is beyond the range of a float.
        huge.push_back(i == 5 ? -3e38 : i == 10 ? 3e38 : i * 0.1);
    }
    // 13 stamps at 1 ms steps span only 12 ms; the late copy ends at 60 s, one minute.
    std::vector<double> one_ms(13), one_ms_stamped_late(13);
    for (int i = 0; i < 13; ++i) one_ms[size_t(i)] = one_ms_stamped_late[size_t(i)] = i * 0.001;
    one_ms_stamped_late[12] = 60;

    LogLayout twice = tiny_layout();
    twice.columns.push_back({"RPM", LogChannel::Rpm, 0});
    // A third column named RPM that carries the load values.
    twice.columns.push_back({"RPM", LogChannel::Pim, 0});

    const std::vector<ReaderCase> cases = {
        {"the standard layout", standard, 0,
         [](const Datalog& l) {
             // Column numbers start at 1; 12 and 15 are absent from the list, since they map to
             // none of these fields.
             EXPECT_EQ(l.log_column_count, 17);
             EXPECT_EQ(l.log_column_names[14], "WIDEBAND AN1-AN2");
             EXPECT_EQ(l.time_column, 1);
             EXPECT_EQ(l.rpm_column, 2);
             EXPECT_EQ(l.pim_column, 3);
             EXPECT_EQ(l.tps_column, 4);
             EXPECT_EQ(l.injector_pw_column, 5);
             EXPECT_EQ(l.knock_column, 6);
             EXPECT_EQ(l.speed_column, 7);
             EXPECT_EQ(l.water_temp_column, 8);
             EXPECT_EQ(l.air_temp_column, 9);
             EXPECT_EQ(l.fuel_temp_column, 10);
             EXPECT_EQ(l.battery_column, 11);
             EXPECT_EQ(l.aux2_column, 13);
             EXPECT_EQ(l.wideband_column, 14);
             EXPECT_TRUE(l.log_afr_differential);
             EXPECT_EQ(l.egt1_column, 16);
             EXPECT_EQ(l.egt2_column, 17);
             EXPECT_EQ(l.log_last_sample, 39);
             EXPECT_EQ(l.log_ms_per_sample, 50);
             EXPECT_EQ(l.steady_window, 4);
             // 39 intervals of 50 ms, in minutes.
             EXPECT_FLOAT_EQ(l.log_duration_min, 50.f * 39 / 60000);
             EXPECT_EQ(l.table(SampleTable::Rpm)[39], 3000);
             EXPECT_FLOAT_EQ(l.table(SampleTable::Afr)[0], 14.7f);
             // 39 intervals x 0.05 s from a first stamp of 0.
             EXPECT_FLOAT_EQ(l.table(SampleTable::Time)[39], 1.95f);
         }},
        {"269 bytes", tiny_log_of_size(269), 3},
        {"270 bytes", tiny_log_of_size(270), 0},
        {"a title without 13B", [] { std::string t = tiny_log(13); t[1] = '4'; return t; }(), 3},
        {"a header without a TAB has no names", with_header("TIME(S) WIDE WG%"), 3},
        {"no wideband in the header", with_header("TIME(S)\tAFR\tWG%\t"), 1},
        {"no advanced channel in the header", with_header("TIME(S)\tWIDE\tWG\t"), 2},
        {"WIDE after the last TAB is in the header but no column", with_header("TIME(S)\tWG%\tRPM\tPIM\tWIDE"), 0,
         [](const Datalog& l) {
             // WIDE counts as present in the header, so there is no fault, yet with no TAB after
             // it, it is not a column and the wideband column stays 0.
             EXPECT_EQ(l.log_column_count, 4);
             EXPECT_EQ(l.wideband_column, 0);
         }},
        // Without its PIM column the log is no log of ours.
        {"a name after the last TAB is no column", with_header("TIME(S)\tWIDE WG%\tRPM\tPIM"), 3,
         [](const Datalog& l) {
             // Only the three TAB-ended names are columns, "WIDE WG%" being one of them, so PIM is
             // not found; the check runs on what was read despite fault 3.
             EXPECT_EQ(l.log_column_count, 3);
             EXPECT_EQ(l.log_column_names[3], "RPM");
             EXPECT_EQ(l.pim_column, 0);
         }},
        {"100 names", with_header(numbered_names(100)), 0,
         [](const Datalog& l) { EXPECT_EQ(l.log_column_names[100], "C100"); }},
        {"101 names", with_header(numbered_names(101)), 3},
        {"the first wideband is taken and is differential",
         with_header("TIME(S)\tWide an1-an2\tWIDE 2\tWG%\tRPM\tPIM\t"), 0,
         [](const Datalog& l) {
             // The first wideband name, in column 2, is taken whatever the case of its letters,
             // and it is the differential one.
             EXPECT_EQ(l.wideband_column, 2);
             EXPECT_TRUE(l.log_afr_differential);
         }},
        {"three EGT columns: the first two are taken", with_header("TIME(S)\tWIDE\tEGT A\tEGT B\tEGT C\tWG%\tRPM\tPIM\t"),
         0,
         [](const Datalog& l) {
             EXPECT_EQ(l.egt1_column, 3);
             EXPECT_EQ(l.egt2_column, 4);
             EXPECT_TRUE(l.egt1_found && l.egt2_found);
         }},
        {"an exact name twice maps to its last column", block_log_text(twice, {block(13)}), 0,
         [](const Datalog& l) {
             // The later RPM column overrides the earlier one, so speed is read from the column
             // that holds load values.
             EXPECT_EQ(l.rpm_column, 7);
             EXPECT_EQ(l.table(SampleTable::Rpm)[0], 6000);  // the PIM of that column
         }},
        {"13 rows at 100 ms", tiny_log(13), 0,
         [](const Datalog& l) {
             // 13 rows are the fewest accepted, since 12 rows give fault 3; at 100 ms the window
             // is 2.
             EXPECT_EQ(l.log_last_sample, 12);
             EXPECT_EQ(l.steady_window, 2);
         }},
        {"12 rows", tiny_log(12), 3},
        {"a header without rows", tiny_log(0) + std::string(300, 'x'), 3},
        {"a last row without CR LF is not read", no_final_crlf, 0,
         [](const Datalog& l) { EXPECT_EQ(l.log_last_sample, 12); }},
        {"rows end at the first empty line", empty_line, 0,
         [](const Datalog& l) { EXPECT_EQ(l.log_last_sample, 12); }},
        {"samples 5 and 10 at one time", stamps(same_5_and_10), 3},
        {"time running backwards", stamps(backwards), 3},
        {"an interval beyond a single", stamps(huge), 3},
        {"under a second of log", stamps(one_ms), 3},
        {"the last time stamp gives the duration", stamps(one_ms_stamped_late), 0,
         [](const Datalog& l) {
             // The duration comes from the last stamp alone, 60 s, even though every other
             // interval is 1 ms.
             EXPECT_FLOAT_EQ(l.log_duration_min, 1);
             EXPECT_EQ(l.steady_window, 4);
         }},
        {"evenly stamped", stamps(steady_times), 0},
        {"lines ending LF only", lf_only, 3},
        {"one line", "13B" + std::string(400, '\t'), 3},
        {"one CR LF", "13B\r\nTIME(S)\tWIDE\tWG%\t" + std::string(300, '1'), 3},
        {"100,001 rows", tiny_log(100001, 50), 0,
         [](const Datalog& l) { EXPECT_EQ(l.log_last_sample, 100000); }},
        {"100,002 rows", tiny_log(100002, 50), 3},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reads into the same shared Datalog, so each read has to replace what the case
        // before it left.
        Datalog& log = dltest::state().datalog;
        EXPECT_EQ(read_datalog_bytes(c.bytes, log), c.fault);
        if (c.check) c.check(log);
    }
}

// The ground input beside a differential wideband: more than 100 noisy
// samples mark the ground noisy, and the count stops at 101.
TEST(DatalogReader, GroundNoiseNeedsMoreThanAHundredSamples) {
    for (int noisy : {100, 101, 150}) {
        SCOPED_TRACE(noisy);
        LogSample s;
        s.ground = 0.2f;
        LogSample quiet;
        // 0.2 counts as noisy and 0.15 does not, so only the first block counts.
        quiet.ground = 0.15f;  // not above 0.15
        Datalog& log = dltest::state().datalog;
        ASSERT_EQ(read_datalog_bytes(block_log_text(layout_at(50), {block(noisy, s), block(50, quiet)}), log), 0);
        // 100 noisy samples are not enough; 101 and 150 are, and 150 is still counted as 101.
        EXPECT_EQ(log.log_afr_ground_noise, noisy > 100);
        EXPECT_EQ(log.ground_noise_count, std::min(noisy, 101));
    }
}

TEST(DatalogReader, SteadyWindowFollowsTheInterval) {
    // Intervals in ms and the window they give: 4 up to 50, 3 at 53.4, 2 at 80 and 100, and 1 from
    // 160.
    const std::map<double, int> window = {{40, 4}, {50, 4}, {53.4, 3}, {80, 2}, {100, 2}, {160, 1}, {500, 1}};
    for (const auto& [ms, want] : window) {
        SCOPED_TRACE(ms);
        Datalog& log = dltest::state().datalog;
        ASSERT_EQ(read_datalog_bytes(block_log_text(layout_at(ms), {block(40)}), log), 0);
        EXPECT_EQ(log.steady_window, want);
    }
}

// Fields: the program's text-to-number rule, with a sign taken, and a value
// that is not finite or beyond a single reading 0.
TEST(DatalogReader, FieldValues) {
    // Worked examples: spaces are skipped (" 7 5" is 75), D also marks an exponent ("2D1" is 20),
    // "&H" reads hex, reading stops at the first character that does not fit ("12.5x", "1.2.3",
    // "12\r5"), and values past the float range or not finite read 0.
    const std::vector<std::pair<const char*, double>> cases = {
        {"14.70", 14.7},  {"-1", -1},         {"+5", 5},       {" 7 5", 75},       {"1e39", 0},
        {"-1e39", 0},     {"inf", 0},         {"nan", 0},      {"abc", 0},         {"", 0},
        {"1E3", 1000},    {"2D1", 20},        {"&H10", 16},    {"3.4e38", 3.4e38}, {"0.15", 0.15},
        {"12.5x", 12.5},  {"1.2.3", 1.2},     {".5", 0.5},     {"5.", 5},          {"-", 0},
        {"00012", 12},    {"0.000001", 1e-6}, {"1234567890123456789", 1234567890123456789.0},
        {"0.1234567890123456789", 0.1234567890123456789}, {"12\r5", 12},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(datalog_field_value(text), float(want));
        const double slow = plat::text_number(text);
        // The second check ties the field rule to plat::text_number: the same value when it is
        // finite and fits in a float, and 0 otherwise.
        EXPECT_EQ(datalog_field_value(text), std::isfinite(slow) && std::fabs(slow) <= FLT_MAX ? float(slow) : 0.f);
    }
}

// The file as the viewer finds it: only a readable regular file of at most
// 256 MiB is read, and nothing in the folder appears or changes.
TEST(DatalogReader, FileChecksLeaveTheFolderAsItWas) {
    // The file names below are relative to the working folder, which the checks read as ".".
    TempFolder folder;
    const std::string good = block_log_text(layout_at(50), {block(40)});
    auto put = [](const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; };
    put("good.txt", good);
    put("unreadable.txt", good);
    ::chmod("unreadable.txt", 0);
    std::filesystem::create_directory("folder.txt");
    ASSERT_EQ(::mkfifo("pipe.txt", 0600), 0);
    {
        std::ofstream("huge.txt", std::ios::binary) << good;
        // One byte more than the largest log that is read.
        std::filesystem::resize_file("huge.txt", kMaxLogFileBytes + 1);
    }

    // Records each entry's size (0 when it is not a regular file) and its last write time, so any
    // new, grown or rewritten entry shows up as a difference.
    auto snapshot = [] {
        std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
        for (const auto& e : std::filesystem::directory_iterator("."))
            files[e.path().filename().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
        return files;
    };
    const auto before = snapshot();

    const bool root = ::geteuid() == 0;  // root reads any file
    const std::vector<std::pair<const char*, int>> cases = {
        {"good.txt", 0}, {"missing.txt", 3}, {"folder.txt", 3}, {"pipe.txt", 3},
        {"unreadable.txt", root ? 0 : 3}, {"huge.txt", 3},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        Datalog& log = dltest::state().datalog;
        EXPECT_EQ(read_datalog_file(name, log), fault);
        // The 40 rows of the good file give a last sample of 39.
        if (fault == 0) {
            EXPECT_EQ(log.log_last_sample, 39);
        }
    }
    // The folder holds the same entries, with the same sizes and times, as before the reads.
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
