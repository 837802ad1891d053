// Every tweak the program calls "Ready" clears its finding, in whatever order
// the user works: over a corpus of data files made from the sample and the
// page fixtures (single records set to zero, to all ones and to random bytes,
// and maps with falling or jagged rows), each file is scanned, its findings
// tweaked, undone and masked in one of several orders, the file exported and
// scanned again. No finding that was "Ready" may come back.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "../pages/fuel_fixture.h"
#include "../support/idle_special_fixture.h"
#include "../support/ignition_fixture.h"
#include "../support/main_loop_fixture.h"
#include "../support/sweep_corpus.h"
#include "datafile/datafile_state.h"
#include "datafile/sample_file.h"
#include "config/config_state.h"
#include "datafile/datafile.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "mainloop/tweak_log.h"
#include "pages/base_fuel_page.h"
#include "pages/findings.h"
#include "pages/export_requests.h"
#include "pages/fuel_injectors_page.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "pages/settle_values.h"
#include "platform/numbers.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace {

using sweepcorpus::CorpusFile;
using sweepcorpus::corpus;
using sweepcorpus::kOrders;
using sweepcorpus::Order;
using sweepcorpus::order_name;

// A finding as the settle loop knows it: page, item, second index and check.
using FindingId = std::tuple<int, float, float, int>;

FindingId id_of(const Finding& f) { return {f.page, f.item, f.second_index, f.check}; }

std::string describe(const FindingId& id) {
    return "page " + std::to_string(std::get<0>(id)) + " item " + plat::number_text(std::get<1>(id)) + " second " +
           plat::number_text(std::get<2>(id)) + " check " + std::to_string(std::get<3>(id));
}

// The corpus is shared out in slices that CTest runs side by side.
constexpr int kSlices = 16;
// The sanitized build (QV_SWEEP_SAMPLE) sweeps a sample of each slice: the
// first kSampledFiles of its files that scan, in a shuffle seeded by the order
// and the slice, so every order still runs on every slice (instrumented, the
// whole corpus takes many times as long). The plain build sweeps every file.
#ifdef QV_SWEEP_SAMPLE
constexpr int kSampledFiles = 3;
#else
constexpr int kSampledFiles = 0;  // every file
#endif

// The corpus indexes of a slice: every kSlices-th from `slice`, shuffled when
// the sweep takes a sample.
std::vector<size_t> slice_files(Order order, int slice, size_t count) {
    std::vector<size_t> files;
    for (size_t c = size_t(slice); c < count; c += kSlices) files.push_back(c);
    if (kSampledFiles > 0)
        std::shuffle(files.begin(), files.end(), std::mt19937(unsigned(int(order) * kSlices + slice)));
    return files;
}

// Everything a T or U may change, to try several on one scan.
using Session = sweepcorpus::SweepState;

// What a T leaves for the user: the file the export would write, the table
// (each finding, its status, proposal and who took it in) and the tweak log.
struct Outcome {
    std::string file, table, log;
    bool operator==(const Outcome&) const = default;
};

// A finding's row of the table as the user's state holds it.
std::string row_of(const Finding& f) {
    return describe(id_of(f)) + " status " + std::to_string(int(f.status)) + " proposed " +
           plat::number_text(f.proposed_value) + " kind " + std::to_string(f.tweak_kind) + " taken in by " +
           std::to_string(f.taken_in_by) + "\n";
}

Outcome outcome() {
    Outcome o;
    o.file = data_file_text(g_datafile, build_written_file(g_datafile, current_writer_requests()).records);
    for (int i = 0; i < g_findings.finding_total; ++i) o.table += row_of(g_findings.findings[size_t(i)]);
    o.log = tweak_log_text(false, "", "");
    return o;
}

// Whether the pages' requests and entered readings, the car setup and the
// session switches of two states are the same.
bool same_settings(const sweepcorpus::SweepState& a, const sweepcorpus::SweepState& b) {
    bool same = true;
    const auto compare = [&](const auto& x, const auto& y) { same = same && x == y; };
    for_each_pages_member(compare, a.pages, b.pages);
    for_each_car_config_member(compare, a.config.car_config, b.config.car_config);
    for_each_session_toggle_member(compare, a.config.session_toggles, b.config.session_toggles);
    return same;
}

// What a U left against the state before its T: the same values, table, tweak
// log and export, or not.
bool undone_exactly(const Session& before, const Outcome& before_outcome) {
    const Session now;
    return now.data == before.data && same_settings(now, before) && outcome() == before_outcome;
}

