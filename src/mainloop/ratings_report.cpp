// Safety and performance ratings, the count of findings dealt with, and the
// modal analysis report with its two dials.
#include "mainloop/ratings_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/config_state.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/page_table.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/ui_state.h"

namespace {

int findings_in_table() { return std::clamp(g_findings.finding_total, 0, kFindingSlots); }

constexpr double kPi = 3.14159265358979323846;

void dial_line(double y0, double t, double r1, double r2, plat::Color c) {
    plat::line(915 + r1 * std::sin(t), y0 + r1 * std::cos(t), 915 + r2 * std::sin(t), y0 + r2 * std::cos(t), c);
}

void filled_disc(double y0, double r, plat::Color c) {
    for (double dy = -r; dy <= r; ++dy) {
        const double dx = std::sqrt(r * r - dy * dy);
        plat::line(915 - dx, y0 + dy, 915 + dx, y0 + dy, c);
    }
}

plat::Color scale_colour(double t) {
    const double f = std::fabs((t - kPi) / 3);
    return plat::rgb(std::clamp(f * 57 + 12, 0.0, 255.0), std::clamp(f * 170 + 34, 0.0, 255.0),
                     std::clamp(f * 215 + 44, 0.0, 255.0));
}

void draw_dials() {
    MainState& m = g_main;
    const UiState& s = g_ui;
    plat::color(s.colour_white, s.colour_panel);
    plat::font_select(40);
    compute_ratings();
    const double as = 2 * kPi * (100 - double(m.safety_rating)) / 100;
    const double ap = 2 * kPi * (100 - double(m.performance_rating)) / 100;
    const double amin = std::min(as, ap);
    const double ys = 277, yp = 573;
    for (double y0 : {ys, yp}) {
        filled_disc(y0, 110, s.colour_slate_dark);
        filled_disc(y0, 70, s.colour_slate);
    }
    const long steps = long(std::floor(2 * kPi / 0.0001));
    for (long i = 0; i <= steps; ++i) {
        const double t = 2 * kPi - i * 0.0001;
        for (double y0 : {ys, yp}) {
            dial_line(y0, t, 80, 85, s.colour_slate);
            dial_line(y0, t + 1.25 * kPi, 103, 105, scale_colour(t));
        }
    }
    plat::print_fill(true);
    plat::color(s.colour_white, s.colour_slate);
    plat::print_at(891, 261, "0%");
    plat::print_at(891, 557, "0%");
    plat::set_autodisplay(true);
    plat::delay(0.3);

    // The sweep, at most 40000 steps a second.
    int sweep = 0;
    double percent = 0;
    const double start = plat::now_seconds();
    const long sweep_steps = long(std::floor((2 * kPi - amin) / 0.0001));
    for (long i = 0; i <= sweep_steps; ++i) {
        const double t = 2 * kPi - i * 0.0001;
        const long n = long(plat::round_even(percent / 1000));
        const std::string text = std::to_string(n) + "%";
        const int digits = int(std::to_string(n).size());
        if (t >= as) {
            dial_line(ys, t, 80, 85, s.colour_emerald);
            if (sweep > 500) plat::print_at(915 - 12 * (digits + 1), 261, text);
        }
        if (t >= ap) {
            dial_line(yp, t, 80, 85, s.colour_emerald);
            if (sweep > 500) plat::print_at(915 - 12 * (digits + 1), 557, text);
        }
        sweep = sweep > 500 ? 0 : sweep + 1;
        percent += 1.6;
        if (i % 400 == 399) {
            const double rest = double(i + 1) / 40000 - (plat::now_seconds() - start);
            if (rest > 0) plat::delay(rest);
            else plat::pump();
        }
    }
    plat::font_select(14);
    plat::print_fill(false);
    plat::color(s.colour_white, s.colour_panel);
}

}  // namespace

void compute_ratings() {
    const FindingRatings r = rate_findings();
    g_main.safety_rating = r.safety;
    g_main.performance_rating = r.performance;
}

void count_resolved_findings() { g_main.resolved_finding_count = resolved_findings(); }

const char* safety_rating_word(float r) {
    if (r > 85) return "Excellent";
    if (r > 71) return "Very good";
    if (r > 57) return "Good";
    if (r > 42) return "Fair";
    if (r > 28) return "Poor";
    if (r > 14) return "Very poor";
    return "Unsafe";
}

const char* performance_rating_word(float r) {
    if (r > 80) return "Excellent";
    if (r > 60) return "Good";
    if (r > 40) return "Fair";
    if (r > 20) return "Poor";
    return "Very poor";
}

std::string report_summary_text() {
    const int total = g_findings.finding_total;
    if (total <= 0) return "Quorvane has found no faults in your Datafile!";
    // Whole percent, floored, without the rounding error of a float division.
    const long percent = long(g_main.resolved_finding_count) * 100 / total;
    return "Quorvane has" + plat::number_text(total) + " recommended tweaks for your file," +
           plat::number_text(double(percent)) + " % have been applied";
}

