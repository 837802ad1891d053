// Safety and performance ratings, the count of findings dealt with, and the
// modal analysis report with its two dials.
#include "mainloop/ratings_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "config/config_state.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/page_table.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/error_locations.h"
#include "ui/ui_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

plat::Color scale_colour(double t) {
    const double f = std::fabs((t - kPi) / 3);
    return plat::rgb(std::clamp(f * 57 + 12, 0.0, 255.0), std::clamp(f * 170 + 34, 0.0, 255.0),
                     std::clamp(f * 215 + 44, 0.0, 255.0));
}

// One ring of a dial, drawn in steps of 0.0001 radian: far finer than a
// pixel, so runs of steps give lines with the same rounded ends, which cover
// the same pixels, each painted over by the next. Only the last line of such
// a run is drawn (in its own colour), which leaves every pixel as drawing them
// all would: the rings lie apart, so no other line comes between.
class DialRing {
public:
    // A ring of one colour, or (scale) of the scale's colour at each step.
    DialRing(double y0, double r1, double r2, plat::Color colour, bool scale = false)
        : y0_(y0), r1_(r1), r2_(r2), colour_(colour), scale_(scale) {}
    // The step at the angle whose sine and cosine are given; `t` picks the scale's colour.
    void add(double sin_a, double cos_a, double t) {
        const double x1 = 915 + r1_ * sin_a, y1 = y0_ + r1_ * cos_a;
        const double x2 = 915 + r2_ * sin_a, y2 = y0_ + r2_ * cos_a;
        const std::array<int64_t, 4> ends = {plat::round_even(x1), plat::round_even(y1), plat::round_even(x2),
                                             plat::round_even(y2)};
        if (pending_ && ends != ends_) flush();
        ends_ = ends;
        x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2, t_ = t;
        pending_ = true;
    }
    void flush() {
        if (pending_) plat::line(x1_, y1_, x2_, y2_, scale_ ? scale_colour(t_) : colour_);
        pending_ = false;
    }

private:
    double y0_, r1_, r2_;
    plat::Color colour_;
    bool scale_;
    std::array<int64_t, 4> ends_{};
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0, t_ = 0;
    bool pending_ = false;
};

constexpr double kDialStep = 0.0001;  // radians from one line of a ring to the next
const long kDialSteps = long(std::floor(2 * kPi / kDialStep));

// The step's angle, from 2 pi down; a scale line lies 1.25 pi further on.
double dial_angle(long step) { return 2 * kPi - step * kDialStep; }

// The runs of one ring over a full turn, as DialRing takes them: the last step
// of each run of steps whose lines have the same rounded ends. The geometry
// never changes, so each ring's runs are found once.
struct RingRuns {
    double y0, r1, r2;
    bool scale;
    std::vector<long> last_steps;
};

RingRuns find_runs(double y0, double r1, double r2, bool scale) {
    RingRuns runs{y0, r1, r2, scale, {}};
    std::array<int64_t, 4> previous{};
    for (long i = 0; i <= kDialSteps; ++i) {
        const double t = dial_angle(i), a = scale ? t + 1.25 * kPi : t;
        const double sin_a = std::sin(a), cos_a = std::cos(a);
        const std::array<int64_t, 4> ends = {plat::round_even(915 + r1 * sin_a), plat::round_even(y0 + r1 * cos_a),
                                             plat::round_even(915 + r2 * sin_a), plat::round_even(y0 + r2 * cos_a)};
        if (i > 0 && ends != previous) runs.last_steps.push_back(i - 1);
        previous = ends;
    }
    runs.last_steps.push_back(kDialSteps);
    return runs;
}

// The line of one step of a ring, in the ring's colour or the scale's.
void draw_ring_step(const RingRuns& ring, long step, plat::Color colour) {
    const double t = dial_angle(step), a = ring.scale ? t + 1.25 * kPi : t;
    plat::line(915 + ring.r1 * std::sin(a), ring.y0 + ring.r1 * std::cos(a), 915 + ring.r2 * std::sin(a),
               ring.y0 + ring.r2 * std::cos(a), ring.scale ? scale_colour(t) : colour);
}

// The ring's lines of steps 0..last_step, as drawing every step would leave them.
void draw_ring(const RingRuns& ring, plat::Color colour, long last_step = kDialSteps) {
    for (long step : ring.last_steps) {
        if (step > last_step) {
            // The run goes on past the end: its line up to there covers the same pixels.
            draw_ring_step(ring, last_step, colour);
            return;
        }
        draw_ring_step(ring, step, colour);
        if (step == last_step) return;
    }
}

void filled_disc(double y0, double r, plat::Color c) {
    for (double dy = -r; dy <= r; ++dy) {
        const double dx = std::sqrt(r * r - dy * dy);
        plat::line(915 - dx, y0 + dy, 915 + dx, y0 + dy, c);
    }
}