// Whether finding i's own values, in the state `before` its T, were other
// than the page's undo puts back (a tweak made earlier had changed them): a U
// then puts back the loaded values, not those before its T.
bool own_values_not_loaded(const Session& before, int i) {
    const Session now;
    before.put();
    Finding& f = g_findings.findings[size_t(i)];
    PagePass pass = current_page_pass();
    page_change(f.page)(pass, {&f, i, false, int(plat::round_even(f.item)), int(plat::round_even(f.second_index))});
    const bool moved = !(Session().data == before.data) || !same_settings(Session(), before);
    now.put();
    return moved;
}

// Whether the state now differs from `before` in more than finding i's row
// of the table and the values `own` (the values its T wrote).
bool changed_besides(const Session& before, int i, const std::vector<int>& own) {
    const FindingsState& was = before.findings;
    if (was.finding_total != g_findings.finding_total) return true;
    for (int r = 0; r < was.finding_total; ++r)
        if (r != i && row_of(was.findings[size_t(r)]) != row_of(g_findings.findings[size_t(r)])) return true;
    const World w{before.data, before.pages, before.config.car_config, before.config.session_toggles};
    for (const ValueChange& c : changes_since(w))
        if (!std::binary_search(own.begin(), own.end(), c.id)) return true;
    return false;
}

class SweepFile : public mltest::MainLoop {
protected:
    // Loads the file with every page's own routine, after the first pass of
    // page 0 as the loop begins.
    void load_real(const DataFileBuilder& f) { load_real(f.text()); }
    void load_real(const std::string& bytes) {
        file_bytes = bytes;
        load_file();
        set_series_colours();
        for (int page = 0; page <= 16; ++page) set_page_routine(page, nullptr);
        redraw_pass();
    }
    // An empty data folder, then the file loaded and scanned.
    void scan_afresh(const std::string& bytes) {
        std::filesystem::remove_all(dir / "DATFILES");
        std::filesystem::create_directory(dir / "DATFILES");
        load_real(bytes);
        scan();
    }
    static void press(int i, char key) { igntest::press_on_finding(i, key); }
    // How the Us right after their Ts left the state (the order t_u_t).
    struct Undos {
        int pairs = 0;        // T, U pairs
        int differ = 0;       // the U did not leave the state before its T
        int same_values = 0;  // nor could it: an earlier tweak had changed the same values
        int silent = 0;       // of those two, the Us that said nothing though they changed
                              // more than their own finding's status and values
        std::string list;
    };
    // Works through the findings in `order` (seeded by `seed`); in the order
    // t_u_t, each U is held to the state before its T.
    static void work(Order order, unsigned seed, Undos* undos = nullptr) {
        std::optional<Session> before;
        Outcome before_outcome;
        int undone = -1;
        sweepcorpus::work(order, seed, [&](int i, char key) {
            if (!undos || order != Order::TUndoT) {
                press(i, key);
                return true;
            }
            if (key == 'T' && undone != i) {
                before.emplace();
                before_outcome = outcome();
            }
            undone = -1;
            g_ui.message_text.clear();
            const std::vector<int> own = g_findings.findings[size_t(i)].values_written;
            press(i, key);
            if (key != 'U') return true;
            undone = i;
            ++undos->pairs;
            if (undone_exactly(*before, before_outcome)) return true;
            const bool same_values = own_values_not_loaded(*before, i);
            ++(same_values ? undos->same_values : undos->differ);
            if (g_ui.message_text.empty() && changed_besides(*before, i, own)) ++undos->silent;
            if (!same_values) undos->list += "\n  " + g_findings.findings[size_t(i)].fault_text;
            return true;
        });
    }
    // What one file's sweep found.
    struct Swept {
        std::set<FindingId> ready;       // "Ready" after the order was worked through
        std::vector<FindingId> returned;  // of those, raised again by the scan of the export
        int left_open = 0;               // "Fault" at the end (their T was refused)
        int taken_in = 0;                // "Ready" though not on the file's scan
        int scanned = 0, rescanned = 0;  // findings of the scan and of the scan of the export
        Undos undos;
    };
    // Scan, work through the findings in `order`, export, scan again. Nothing
    // when the file was not scanned.
    std::optional<Swept> sweep(const DataFileBuilder& f, Order order = Order::Scan, unsigned seed = 1) {
        scan_afresh(f.text());
        if (!g_main.scan_finished) return std::nullopt;  // refused (a corrupt axis)
        Swept out;
        out.scanned = out.rescanned = g_findings.finding_total;
        work(order, seed, &out.undos);
        for (int i = 0; i < g_findings.finding_total; ++i) {
            const Finding& t = g_findings.findings[size_t(i)];
            if (t.status == FindingTweaked) out.ready.insert(id_of(t));
            else if (t.status == FindingOpen) ++out.left_open;
            if (i >= out.scanned && t.status == FindingTweaked) ++out.taken_in;
        }
        if (out.ready.empty()) return out;
        g_main.current_page = 1;
        pass_with('X');
        EXPECT_FALSE(g_main.scan_finished) << g_ui.message_text;
        scan();
        out.rescanned = g_findings.finding_total;
        for (int i = 0; i < g_findings.finding_total; ++i) {
            const FindingId id = id_of(g_findings.findings[size_t(i)]);
            if (out.ready.count(id)) out.returned.push_back(id);
        }
        return out;
    }
};