void draw_report_page() {
    MainState& m = g_main;
    const UiState& s = g_ui;
    plat::box(15, 94, 1185, 736, s.colour_panel, true);
    plat::box(15, 144, 1185, 706, s.colour_panel_light, true);
    plat::box(644, 410, 1185, 440, s.colour_panel, true);
    plat::box(15, 94, 1185, 736, s.colour_highlight);
    plat::line(644, 94, 644, 736, s.colour_highlight);
    plat::font_select(14);
    plat::locate(9, 26);
    plat::print("Report of Data File analysis");

    plat::print_fill(true);
    plat::color(s.colour_white, s.colour_blue);
    plat::locate(8, 69);
    plat::print(" Scan No:" + plat::format_picture("## ", m.scan_number));
    plat::color(s.colour_white, s.colour_key_box);
    plat::locate(15, 5);
    plat::print(std::string(70, ' '));
    plat::print_fill(false);

    plat::color(s.colour_text);
    plat::locate(15, 5);
    plat::print("Settings Page No");
    plat::locate(15, 25);
    plat::print("Page description");
    plat::locate(15, 60);
    plat::print("Faults");
    if (g_findings.finding_total > 0) {
        plat::locate(15, 69);
        plat::print("Ready");
    }

    m.resolved_finding_count = 0;
    for (int k = 1; k <= 15; ++k) {
        m.report_page_fault_count = 0;
        m.log_page_tweak_count = 0;
        for (int j = 0; j < findings_in_table(); ++j) {
            const Finding& f = g_findings.findings[size_t(j)];
            if (f.page != k) continue;
            m.report_page_fault_count += 1;
            if (f.status != FindingOpen) m.log_page_tweak_count += 1;
        }
        m.resolved_finding_count += m.log_page_tweak_count;
        const int row = 15 + 2 * k;
        plat::locate(row, 5);
        plat::print("Settings Page:" + plat::format_picture("##", k));
        plat::locate(row, 25);
        plat::print(report_page_name(k));
        plat::locate(row, 59);
        if (m.report_page_fault_count == 0) {
            plat::print(" No faults found");
        } else {
            plat::color(s.colour_red);
            plat::print(plat::number_text(m.report_page_fault_count));
            plat::locate(row, 68);
            plat::color(s.colour_key_green);
            plat::print(plat::number_text(m.log_page_tweak_count));
            plat::color(s.colour_text);
        }
    }

    const bool certified = g_config.car_config.fuel_map_certified;
    const bool boost_note = m.boost_calibration_note, hardware_note = m.hardware_issue_note;
    if (!certified || boost_note || hardware_note)
        for (int y = 0; y <= 58; ++y) {
            const double g = double(plat::round_even(y / 4.0 + 30));
            plat::line(17, 648 + y, 642, 648 + y, plat::rgb(g, g, g));
        }
    if (!certified) {
        plat::color(s.colour_magenta);
        plat::locate(23, 39);
        plat::print("*");
        plat::locate(boost_note || hardware_note ? 48 : 49, 5);
        plat::print("* This fuel map may still be dangerous on boost. Use Auto-tune to certify.");
        plat::color(s.colour_text);
    }
    if (boost_note) {
        plat::color(s.colour_yellow);
        plat::locate(35, 44);
        plat::print("*");
    }
    if (hardware_note) {
        plat::color(s.colour_yellow);
        plat::locate(43, 46);
        plat::print("*");
    }
    if (boost_note || hardware_note) {
        plat::color(s.colour_yellow);
        plat::locate(certified ? 49 : 50, 5);
        plat::print("* Some hardware related problems still require your manual intervention.");
        plat::color(s.colour_text);
    }
    plat::locate(12, 5);
    plat::print(report_summary_text());
    plat::locate(52, 32);
    plat::color(s.colour_white);
    plat::print("[");
    plat::color(s.colour_highlight);
    plat::print("Any key");
    plat::color(s.colour_white);
    plat::print("] to proceed");
    plat::locate(9, 102);
    plat::print("Safety & Performance Scores");
    plat::locate(31, 102);
    plat::print("   Engine Safety Rating:");
    plat::locate(52, 102);
    plat::print("    Performance Rating:");
}

void show_analysis_report() {
    MainState& m = g_main;
    const UiState& s = g_ui;
    draw_report_page();
    draw_dials();
    plat::color(s.colour_green);
    plat::locate(31, 127);
    plat::print(safety_rating_word(m.safety_rating));
    plat::locate(52, 127);
    plat::print(performance_rating_word(m.performance_rating));
    plat::color(s.colour_white);

    if (m.report_requested) m.report_requested = false;
    plat::clear_keys();
    for (;;) {
        plat::limit(50);
        plat::present();
        if (!plat::inkey().none()) break;
        if (plat::screen_headless()) {  // no window: only a scripted key can come
            plat::wait_key();
            break;
        }
    }
    plat::clear_keys();
    g_ui.timer_key = std::string(1, '\r');
    plat::color(s.colour_white);
}
