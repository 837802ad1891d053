// A loaded data file in a scratch folder, the headless screen, and stand-in
// pages that record findings on demand, for driving the main loop pass by pass.
#pragma once
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "datafile_fixture.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/page_table.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shut_down.h"
#include "ui/message_box.h"
#include "ui/palette.h"

namespace mltest {

// What the stand-in page records when a scan visits it, and what it saw.
struct PagePlan {
    std::array<int, 17> findings{};   // findings to record per page
    Weight kind = Weight::Safety;
    float weight = 12;
    std::array<int, 17> visits{};     // runs while a scan was due for checks
    int tweaks = 0, undos = 0;
};
inline PagePlan g_plan;

inline void stand_in_page(PagePass& pass) {
    const int k = pass.current_page;
    if (tweak_rule_holds(pass, k)) {
        g_findings.findings[size_t(g_findings.finding_cursor)].status = FindingTweaked;
        pass.tweak_made = true;
        ++g_plan.tweaks;
    }
    if (undo_rule_holds(pass, k)) {
        g_findings.findings[size_t(g_findings.finding_cursor)].status = FindingOpen;
        ++g_plan.undos;
    }
    if (!pass.checks_due) return;
    ++g_plan.visits[size_t(k)];
    for (int i = 0; i < g_plan.findings[size_t(k)]; ++i)
        append_finding(pass.sink, {.page = k,
                                   .item = float(i),
                                   .weight_kind = g_plan.kind,
                                   .weight = g_plan.weight,
                                   .fault_text = "Fault " + std::to_string(k) + "." + std::to_string(i),
                                   .tweak_text = "Corrected fault " + std::to_string(k) + "." + std::to_string(i),
                                   .detail_text = "why"});
}

inline int g_reports = 0;
inline void record_report() {
    ++g_reports;
    g_main.report_requested = false;
}
inline std::string g_save_path;
inline std::string choose_test_path(const std::string&) { return g_save_path; }
inline int g_clone_key = 0;  // the key the stand-in clone menu gets
inline bool test_clone_menu() { return apply_clone_choice(char(g_clone_key)); }
inline int g_end_code = -1;
inline void record_end(int code) { g_end_code = code; }

class MainLoop : public dftest::WorkFolder {
protected:
    MainLoopCalls saved_calls_{};
    EndProcessHook saved_end_ = nullptr;
    dftest::FileBuilder file;
    std::string file_bytes;  // when not empty, loaded in place of file.text()

    void SetUp() override {
        WorkFolder::SetUp();
        plat::screen_open(plat::ScreenMode::Headless);
        ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
        load_file();
        saved_calls_ = g_main_calls;
        g_main_calls = {choose_test_path, test_clone_menu, record_report};
        saved_end_ = g_end_process;
        g_end_process = record_end;
        g_plan = {};
        g_reports = 0;
        g_save_path.clear();
        g_end_code = -1;
        for (int p = 1; p <= 16; ++p) set_page_routine(p, stand_in_page);
        set_page_routine(0, show_unbuilt_page);
        plat::clear_keys();
    }
    void TearDown() override {
        reset_page_routines();
        g_main_calls = saved_calls_;
        g_end_process = saved_end_;
        plat::clear_keys();
        plat::timer_off();
        plat::timer_hold(false);
        WorkFolder::TearDown();
    }
    // The selector's part: the file read and decoded, the loop entered on page 0.
    void load_file() {
        const std::string bytes = file_bytes.empty() ? file.text() : file_bytes;
        {
            FILE* f = std::fopen("DATFILES/mymap.dat", "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        ASSERT_TRUE(dftest::load(bytes));
        set_palette();
        set_state_colours();
        plat::font_select(14);
        plat::timer_create(5.0, on_message_timer);
        plat::timer_off();
        g_main.redraw_requested = true;
    }
    // The file loaded with the real routines of these pages; the others stay
    // stand-ins.
    void load_with_real_pages(std::initializer_list<int> pages) {
        load_file();
        set_series_colours();
        for (int p : pages) set_page_routine(p, nullptr);
    }
    static void pass_with(plat::Key k) {
        plat::clear_keys();
        plat::key_push(k);
        main_loop_pass();
    }
    static void pass_with(char c) { pass_with(plat::Key::ch(uint8_t(c))); }
    static void pass_with_ext(uint8_t scan) { pass_with(plat::Key::ext(scan)); }
    static void redraw_pass() {
        g_main.redraw_requested = true;
        main_loop_pass();
    }
    // Tab starts the scan; passes run until it has ended.
    static void scan() {
        pass_with(plat::Key::ch(plat::chr::Tab));
        while (g_main.scan_running) main_loop_pass();
    }
    // The scan's findings are these faults, in this order.
    static void expect_faults(const std::vector<std::string>& faults) {
        ASSERT_EQ(g_findings.finding_total, int(faults.size()));
        for (size_t i = 0; i < faults.size(); ++i) EXPECT_EQ(g_findings.findings[i].fault_text, faults[i]) << i;
    }
    // On the first finding, whose value is cell: M masks it, T applies it even
    // so, U puts the loaded value back.
    static void mask_tweak_undo_first(const float& cell, float tweaked, float loaded) {
        pass_with('M');
        EXPECT_EQ(g_findings.findings[0].status, FindingMasked);
        pass_with('T');
        EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
        EXPECT_EQ(cell, tweaked);
        pass_with('U');
        EXPECT_EQ(g_findings.findings[0].status, FindingOpen);
        EXPECT_EQ(cell, loaded);
    }
    // T on each of the first count findings, Right to the next after each.
    static void tweak_each(int count) {
        for (int i = 0; i < count; ++i) {
            pass_with('T');
            ASSERT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked)
                << i << ": " << g_findings.findings[size_t(i)].fault_text;
            pass_with_ext(plat::scan::Right);
        }
    }
    // A finished scan as the scan end leaves it, with findings (page, kind,
    // weight) recorded through the append helper; the tweak view is on.
    struct Seed {
        int page;
        Weight kind;
        float weight;
    };
    static void seed_findings(std::initializer_list<Seed> seeds) {
        MainState& m = g_main;
        m.scan_running = true;
        m.scan_finished = false;
        g_findings.finding_count = 0;
        const PagePass scanning = current_page_pass();
        int i = 0;
        for (const Seed& s : seeds) {
            ASSERT_TRUE(append_finding(scanning.sink, {.page = s.page,
                                                       .item = float(i),
                                                       .weight_kind = s.kind,
                                                       .weight = s.weight,
                                                       .fault_text = "Fault " + std::to_string(i),
                                                       .tweak_text = "Corrected fault " + std::to_string(i),
                                                       .detail_text = "why"}));
            ++i;
        }
        m.scan_running = false;
        m.scan_finished = true;
        m.scan_number += 1;
        g_findings.finding_total = g_findings.finding_count;
        g_findings.finding_cursor = 0;
        m.tweak_view = true;
        m.current_page = int(g_findings.findings[0].page);
    }
    static std::string row(int r) { return plat::screen_row(r); }
};

}  // namespace mltest