class TweakSweep : public SweepFile, public ::testing::WithParamInterface<std::tuple<Order, int>> {};

TEST_P(TweakSweep, NoReadyFindingComesBackAfterExport) {
    const auto [order, slice] = GetParam();
    const std::vector<CorpusFile>& files = corpus();
    ASSERT_EQ(files.size(), 376u);
    int scanned = 0, tweaked = 0, left_open = 0, taken_in = 0, rose = 0;
    Undos undos;
    std::string list;  // what came back, in which file
    int came_back = 0;
    for (size_t c : slice_files(order, slice, files.size())) {
        if (kSampledFiles > 0 && scanned == kSampledFiles) break;
        const CorpusFile& cf = files[c];
        // A file the reader refuses has nothing to sweep.
        if (!dftest::load(cf.file.text())) continue;
        const std::optional<Swept> s = sweep(cf.file, order, unsigned(c) + 1);
        if (!s) continue;
        ++scanned;
        tweaked += int(s->ready.size());
        left_open += s->left_open;
        taken_in += s->taken_in;
        came_back += int(s->returned.size());
        // No T or U raises the next scan's findings above this one's.
        if (s->rescanned > s->scanned) {
            ++rose;
            ADD_FAILURE() << cf.name << ": " << s->scanned << " -> " << s->rescanned;
        }
        for (const FindingId& id : s->returned) list += "\n  " + cf.name + ": " + describe(id);
        undos.pairs += s->undos.pairs;
        undos.differ += s->undos.differ;
        undos.same_values += s->undos.same_values;
        undos.silent += s->undos.silent;
        if (!s->undos.list.empty()) undos.list += "\n" + cf.name + ":" + s->undos.list;
    }
    EXPECT_GT(scanned, kSampledFiles > 0 ? kSampledFiles - 1 : 15);
    EXPECT_GT(tweaked, kSampledFiles > 0 ? 0 : 300);
    RecordProperty("scanned", scanned);
    RecordProperty("ready", tweaked);
    RecordProperty("left_open", left_open);
    RecordProperty("taken_in", taken_in);
    RecordProperty("returned", came_back);
    RecordProperty("rose", rose);
    EXPECT_EQ(came_back, 0) << came_back << " findings came back after T and export:" << list;
    if (order == Order::TUndoT) {
        RecordProperty("undo_pairs", undos.pairs);
        RecordProperty("undo_same_values", undos.same_values);
        RecordProperty("undo_silent", undos.silent);
        EXPECT_GT(undos.pairs, 0);
        // A U leaves the state before its T, but where the page's undo puts
        // back loaded values that an earlier tweak had changed.
        EXPECT_EQ(undos.differ, 0) << "Us that did not leave the state before their T:" << undos.list;
        EXPECT_EQ(undos.silent, 0);
    }
}

class TweakUndoTweak : public SweepFile, public ::testing::WithParamInterface<int> {};

