/*
 * Builds the sweep corpus once and replays a scan's findings in a chosen order. make_corpus
 * rewrites each record of two base files as zeros, 255s and seeded random bytes, then adds fuel
 * files with falling or jagged base maps and sample files with random timing maps; corpus() caches
 * the result. work() presses through finding indices and reads each finding's status and page from
 * g_findings between presses, so a scan must have filled that table first.
 */
#include "sweep_corpus.h"

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include "../pages/fuel_fixture.h"
#include "idle_special_fixture.h"
#include "pages/findings.h"

namespace sweepcorpus {

namespace {

// Every payload byte of one record set by `byte_of(k)`.
DataFileBuilder with_record(DataFileBuilder f, int slot, const std::function<int(int)>& byte_of) {
    // The table size less the two kept leading characters, halved, is the byte count: a size of 10
    // gives 4 bytes.
    const int bytes = (record_size_table[size_t(slot)] - 2) / 2;
    std::string& line = f.rec[size_t(slot)];
    line.resize(2);
    for (int k = 0; k < bytes; ++k) line += hex_byte_text(byte_of(k));
    return f;
}

// Base pulses of load rows P11..P19 that fall and rise again (ms), as a
// tuner's hand edits leave them.
constexpr double kFallingRows[9] = {12.5, 12.2, 12.4, 12.45, 12.5, 12.6, 12.7, 12.8, 14.0};

std::vector<CorpusFile> make_corpus() {
    // One fixed seed, so every run builds the same files; the random bytes follow the order in
    // which the loops below draw them.
    std::mt19937 rng(20240613);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::vector<CorpusFile> corpus;
    const std::pair<const char*, DataFileBuilder> bases[] = {
        {"sample", sample_data_file()},
        {"clean", idletest::clean_file()},
    };
    for (const auto& [base_name, base] : bases) {
        for (int slot = 1; slot <= kRecordCount; ++slot) {
            const std::string id = std::string(base_name) + " " + record_id_table[size_t(slot)];
            corpus.push_back({id + " zero", with_record(base, slot, [](int) { return 0; })});
            corpus.push_back({id + " ones", with_record(base, slot, [](int) { return 255; })});
            // rng is captured by reference, so each random record continues the one generator
            // instead of restarting it.
            corpus.push_back({id + " random", with_record(base, slot, [&](int) { return any_byte(rng); })});
        }
    }
    // Base fuel maps: the falling rows in some RPM columns, and rows jagged by
    // up to a third either way.
    for (int columns = 1; columns <= 20; columns += 6) {
        // columns takes 1, 7, 13 and 19, giving four files; each gives cells (n, 10 + p) of the
        // first `columns` RPM columns the nine falling pulses.
        std::vector<fueltest::Edit> edits;
        for (int n = 0; n < columns; ++n)
            for (int p = 0; p < 9; ++p) edits.push_back({'B', n, n, 10 + p, 10 + p, kFallingRows[p]});
        corpus.push_back({"falling rows x" + std::to_string(columns), fueltest::fuel_file(edits)});
    }
    std::uniform_real_distribution<double> jag(0.67, 1.33);
    for (int k = 0; k < 6; ++k) {
        std::vector<fueltest::Edit> edits;
        for (int n = 0; n < 20; ++n)
            for (int p = 0; p < 20; ++p) edits.push_back({'S', n, n, p, p, jag(rng)});
        fueltest::FuelSetup setup;
        // Odd k turns O2 on: three jagged fuel files with it, three without.
        setup.o2_on = k % 2 == 1;
        corpus.push_back({"jagged fuel " + std::to_string(k), fueltest::fuel_file(edits, setup)});
        DataFileBuilder s = sample_data_file();
        for (int n = 0; n < 20; ++n)
            for (int p = 0; p < 20; ++p) {
                // Each byte is drawn separately from 0 to 60 for both timing maps, so the two maps
                // differ cell by cell.
                s.set_map_byte(kIglMapIds, n, p, std::uniform_int_distribution<int>(0, 60)(rng));
                s.set_map_byte(kIgtMapIds, n, p, std::uniform_int_distribution<int>(0, 60)(rng));
            }
        corpus.push_back({"jagged timing " + std::to_string(k), s});
    }
    return corpus;
}

}  // namespace

const std::vector<CorpusFile>& corpus() {
    static const std::vector<CorpusFile> files = make_corpus();
    return files;
}

std::string order_name(Order o) {
    switch (o) {
        case Order::Scan: return "scan";
        case Order::Reverse: return "reverse";
        case Order::Random: return "random";
        case Order::UndoAThird: return "undo_a_third";
        case Order::TUndoT: return "t_u_t";
        default: return "t_or_m_by_page";
    }
}

void press_on_finding(int i, char key) { igntest::press_on_finding(i, key); }

// Writes back all seven globals as they stood when this state was made.
void SweepState::put() const {
    g_datafile = data;
    g_pages = pages;
    g_config = config;
    g_findings = findings;
    g_main = main;
    g_ui = ui;
    g_views = views;
}

void work(Order order, unsigned seed, const std::function<bool(int, char)>& press) {
    const int total = g_findings.finding_total;
    std::vector<int> all(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) all[size_t(i)] = i;
    // Seeded per call: the same order and seed give the same presses on the same findings.
    std::mt19937 rng(seed);
    // Returns false at the first press that says stop, so an order can end early.
    const auto tweak_each = [&](const std::vector<int>& order_of) {
        for (int i : order_of)
            if (!press(i, 'T')) return false;
        return true;
    };
    switch (order) {
        case Order::Scan:
            tweak_each(all);
            break;
        case Order::Reverse:
            tweak_each({all.rbegin(), all.rend()});
            break;
        case Order::Random:
            std::shuffle(all.begin(), all.end(), rng);
            tweak_each(all);
            break;
        case Order::UndoAThird:
            if (!tweak_each(all)) return;
            // rng() is drawn only for findings tweaked after the first pass, since && stops before
            // it otherwise; one in three of those gets U, then every finding gets T again.
            for (int i : all)
                if (g_findings.findings[size_t(i)].status == FindingTweaked && rng() % 3 == 0 && !press(i, 'U')) return;
            tweak_each(all);
            break;
        case Order::TOrMByPage: {
            std::vector<int> pages;
            // Only pages 1 to 15 are visited, so a finding on any other page is neither pressed
            // nor masked.
            for (int p = 1; p <= 15; ++p) pages.push_back(p);
            std::shuffle(pages.begin(), pages.end(), rng);
            for (int p : pages)
                for (int i : all) {
                    if (g_findings.findings[size_t(i)].page != p) continue;
                    // A draw of 0 mod 3 masks the finding directly, with no press and no answer
                    // from the callback.
                    if (rng() % 3 == 0) toggle_finding_mask(i);
                    else if (!press(i, 'T')) return;
                }
            break;
        }
        case Order::TUndoT:
            for (int i : all) {
                if (!press(i, 'T')) return;
                // U and the second T follow only when the first T left the finding tweaked.
                if (g_findings.findings[size_t(i)].status != FindingTweaked) continue;
                if (!press(i, 'U') || !press(i, 'T')) return;
            }
            break;
    }
}

}  // namespace sweepcorpus