// The two dials: faces and scales, then the sweep to the ratings, shown as it
// goes (at most 40000 steps a second, after 0.3 s) or, at rest, drawn as the
// sweep leaves it.
void draw_dials(DialSweep sweep_kind) {
    MainState& m = g_main;
    const UiState& s = g_ui;
    const bool animated = sweep_kind == DialSweep::Animated;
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
    static const RingRuns inner_s = find_runs(ys, 80, 85, false), scale_s = find_runs(ys, 103, 105, true);
    static const RingRuns inner_p = find_runs(yp, 80, 85, false), scale_p = find_runs(yp, 103, 105, true);
    for (const RingRuns* ring : {&inner_s, &scale_s, &inner_p, &scale_p}) draw_ring(*ring, s.colour_slate);
    plat::print_fill(true);
    plat::color(s.colour_white, s.colour_slate);
    plat::print_at(891, 261, "0%");
    plat::print_at(891, 557, "0%");
    if (animated) {
        plat::set_autodisplay(true);
        plat::delay(0.3);
    }

    // The sweep, from 2 pi down to the lower rating's angle: each dial's arc
    // to its own angle, and its percentage every 502 steps. At rest the arcs
    // are drawn by their runs and only the last percentage of each dial is
    // printed: each one covers the one before.
    int sweep = 0;
    double percent = 0;
    const double start = plat::now_seconds();
    const long sweep_steps = long(std::floor((2 * kPi - amin) / kDialStep));
    DialRing arc_s(ys, 80, 85, s.colour_emerald), arc_p(yp, 80, 85, s.colour_emerald);
    long last_s = -1, last_p = -1;  // the last step of each arc
    std::string text_s, text_p;
    for (long i = 0; i <= sweep_steps; ++i) {
        const double t = dial_angle(i);
        const bool print = sweep > 500;
        std::string text;
        int digits = 0;
        if (print) {
            const long n = long(plat::round_even(percent / 1000));
            text = std::to_string(n) + "%";
            digits = int(std::to_string(n).size());
        }
        const bool on_s = t >= as, on_p = t >= ap;
        if (animated) {
            const double sin_t = std::sin(t), cos_t = std::cos(t);
            if (on_s) arc_s.add(sin_t, cos_t, t);
            if (on_s && print) plat::print_at(915 - 12 * (digits + 1), 261, text);
            if (on_p) arc_p.add(sin_t, cos_t, t);
            if (on_p && print) plat::print_at(915 - 12 * (digits + 1), 557, text);
        }
        if (on_s) last_s = i;
        if (on_p) last_p = i;
        if (on_s && print) text_s = text;
        if (on_p && print) text_p = text;
        sweep = sweep > 500 ? 0 : sweep + 1;
        percent += 1.6;
        if (animated && i % 400 == 399) {
            const double rest = double(i + 1) / 40000 - (plat::now_seconds() - start);
            if (rest > 0) plat::delay(rest);
            else plat::pump();
        }
    }
    arc_s.flush();
    arc_p.flush();
    if (!animated) {
        if (last_s >= 0) draw_ring(inner_s, s.colour_emerald, last_s);
        if (last_p >= 0) draw_ring(inner_p, s.colour_emerald, last_p);
        const auto at_rest = [](const std::string& text, double y) {
            if (!text.empty()) plat::print_at(915 - 12 * double(text.size()), y, text);
        };
        at_rest(text_s, 261);
        at_rest(text_p, 557);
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
        for (int j = 0; j < shown_findings(); ++j) {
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

void draw_analysis_report(DialSweep sweep) {
    const MainState& m = g_main;
    const UiState& s = g_ui;
    draw_report_page();
    draw_dials(sweep);
    plat::color(s.colour_green);
    plat::locate(31, 127);
    plat::print(safety_rating_word(m.safety_rating));
    plat::locate(52, 127);
    plat::print(performance_rating_word(m.performance_rating));
    plat::color(s.colour_white);
}

void show_analysis_report() {
    plat::ErrorStep step(kLocAnalysisReport);
    MainState& m = g_main;
    const UiState& s = g_ui;
    // Keys typed before the report shows do not end it unseen; one pressed
    // while its dials sweep ends it once they have.
    plat::clear_keys();
    draw_analysis_report(DialSweep::Animated);

    if (m.report_requested) m.report_requested = false;
    // The key that ends the report shows with the main loop's next pass at once.
    const plat::LimitScope own_passes;
    for (;;) {
        plat::limit(50);
        plat::present();
        // The close button ends the report as a key does, and waits for the loop.
        if (!plat::inkey().none() || plat::close_requested()) break;
        if (plat::screen_headless()) {  // no window: only a scripted key can come
            plat::wait_key();
            break;
        }
        plat::wait_input();
    }
    // Keys pressed after the one that ended it are the main loop's; a held
    // one does not run on there.
    plat::drop_key_repeats();
    g_ui.timer_key = std::string(1, '\r');
    plat::color(s.colour_white);
}