// T, U and T again on one finding of a fresh scan end exactly as one T does,
// for a seeded sample of the corpus's findings.
TEST_P(TweakUndoTweak, EndsAsOneTweak) {
    const std::vector<CorpusFile>& files = corpus();
    std::mt19937 rng(unsigned(GetParam()) + 36);
    int tried = 0, swept = 0;
    for (size_t c : slice_files(Order::Scan, GetParam(), files.size())) {
        if (kSampledFiles > 0 && swept == kSampledFiles) break;
        const CorpusFile& cf = files[c];
        if (!dftest::load(cf.file.text())) continue;
        scan_afresh(cf.file.text());
        const int total = g_findings.finding_total;
        if (!g_main.scan_finished || total == 0) continue;
        ++swept;
        const Session scanned;
        for (int k = 0; k < 4; ++k) {
            const int i = int(rng() % unsigned(total));
            SCOPED_TRACE(cf.name + ": " + g_findings.findings[size_t(i)].fault_text);
            scanned.put();
            press(i, 'T');
            const Outcome once = outcome();
            scanned.put();
            press(i, 'T');
            press(i, 'U');
            press(i, 'T');
            const Outcome again = outcome();
            EXPECT_EQ(again.file, once.file);
            EXPECT_EQ(again.table, once.table);
            EXPECT_EQ(again.log, once.log);
            ++tried;
        }
        scanned.put();
    }
    EXPECT_GT(tried, kSampledFiles > 0 ? 0 : 60);
}

INSTANTIATE_TEST_SUITE_P(Corpus, TweakUndoTweak, ::testing::Range(0, kSlices));

// A short pulse enriched on page 4, then page 14's new primary scaling, which
// the export applies to the base map (90 % to 100 %: every pulse x 0.9). The
// base map's tweak is taken anew for the rescale, so the cell stays stable.
TEST_F(SweepFile, BaseTweaksHoldThroughTheInjectorRescale) {
    DataFileBuilder f = sample_data_file();
    f.set_fuel_word(5, 3, 150);  // 0.6 ms
    f.set_word("8D", 0, 29491);
    f.set_word("8D", 2, 29491);
    const std::optional<Swept> s = sweep(f);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->ready.count({4, 5.0f, 3.0f, FuelMinStablePulse}));
    EXPECT_TRUE(s->ready.count({14, 0.0f, 0.0f, InjectorCheckScaling}));
    for (const FindingId& id : s->returned) ADD_FAILURE() << describe(id);
}

// Payload bytes of record `id` from byte `at` on, as hexadecimal text.
DataFileBuilder with_bytes(DataFileBuilder f, const char* id, int at, const std::string& hex) {
    for (size_t k = 0; k + 1 < hex.size(); k += 2) f.set_byte(id, at + int(k / 2), std::stoi(hex.substr(k, 2), nullptr, 16));
    return f;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What once made a "Ready" finding come back, each in the order that did.
struct Reproducer {
    const char* name;
    std::function<std::string()> file;
    std::vector<std::pair<char, std::string>> keys;  // T or U on the finding of that fault text ("*": every finding)
    std::vector<std::pair<std::string, FindingStatus>> statuses;  // after the keys
};

std::vector<Reproducer> reproducers() {
    const auto sample = [](const char* id, int at, const char* hex) {
        return [=] { return with_bytes(sample_data_file(), id, at, hex).text(); };
    };
    return {
        {"1: the recalc after a lean cell's tweak", sample("B5", 4, "BA0A3A079409"),
         {{'T', "Lean fuel cell at P: 14 N: 13"}, {'T', "Recalc map on export"}},
         {}},
        {"2: U on one of two tweaks of a cell", sample("B5", 4, "BA0A3A079409"),
         {{'T', "Sharp drop in fuel at P: 14 N: 13"}, {'T', "Lean fuel cell at P: 14 N: 13"},
          {'U', "Sharp drop in fuel at P: 14 N: 13"}},
         {{"Lean fuel cell at P: 14 N: 13", FindingOpen}}},
        {"3: U on a dip whose neighbour a crossing's tweak copied", sample("77", 6, "2B"),
         {{'T', "IGL dip with RPM at P: 7 N: 6"}, {'T', "Timing curve crossing at P: 8 N: 6"},
          {'U', "IGL dip with RPM at P: 7 N: 6"}},
         {}},
        {"4: the secondary flow after the unstable-injection protection", sample("8D", 12, "D007E803"),
         {{'T', "No unstable injection protection"}, {'T', "Invalid secondary injectors flow rate"}},
         {}},
        {"5: page 1's crossings after page 2's low split",
         [] { return file_text(std::string(QV_SOURCE_DIR) + "/fuzz/corpus/datafile/all_two_long.dat"); },
         {{'T', "Low split at P: 16 N: 9"},
          {'T', "Timing curve crossing at P: 16 N: 9"},
          {'T', "Timing curve crossing at P: 15 N: 9"},
          {'T', "Timing curve crossing at P: 14 N: 9"}},
         {}},
        {"6: the recovery speeds that came back with the other text",
         [] { return with_bytes(with_bytes(sample_data_file(), "9D", 1, "C8"), "B8", 2, "D007").text(); },
         {{'T', "F/C Recovery EL RPM too low"}, {'T', "F/C Recovery A/C RPM too low"},
          {'T', "F/C Recovery No Load RPM too high"}},
         {}},
        {"7: T on everything", [] { return idletest::clean_file().text(); }, {{'T', "*"}}, {}},
    };
}

TEST_F(SweepFile, ReproducersHoldTheirReadyFindings) {
    for (const Reproducer& r : reproducers()) {
        SCOPED_TRACE(r.name);
        scan_afresh(r.file());
        ASSERT_TRUE(g_main.scan_finished);
        std::string shown;
        for (int i = 0; i < g_findings.finding_total; ++i) shown += "\n  " + g_findings.findings[size_t(i)].fault_text;
        int pressed = 0;
        for (const auto& [key, fault] : r.keys)
            for (int i = 0; i < g_findings.finding_total; ++i)
                if (fault == "*" || g_findings.findings[size_t(i)].fault_text == fault) {
                    igntest::press_on_finding(i, key);
                    ++pressed;
                    if (fault != "*") break;
                }
        EXPECT_GE(pressed, int(r.keys.size())) << "the scan showed:" << shown;
        for (const auto& [fault, status] : r.statuses)
            for (int i = 0; i < g_findings.finding_total; ++i) {
                if (g_findings.findings[size_t(i)].fault_text == fault) {
                    EXPECT_EQ(g_findings.findings[size_t(i)].status, status) << fault;
                }
            }
        std::set<FindingId> ready;
        for (int i = 0; i < g_findings.finding_total; ++i)
            if (g_findings.findings[size_t(i)].status == FindingTweaked) ready.insert(id_of(g_findings.findings[size_t(i)]));
        g_main.current_page = 1;
        pass_with('X');
        scan();
        for (int i = 0; i < g_findings.finding_total; ++i) {
            EXPECT_FALSE(ready.count(id_of(g_findings.findings[size_t(i)])))
                << "came back: " << g_findings.findings[size_t(i)].fault_text;
        }
    }
}

// Where a T reached past its own check or its own cells, refused what could
// apply, or a round raised the findings: each file, a T (on every finding for
// "*", then export and a new scan; after the other findings' Ts where the T
// moves faults on), and what must hold.
TEST_F(SweepFile, TweaksKeepToTheirOwnCheck) {
    const auto sample = [](const char* id, int at, const char* hex) { return with_bytes(sample_data_file(), id, at, hex); };
    struct Case {
        const char* name;
        DataFileBuilder file;
        const char* fault;
        bool after_the_rest;
        std::function<void(int i, int scanned, const Session& before)> holds;
    };
    const auto only_ready = [](int i) {
        for (int j = 0; j < g_findings.finding_total; ++j)
            EXPECT_EQ(g_findings.findings[size_t(j)].status == FindingTweaked, j == i) << g_findings.findings[size_t(j)].fault_text;
    };
    const Case cases[] = {
        {"U takes back the neighbours its T took in", sample("B5", 4, "BA0A3A079409"), "Lean fuel cell at P: 14 N: 13", false,
         [&](int i, int scanned, const Session& before) {
             ASSERT_EQ(g_findings.finding_total, scanned + 3);
             for (int j = scanned; j < g_findings.finding_total; ++j) {
                 EXPECT_EQ(g_findings.findings[size_t(j)].taken_in_by, i);
                 EXPECT_EQ(g_findings.findings[size_t(j)].status, FindingTweaked);
             }
             const Outcome once = outcome();
             press(i, 'U');
             EXPECT_EQ(g_ui.message_text, "Undone with the 3 other tweaks it made");
             EXPECT_EQ(g_datafile.base_fuel_map, g_datafile.base_fuel_map_loaded);
             ASSERT_EQ(g_findings.finding_total, scanned);
             for (int j = 0; j < scanned; ++j)
                 EXPECT_EQ(g_findings.findings[size_t(j)].status, before.findings.findings[size_t(j)].status);
             press(i, 'T');
             EXPECT_EQ(outcome(), once);
         }},
        // Its T raises two lag findings for the one it clears: it waits for room.
        {"the secondary flow writes no lag word", sample("8D", 14, "0000"), "Invalid secondary injectors flow rate",
         true,
         [&](int i, int scanned, const Session&) {
             EXPECT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << g_ui.message_text;
             EXPECT_EQ(g_findings.finding_total, scanned);
             for (size_t w = 0; w < 10; ++w) {
                 if (w == InjectorSecondaryFlow) continue;
                 EXPECT_EQ(g_datafile.injector_data[w], g_datafile.injector_data_loaded[w]) << w;
             }
         }},
        {"the idling warm-up factor at -30 C leaves the on-boost one", idletest::clean_file(),
         "Too low idling water temp factor", false,
         [&](int i, int scanned, const Session&) {
             EXPECT_EQ(g_findings.findings[size_t(i)].second_index, 5);
             EXPECT_EQ(g_findings.finding_total, scanned);
             only_ready(i);
             EXPECT_EQ(g_datafile.water_temp_factor_high_pim, g_datafile.water_temp_factor_high_pim_loaded);
         }},
        {"a first T whose lean neighbours would ring says so", sample("B3", 9, "7A"), "Lean fuel cell at P: 16 N: 8", false,
         [&](int i, int scanned, const Session& before) {
             EXPECT_EQ(g_findings.findings[size_t(i)].status, FindingOpen);
             EXPECT_EQ(g_ui.message_text, "Not possible - this tweak moves the fault on without end");
             EXPECT_EQ(g_findings.finding_total, scanned);
             EXPECT_EQ(g_datafile.base_fuel_map, before.data.base_fuel_map);
         }},
        {"the primary scaling applies, the bias it moves shows on the next scan", sample("8D", 12, "D007E803"),
         "Wrong primary injector scaling", false,
         [&](int i, int scanned, const Session&) {
             EXPECT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << g_ui.message_text;
             EXPECT_EQ(g_findings.finding_total, scanned);
             EXPECT_NE(g_datafile.injector_data[0], g_datafile.injector_data_loaded[0]);
         }},
        {"a round of T on everything raises no finding", sample("B3", 9, "7A"), "*", false,
         [&](int, int scanned, const Session&) { EXPECT_LE(g_findings.finding_total, scanned); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scan_afresh(c.file.text());
        ASSERT_TRUE(g_main.scan_finished);
        const int scanned = g_findings.finding_total;
        const Session before;
        int i = -1;
        for (int j = 0; j < scanned && i < 0; ++j)
            if (g_findings.findings[size_t(j)].fault_text == c.fault) i = j;
        g_ui.message_text.clear();
        if (std::string(c.fault) == "*") {
            for (int j = 0; j < scanned; ++j) press(j, 'T');
            g_main.current_page = 1;
            pass_with('X');
            scan();
        } else {
            ASSERT_GE(i, 0);
            for (int j = 0; j < scanned && c.after_the_rest; ++j)
                if (j != i) press(j, 'T');
            g_ui.message_text.clear();
            press(i, 'T');
        }
        c.holds(i, scanned, before);
    }
}

// Where a U left more or less than its T did: each file and its keys (T or U
// on the n-th finding of a fault text), and what must hold after them.
TEST_F(SweepFile, UndoTakesBackWhatItsTweakDid) {
    const auto sample = [](const char* id, int at, const char* hex) { return with_bytes(sample_data_file(), id, at, hex); };
    // Index of the n-th finding (from 1) with this fault text; -1 when none.
    const auto find = [](const std::string& fault, int n = 1) {
        for (int i = 0; i < g_findings.finding_total; ++i)
            if (g_findings.findings[size_t(i)].fault_text == fault && --n == 0) return i;
        return -1;
    };
    // Payload bytes of record `id` in the file the export would write, as hexadecimal text.
    const auto exported = [](const char* id, int at, int count) {
        const std::string file = outcome().file;
        const size_t line = file.find(std::string("\n") + id);
        return line == std::string::npos ? std::string() : file.substr(line + 3 + size_t(2 * at), size_t(2 * count));
    };
    const auto on_export = [] { return findings_on_export(current_page_pass()).size(); };
    struct Case {
        const char* name;
        DataFileBuilder file;
        std::function<void()> setup;  // after loading, before the scan
        std::function<void()> keys_and_checks;
    };
    const Case cases[] = {
        {"a lag the flow's T worked out again goes back with the flow", sample("8D", 12, "D007E803"), [] {},
         [&] {
             const int lag = find("No electrical lag compensation"), flow = find("Invalid secondary injectors flow rate");
             ASSERT_GE(lag, 0);
             ASSERT_GE(flow, 0);
             press(lag, 'T');
             EXPECT_EQ(exported("8D", 6, 2), "0F80");
             const Outcome lag_only = outcome();
             press(flow, 'T');
             ASSERT_EQ(g_findings.findings[size_t(flow)].status, FindingTweaked) << g_ui.message_text;
             EXPECT_EQ(exported("8D", 6, 2), "3C80");
             g_ui.message_text.clear();
             press(flow, 'U');
             EXPECT_EQ(exported("8D", 6, 2), "0F80");
             EXPECT_EQ(outcome(), lag_only);
             EXPECT_EQ(g_ui.message_text, "Undone with the 1 other tweak it made");
         }},
        {"a tweak that held on room the undone T made is undone too", idletest::clean_file(),
         [] { g_config.session_toggles.two_step_requested = true; },
         [&] {
             const size_t scanned = size_t(g_findings.finding_total);
             const int launch = find("Enable two step launch control"),
                       factor = find("Must be 1.0 at operating temperature", 2);
             ASSERT_GE(launch, 0);
             ASSERT_GE(factor, 0);
             press(launch, 'T');
             press(factor, 'T');
             ASSERT_EQ(g_findings.findings[size_t(factor)].status, FindingTweaked) << g_ui.message_text;
             const size_t before = on_export();
             g_ui.message_text.clear();
             press(launch, 'U');
             EXPECT_LE(on_export(), std::max(before, scanned));
             EXPECT_EQ(g_findings.findings[size_t(factor)].status, FindingOpen);
             EXPECT_EQ(g_ui.message_text, "Undone - 1 more tweak no longer held and was undone");
         }},
        {"the cells a lean cell's T took in are part of it", sample("B5", 4, "BA0A3A079409"), [] {},
         [&] {
             const int lean = find("Lean fuel cell at P: 14 N: 13");
             ASSERT_GE(lean, 0);
             const Outcome scanned = outcome();
             press(lean, 'T');
             g_ui.message_text.clear();
             press(lean, 'U');
             EXPECT_EQ(g_ui.message_text, "Undone with the 3 other tweaks it made");
             EXPECT_EQ(outcome(), scanned);
         }},
        // The message counts each finding once, under what finally became of it.
        {"a take-in the user undid alone is no tweak to count", sample("B5", 4, "BA0A3A079409"), [] {},
         [&] {
             const int lean = find("Lean fuel cell at P: 14 N: 13");
             ASSERT_GE(lean, 0);
             press(lean, 'T');
             const int taken = find("Lean fuel cell at P: 15 N: 13");
             ASSERT_GE(taken, 0);
             ASSERT_EQ(g_findings.findings[size_t(taken)].taken_in_by, lean);
             press(taken, 'U');
             g_ui.message_text.clear();
             press(lean, 'U');
             EXPECT_EQ(g_ui.message_text, "Undone with the 2 other tweaks it made");
         }},
        {"tweaks that went back with the T and then no longer held count as that alone",
         sample("B5", 4, "BA0A3A079409"), [] {},
         [&] {
             const int drop = find("Sharp drop in fuel at P: 14 N: 13");
             ASSERT_GE(drop, 0);
             for (int i = g_findings.finding_total - 1; i >= drop; --i) press(i, 'T');
             g_ui.message_text.clear();
             press(drop, 'U');
             EXPECT_EQ(g_ui.message_text, "Undone - 4 more tweaks no longer held and were undone");
         }},
        {"page 10's second T waits for a new reading", sample_data_file(),
         [] { g_config.session_toggles.map_calibration_done = false; },
         [&] {
             const int boost = find("Boost sensor calibration not done");
             ASSERT_GE(boost, 0);
             g_findings.finding_cursor = boost;
             g_main.current_page = 10;
             for (int k = 0; k < 3; ++k) pass_with_ext(plat::scan::Up);
             ASSERT_TRUE(g_pages.boost_reading_entered);
             press(boost, 'T');
             EXPECT_EQ(exported("BC", 2, 1), "B4");
             press(boost, 'U');
             EXPECT_EQ(exported("BC", 2, 1), "F8");
             press(boost, 'T');
             EXPECT_EQ(g_findings.findings[size_t(boost)].status, FindingOpen);
             EXPECT_EQ(exported("BC", 2, 1), "F8");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "DATFILES");
        std::filesystem::create_directory(dir / "DATFILES");
        load_real(c.file);
        c.setup();
        scan();
        ASSERT_TRUE(g_main.scan_finished);
        c.keys_and_checks();
    }
}

// A full table (2001 findings) leaves no spare slots, and a T is checked all
// the same: the recovery speed raised while the idle target is still below
// its minimum would be too high, so that T is refused; the idle's own T holds.
TEST_F(SweepFile, TweakIsCheckedWithAFullFindingTable) {
    load_real(idletest::clean_file());
    g_config.car_config.flywheel_type = true;
    scan();
    FindingsState& t = g_findings;
    auto find = [&](const std::string& fault) {
        for (int i = 0; i < t.finding_total; ++i)
            if (t.findings[size_t(i)].fault_text == fault) return i;
        return -1;
    };
    const int idle = find("No Load idle speed too low"), recovery = find("F/C Recovery No Load RPM too low");
    ASSERT_GE(idle, 0);
    ASSERT_GE(recovery, 0);
    for (int i = t.finding_total; i < kFindingSlots; ++i) {
        Finding f = t.findings[size_t(idle)];
        f.item = float(100 + i);  // names nothing: no check raises it again
        t.findings[size_t(i)] = f;
    }
    t.finding_total = t.finding_count = kFindingSlots;
    const float recovery_before = g_datafile.fc_recovery_rpm_no_load;
    igntest::press_on_finding(recovery, 'T');
    EXPECT_EQ(t.findings[size_t(recovery)].status, FindingOpen);
    EXPECT_EQ(g_ui.message_text, "Not possible - the file cannot hold a value that mends this");
    EXPECT_EQ(g_datafile.fc_recovery_rpm_no_load, recovery_before);
    igntest::press_on_finding(idle, 'T');
    EXPECT_EQ(t.findings[size_t(idle)].status, FindingTweaked);
}

// Rounds of T on everything, export and a new scan of the export: the number
// of findings never rises from one round to the next, and a round comes with
// no finding the round before did not have.
class TweakRounds : public SweepFile {
protected:
    struct Rounds {
        std::vector<int> counts;  // findings of each round's scan
        int settled_round = -1;   // the first round with no new finding
    };
    Rounds rounds(const std::string& bytes, int most) {
        std::filesystem::remove_all(dir / "DATFILES");
        std::filesystem::create_directory(dir / "DATFILES");
        load_real(bytes);
        Rounds r;
        std::set<FindingId> before;
        for (int round = 0; round < most; ++round) {
            scan();
            std::set<FindingId> now;
            bool new_one = false;
            for (int i = 0; i < g_findings.finding_total; ++i) {
                now.insert(id_of(g_findings.findings[size_t(i)]));
                if (round > 0 && !before.count(id_of(g_findings.findings[size_t(i)]))) new_one = true;
            }
            r.counts.push_back(g_findings.finding_total);
            if (round > 0 && !new_one && r.settled_round < 0) r.settled_round = round;
            if (g_findings.finding_total == 0) break;
            for (int i = 0; i < g_findings.finding_total; ++i) igntest::press_on_finding(i, 'T');
            g_main.current_page = 1;
            pass_with('X');
            before = now;
        }
        return r;
    }
    static std::string text_of(const std::vector<int>& counts) {
        std::string out;
        for (int c : counts) out += (out.empty() ? "" : " -> ") + std::to_string(c);
        return out;
    }
};

TEST_F(TweakRounds, FindingsNeverRiseAndTheCleanFixtureSettles) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jag(0.67, 1.33);
    auto jittered = [&](bool o2) {
        std::vector<fueltest::Edit> edits;
        for (int n = 0; n < 20; ++n)
            for (int p = 0; p < 20; ++p) edits.push_back({'S', n, n, p, p, jag(rng)});
        fueltest::FuelSetup setup;
        setup.o2_on = o2;
        return fueltest::fuel_file(edits, setup).text();
    };
    const std::pair<const char*, std::string> files[] = {
        {"clean", idletest::clean_file().text()},
        {"jittered", jittered(false)},
        {"jittered with O2 feedback", jittered(true)},
        // A lean cell whose neighbours in load and RPM ring when moved.
        {"the sample with a lean cell at P: 16 N: 8", with_bytes(sample_data_file(), "B3", 9, "7A").text()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const Rounds r = rounds(bytes, 6);
        RecordProperty(name, text_of(r.counts));
        std::printf("%s: %s\n", name, text_of(r.counts).c_str());
        for (size_t k = 1; k < r.counts.size(); ++k) {
            EXPECT_LE(r.counts[k], r.counts[k - 1]) << "round " << k << ": " << text_of(r.counts);
        }
        if (std::string(name) == "clean") {
            EXPECT_GE(r.settled_round, 1) << text_of(r.counts);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TweakSweep, ::testing::Combine(::testing::ValuesIn(kOrders), ::testing::Range(0, kSlices)),
                         [](const ::testing::TestParamInfo<std::tuple<Order, int>>& info) {
                             return order_name(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
