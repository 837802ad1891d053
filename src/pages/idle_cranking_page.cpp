/*
 * Settings page 6 shows and checks the rev and boost limiters, the soft cuts, the idle targets and
 * fuel-cut recovery speeds of three loads with their dashpot bands, and the cranking pulse against
 * coolant temperature. show_idle_cranking_page keeps a fixed order: it stores the boost cut in
 * g_pages, settles keys, copies the derived values into g_pages, draws, then runs the checks.
 * idle_values computes the limiter state from a CheckData, so the checks work on the data they are
 * given while drawing reads the globals. Each check appends findings that carry an item and a
 * proposed value; idle_cranking_change applies that value, or restores the loaded one, by item.
 */
#include "pages/idle_cranking_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile.h"
#include "datafile/record_fields.h"
#include "pages/findings.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/ui_state.h"

namespace {

// The page number of every finding, item mark and tweak in this file.
constexpr int kPage = 6;

// Items of the page's findings.
enum Item {
    // Items travel as the finding's float item. The ranges 2..4, 5..7 and 11..16 give back a load
    // or cranking row when their first item is subtracted, as apply_tweak and undo_tweak do.
    ItemRevLimit = 1,
    ItemIdleNoLoad = 2,       // 2..4: idle targets, no load, EL load, A/C load
    ItemRecoveryNoLoad = 5,   // 5..7: fuel-cut recovery speeds, same order
    ItemSoftCutRev = 8,
    ItemSoftCutMap = 9,
    ItemBoostCut = 10,
    ItemCrankingRow0 = 11,    // 11..16: cranking pulse rows 0..5
};

// The checks of the page (a finding's check).
enum IdleCheck {
    // One check can cover two causes, as the comments list.
    IdleCheckRevLimit = 1,  // out of the map's range, or too low
    IdleCheckBoostCut = 2,
    IdleCheckSoftCutRev = 3,
    IdleCheckSoftCutMap = 4,
    IdleCheckIdleSpeed = 5,  // too low, or set on a car without ISC
    IdleCheckRecovery = 6,   // too low or too high
    IdleCheckCranking = 7,   // against the stock table, or out of range
};

// The three loads: no load, electrical loads on, A/C on (State is
// DataFileState, const or not).
template <class State>
auto& idle_rpm(State& d, int load) {
    // Picks one of three field pointers by load and returns the field itself, so apply_tweak and
    // undo_tweak can assign through it; load must be 0, 1 or 2, and nothing checks it.
    return *std::array{&d.idle_rpm_no_load, &d.idle_rpm_el_load, &d.idle_rpm_ac_load}[size_t(load)];
}
// The same three loads as loaded, returned by value for undo_tweak.
float idle_rpm_loaded(const DataFileState& d, int load) {
    return std::array{d.idle_rpm_no_load_loaded, d.idle_rpm_el_load_loaded, d.idle_rpm_ac_load_loaded}[size_t(load)];
}
template <class State>
auto& recovery_rpm(State& d, int load) {
    return *std::array{&d.fc_recovery_rpm_no_load, &d.fc_recovery_rpm_el_load,
                       &d.fc_recovery_rpm_ac_load}[size_t(load)];
}
// Loaded recovery speeds, in the order of recovery_rpm.
float recovery_rpm_loaded(const DataFileState& d, int load) {
    return std::array{d.fc_recovery_rpm_no_load_loaded, d.fc_recovery_rpm_el_load_loaded,
                      d.fc_recovery_rpm_ac_load_loaded}[size_t(load)];
}

// ISC counts as working when isc_valve_status is zero or false; otherwise the idle and recovery
// checks use their no-ISC rules and the dashpot rows print "No ISC !".
bool isc_enabled(const CarConfig& c) { return !c.isc_valve_status; }
bool isc_enabled() { return isc_enabled(g_config.car_config); }

// The soft-cut timing limit of a load: none above 36000 kg/m2, at most 8.
double soft_cut_limit(double pim) { return pim > 36000 ? 0 : std::min(8.0, std::floor((36000 - pim) / 2000)); }

// The targets the item-10 tweak lowers to the cut; none below 0, which record
// AB cannot hold.
void lower_targets_to_cut() {
    DataFileState& d = g_datafile;
    const double cut = g_pages.boost_cut_kgcm2;
    // A target more than 0.01 above cut - 0.25 becomes cut - 0.25: with a cut of 1.00, a target of
    // 0.80 drops to 0.75 while 0.755 stays. A cut below 0.25 sets such targets to 0.
    for (float& t : d.boost_target_kgcm2)
        if (double(t) > cut - 0.25 + 0.01) t = float(std::max(cut - 0.25, 0.0));
}

// A speed as record B8 holds it: a word of whole RPM.
float speed_word(float rpm, const char* field) { return float(field_held_value(field, rpm)); }
// Record field names in load order, used to round a proposed speed the way its field holds it.
constexpr const char* kIdleFields[3] = {"idle_rpm_no_load", "idle_rpm_el_load", "idle_rpm_ac_load"};
constexpr const char* kRecoveryFields[3] = {"fc_recovery_rpm_no_load", "fc_recovery_rpm_el_load",
                                            "fc_recovery_rpm_ac_load"};

// Writes a finding's proposed value into its item. Speeds are rounded through their field and
// cranking rows are clamped to the field's range. The two soft-cut items only raise a request flag
// in g_pages, which draw_limiters shows as enabled, and item 10 lowers the boost targets. Any
// other item changes nothing.
void apply_tweak(int item, float proposed) {
    DataFileState& d = g_datafile;
    if (item == ItemRevLimit) d.rev_limit_rpm = speed_word(proposed, "rev_limit_rpm");
    else if (item >= ItemIdleNoLoad && item < ItemRecoveryNoLoad)
        idle_rpm(d, item - ItemIdleNoLoad) = speed_word(proposed, kIdleFields[item - ItemIdleNoLoad]);
    else if (item >= ItemRecoveryNoLoad && item < ItemSoftCutRev)
        recovery_rpm(d, item - ItemRecoveryNoLoad) =
            speed_word(proposed, kRecoveryFields[item - ItemRecoveryNoLoad]);
    else if (item == ItemSoftCutRev) g_pages.soft_cut_rev_requested = true;
    else if (item == ItemSoftCutMap) g_pages.soft_cut_map_requested = true;
    else if (item == ItemBoostCut) lower_targets_to_cut();
    else if (item >= ItemCrankingRow0 && item <= ItemCrankingRow0 + 5)
        d.cranking_pw_ms[size_t(item - ItemCrankingRow0)] = float(field_range("cranking_pw_ms").clamp(proposed));
}

// Puts an item back as loaded. Item 10 restores the whole boost target array, so it also takes
// back any other change made to those targets since loading.
void undo_tweak(int item) {
    DataFileState& d = g_datafile;
    if (item == ItemRevLimit) d.rev_limit_rpm = d.rev_limit_rpm_loaded;
    else if (item >= ItemIdleNoLoad && item < ItemRecoveryNoLoad)
        idle_rpm(d, item - ItemIdleNoLoad) = idle_rpm_loaded(d, item - ItemIdleNoLoad);
    else if (item >= ItemRecoveryNoLoad && item < ItemSoftCutRev)
        recovery_rpm(d, item - ItemRecoveryNoLoad) = recovery_rpm_loaded(d, item - ItemRecoveryNoLoad);
    else if (item == ItemSoftCutRev) g_pages.soft_cut_rev_requested = false;
    else if (item == ItemSoftCutMap) g_pages.soft_cut_map_requested = false;
    else if (item == ItemBoostCut) d.boost_target_kgcm2 = d.boost_target_kgcm2_loaded;
    else if (item >= ItemCrankingRow0 && item <= ItemCrankingRow0 + 5) {
        const size_t row = size_t(item - ItemCrankingRow0);
        d.cranking_pw_ms[row] = d.cranking_pw_ms_loaded[row];
    }
}

// The minimum idle speed of a load for the car's setup: higher with porting, a
// lightweight flywheel or large primary injectors.
float min_idle_rpm(const CheckData& in, int load) {
    // The minimum adds up per load: the stock or ported base, 50 when flywheel_type is set, and
    // the injector allowance when word 6 of injector_data is above 800. A ported car
    // (air_flow_mods above 1) with a set flywheel type and that word at 1000 needs 950 + 50 + 50 =
    // 1050 at A/C load and 850 + 50 + 100 = 1000 at no load.
    static constexpr double kStock[3] = {800, 850, 900}, kPorted[3] = {850, 900, 950};
    static constexpr double kLargeInjectors[3] = {100, 100, 50};
    const CarConfig& c = in.config.car_config;
    const bool ported = c.air_flow_mods > 1;
    const bool large_injectors = in.data.injector_data[6] > 800;
    const double flywheel = c.flywheel_type ? 50 : 0;
    const size_t i = size_t(load);
    return float((ported ? kPorted[i] : kStock[i]) + flywheel + (large_injectors ? kLargeInjectors[i] : 0));
}

// g is idle_values of the same data; each finding below has its own gate.
void check_limiters(const CheckData& in, const IdleValues& g, const PagePass& pass) {
    const DataFileState& d = in.data;
    const ConfigState& cfg = in.config;
    const double top = highest_mappable_rpm(d);
    // Out of range means above the highest mappable speed, and this is checked only without
    // two-step launch. With the last two RPM axis points at 7500 and 8000 the top is 8250, so a
    // limit of 8500 is flagged and 8250 proposed.
    if (!cfg.car_config.two_step_launch && d.rev_limit_rpm > top) {
        const std::string fault = "Rev limiter speed out of map range";
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemRevLimit),
             .check = IdleCheckRevLimit,
             .weight_kind = Weight::Safety,
             .weight = 12,
             .fault_text = fault,
             .tweak_text = "Corrected " + fault,
             .detail_text = "An out of map RPM limiter leaves your engine unprotected against self destruction",
             .proposed_value = float(top)});
    }
    // A limit below the last axis point cuts before the map's top row. This finding proposes the
    // same top, so with 7500 and 8000 on the axis a limit of 7800 becomes 8250.
    if (d.rpm_axis[19] > d.rev_limit_rpm) {
        const std::string fault = "Rev limiter speed too low";
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(ItemRevLimit),
                                   .check = IdleCheckRevLimit,
                                   .weight_kind = Weight::Safety,
                                   .weight = 0.03,
                                   .fault_text = fault,
                                   .tweak_text = "Corrected " + fault,
                                   .detail_text = "Your engine is cutting off power at a low RPM setting",
                                   .proposed_value = float(top)});
    }
    // The boost cut finding needs the cut to be missing, plus either a finished MAP calibration
    // this session or a zero offset word on the sensor slot in use.
    const size_t sensor = boost_sensor_slot(d);
    if ((cfg.session_toggles.map_calibration_done || d.boost_sensor_offset_word[sensor] == 0) &&
        g.cut.missing)
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = float(ItemBoostCut),
                        .check = IdleCheckBoostCut,
                        .weight_kind = Weight::Safety,
                        .weight = 12,
                        .fault_text = "Activate Boost cut protection",
                        .tweak_text = "Activated boost cut protection",
                        .detail_text = "Current map settings have no or partly missing overboost protection"});
    // The soft-cut findings appear only with their session toggle on. Their tweak records a
    // request rather than writing the maps.
    if (g.soft_cut_rev_missing && cfg.session_toggles.soft_rev_limiter)
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = float(ItemSoftCutRev),
                        .check = IdleCheckSoftCutRev,
                        .weight_kind = Weight::Safety,
                        .weight = 3,
                        .fault_text = "Activate soft cut rev limiter",
                        .tweak_text = "Activated soft cut rev limiter",
                        .detail_text = "Soft cut RPM limiter offers a smoother acting protection against redlining"});
    if (g.soft_cut_map_missing && cfg.session_toggles.soft_boost_limiter)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemSoftCutMap),
             .check = IdleCheckSoftCutMap,
             .weight_kind = Weight::Safety,
             .weight = 3,
             .fault_text = "Activate soft cut boost limiter",
             .tweak_text = "Activated soft cut boost limiter",
             .detail_text = "Soft cut boost limiter offers a smoother acting protection against overboosting"});
}

void check_idle_and_recovery(const CheckData& in, const PagePass& pass) {
    const DataFileState& d = in.data;
    const CarConfig& c = in.config.car_config;
    static const char* const kIdleFault[3] = {"No Load idle speed too low", "EL ON idle speed too low",
                                              "A/C Load ON idle speed too low"};
    static const char* const kIdleTweak[3] = {"Corrected No load idle speed", "Corrected Electrical loads-on idle speed",
                                              "Corrected A/C load-on idle speed"};
    static const char* const kIdleDetail[3] = {
        "Current idling setting may result in unstable idling under no-EL load",
        "Current idling setting may result in unstable idling under EL loads on",
        "Current idling setting may result in unstable idling under A/C load"};
    static const char* const kNoIscTweak[3] = {
        "Disabled No load idle control since ISC is not being used on this car",
        "Disabled EL loads-on  control since ISC is not being used on this car",
        "Disabled A/C load-on control since ISC is not being used on this car"};
    static const char* const kNoIscDetail[3] = {
        "No load idle setting to be deleted since this car has no functional ISC",
        "EL-load idle setting to be deleted since this car has no functional ISC",
        "A/C load idle setting to be deleted since this car has no functional ISC"};
    static const char* const kLowFault[3] = {"F/C Recovery No Load RPM too low", "F/C Recovery EL RPM too low",
                                             "F/C Recovery A/C RPM too low"};
    static const char* const kLowDetail[3] = {
        "Too low no load F/C recovery RPM will disable dashpot function & stall upon deceleration",
        "Too low EL load F/C recovery RPM will disable dashpot function & stall upon deceleration",
        "Too low A/C load F/C recovery RPM will disable dashpot function & stall upon deceleration"};
    static const char* const kHighFault[3] = {"F/C Recovery No Load RPM too high", "F/C Recovery EL RPM too high",
                                              "F/C Recovery A/C RPM too high"};
    static const char* const kHighDetail[3] = {
        "Too high no load F/C recovery RPM will result in sticking idle",
        "Too high EL load F/C recovery RPM wil result in sticking idle",
        "Too high A/C load F/C recovery RPM will result in sticking idle"};
    static const char* const kNoIscLowDetail[3] = {
        "This car has its ISC disabled and needs higher no load F/C recovery RPM to avoid stalling on deceleration",
        "This car has its ISC disabled and needs higher EL load F/C recovery RPM to avoid stalling on deceleration",
        "This car has its ISC disabled and needs higher A/C load F/C recovery RPM to avoid stalling on deceleration"};

    const bool isc = isc_enabled(c);
    // With ISC, each load whose idle target is under its minimum is flagged, and the minimum is
    // proposed.
    for (int load = 0; load < 3; ++load)
        if (isc && idle_rpm(d, load) < min_idle_rpm(in, load))
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(ItemIdleNoLoad + load),
                                       .check = IdleCheckIdleSpeed,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = kIdleFault[load],
                                       .tweak_text = kIdleTweak[load],
                                       .detail_text = kIdleDetail[load],
                                       .proposed_value = float(min_idle_rpm(in, load))});
    // Without ISC, any nonzero idle target is flagged and 0 proposed.
    for (int load = 0; load < 3; ++load)
        if (!isc && idle_rpm(d, load) != 0)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(ItemIdleNoLoad + load),
                                       .check = IdleCheckIdleSpeed,
                                       .weight_kind = Weight::Performance,
                                       .weight = 1,
                                       .fault_text = "Your car has no ISC",
                                       .tweak_text = kNoIscTweak[load],
                                       .detail_text = kNoIscDetail[load],
                                       .proposed_value = 0});

    // Without ISC the recovery speed only has to reach 1300. The return skips the offset-based
    // rules below.
    if (!isc) {
        for (int load = 0; load < 3; ++load)
            if (recovery_rpm(d, load) < 1300)
                append_finding(pass.sink, {.page = kPage,
                                           .item = float(ItemRecoveryNoLoad + load),
                                           .check = IdleCheckRecovery,
                                           .weight_kind = Weight::Performance,
                                           .weight = 2,
                                           .fault_text = kLowFault[load],
                                           .tweak_text = std::string("Corrected ") + kLowFault[load],
                                           .detail_text = kNoIscLowDetail[load],
                                           .proposed_value = 1300});
        return;
    }
    const double high = d.dashpot_rpm_offset_high, mid = d.dashpot_rpm_offset_mid;
    // The one recovery speed a lightweight flywheel accepts, and the proposal
    // of every too-high speed: the higher of the idle target and its minimum,
    // plus the dashpot's high offset.
    auto above_idle = [&](int load) {
        return std::max(double(idle_rpm(d, load)), double(min_idle_rpm(in, load))) + high;
    };
    // With flywheel_type zero, a speed is low when it is under 0.8666667 of the mid offset above
    // either the idle target or the minimum. The proposal adds the whole mid offset to the higher
    // of the two, so it clears that threshold. For example, with idle 800, minimum 850 and mid 300
    // the threshold is 1110, so 1100 is low and 1150 is proposed. A set flywheel type measures
    // against the high offset instead.
    for (int load = 0; load < 3; ++load) {
        const double idle = idle_rpm(d, load), least = min_idle_rpm(in, load), rec = recovery_rpm(d, load);
        double proposed = 0;
        bool low = false;
        if (!c.flywheel_type) {
            low = rec < idle + 0.8666667 * mid || rec < least + 0.8666667 * mid;
            proposed = idle > least ? idle + mid : least + mid;
        } else {
            low = rec < idle + high || rec < least + high;
            proposed = above_idle(load);
        }
        if (low)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(ItemRecoveryNoLoad + load),
                                       .check = IdleCheckRecovery,
                                       .weight_kind = Weight::Performance,
                                       .weight = 3,
                                       .fault_text = kLowFault[load],
                                       .tweak_text = std::string("Corrected ") + kLowFault[load],
                                       .detail_text = kLowDetail[load],
                                       .proposed_value = float(proposed)});
    }
    // For both flywheels this compares against the idle target alone plus the high offset, and
    // proposes the higher of target and minimum plus that offset. With idle 900, minimum 850 and
    // high 400, a speed of 1350 is flagged and 1300 proposed.
    for (int load = 0; load < 3; ++load)
        if (double(recovery_rpm(d, load)) > double(idle_rpm(d, load)) + high)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(ItemRecoveryNoLoad + load),
                                       .check = IdleCheckRecovery,
                                       .weight_kind = Weight::Performance,
                                       .weight = 3,
                                       .fault_text = kHighFault[load],
                                       .tweak_text = std::string("Corrected ") + kHighFault[load],
                                       .detail_text = kHighDetail[load],
                                       .proposed_value = float(above_idle(load))});
}

// Compares each row with column 0 of ref_table_i when air_flow_mods is 0 and column 1 otherwise.
// Rows run from 5 down to 0, so findings are appended in that order.
void check_cranking(const CheckData& in, const PagePass& pass) {
    const DataFileState& d = in.data;
    const int column = in.config.car_config.air_flow_mods > 0 ? 1 : 0;
    const bool stock = cranking_looks_stock(d);
    for (int k = 5; k >= 0; --k) {
        const double pw = d.cranking_pw_ms[size_t(k)];
        const double reference = in.pages.ref_table_i[size_t(k)][size_t(column)];
        // A stock-looking table faults any row more than 3 ms from its reference; otherwise only
        // rows outside 1..150 ms fault. Either way the reference is proposed.
        const bool fault = stock ? std::abs(pw - reference) > 3 : (pw < 1 || pw > 150);
        if (!fault) continue;
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = float(ItemCrankingRow0 + k),
                        .check = IdleCheckCranking,
                        .weight_kind = Weight::Performance,
                        .weight = 3,
                        .fault_text = stock ? "Cranking fuel not optimized" : "Cranking fuel off range",
                        .tweak_text = "Optimized cranking fuel factor @Temp=" +
                                      plat::number_text(in.pages.coolant_temp_points[size_t(k)]) + kDegree + "C",
                        .detail_text = "Correct cranking fuel factor improves engine starting",
                        .proposed_value = float(reference)});
    }
}

// ---- Drawing ---------------------------------------------------------------

void print_status(bool enabled) { plat::print(enabled ? "Enabled" : "Disabled"); }

// Reads the globals and the values derive_idle_cranking_values left in g_pages, so that must run
// first; values a finding can target go through print_item with their item.
void draw_limiters(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const PagesState& g = g_pages;
    const CarConfig& c = g_config.car_config;
    const plat::Color white = s.colour_white;
    // Puts a status lamp at column 31 of the row, then returns to white.
    auto lamp = [&](double r, plat::Color colour) {
        locate_origin(r, 31);
        print_lamp(colour);
        plat::color(white);
    };
    auto on_off = [&](bool on) { return on ? s.colour_green : s.colour_grey_80; };

    draw_page_panel(15, 94, 410, 404);
    plat::color(white);
    print_top(0, 1, "Rev Limiter / Decel control/ Idle ISC Control");
    const std::pair<int, const char*> labels[] = {
        {0, "Hard Cut Rev limiter"},          {1, "Hard Cut MAP limiter"},
        {2, "Soft Cut Rev limiter"},          {3, "Soft Cut MAP limiter"},
        {5, "Idle RPM target       No load"}, {6, "Idle RPM target       EL load"},
        {7, "Idle RPM target       AC load"}, {9, "Fuel Cut recovery     No load"},
        {10, "Fuel Cut recovery     EL load"}, {11, "Fuel Cut recovery     AC load"},
        {13, "ISC Dashpot control   No load"}, {14, "ISC Dashpot control   EL load"},
        {15, "ISC Dashpot control   AC load"}, {16, "Dashpot active range  (ISC %)"},
    };
    for (const auto& [r, text] : labels) {
        print_origin(r, 0, text);
    }

    // Uses the same bound as the out-of-range check, but ignores two-step launch.
    const bool rev_enabled = d.rev_limit_rpm <= highest_mappable_rpm();
    locate_origin(0, 22);
    print_status(rev_enabled);
    locate_origin(0, 33);
    print_item(pass, kPage, ItemRevLimit, plat::number_text(d.rev_limit_rpm) + " ", white);
    lamp(0, on_off(rev_enabled));

    // An external limiter shows as enabled with a pink lamp, no value and no item, and
    // draw_idle_cranking_page adds the warning panel.
    if (c.boost_limiter) {
        print_origin(1, 22, "Enabled");
        lamp(1, s.colour_pink);
        print_origin(1, 34, "External");
    } else {
        locate_origin(1, 22);
        print_item(pass, kPage, ItemBoostCut, g.boost_cut_missing ? "Disabled" : "Enabled", white);
        // Scaled by 10000 and raised by 10332.3, the same shift idle_values applies before
        // comparing against pim_axis: 0.75 gives 17832.3.
        print_origin(1, 33, plat::format_picture(" #####", double(g.map_limiter_kgcm2) * 10000 + 10332.3));
        lamp(1, on_off(!g.boost_cut_missing));
    }

    // Reads enabled when the maps already hold the soft cut or a tweak has requested it; the
    // request itself is not checked against the maps.
    const bool rev_soft = !g.soft_cut_rev_missing || g.soft_cut_rev_requested;
    locate_origin(2, 22);
    print_item(pass, kPage, ItemSoftCutRev, rev_soft ? "Enabled" : "Disabled", white);
    if (rev_soft) {
        // Shown over the last two RPM axis points.
        print_origin(2, 33, plat::number_text(d.rpm_axis[18]) + " " + kGlyphArrow + plat::number_text(d.rpm_axis[19]) + " ");
    }
    lamp(2, on_off(rev_soft));

    const bool map_soft = !g.soft_cut_map_missing || g.soft_cut_map_requested;
    locate_origin(3, 22);
    print_item(pass, kPage, ItemSoftCutMap, map_soft ? "Enabled" : "Disabled", white);
    if (map_soft) {
        // Clamped to 1..19 so that both indices, first - 1 and first, stay within the 20 axis
        // points.
        const int first = std::clamp(g.soft_cut_map_first_row, 1, 19);
        print_origin(3, 33, plat::format_picture(" #####", d.pim_axis[size_t(first - 1)]) + kGlyphArrow +
                    plat::number_text(d.pim_axis[size_t(first)]) + " ");
    }
    lamp(3, on_off(map_soft));

    for (int load = 0; load < 3; ++load) {
        locate_origin(5 + load, 33);
        print_item(pass, kPage, ItemIdleNoLoad + load, plat::number_text(idle_rpm(d, load)) + " ", s.colour_key_green);
        locate_origin(9 + load, 33);
        print_item(pass, kPage, ItemRecoveryNoLoad + load, plat::number_text(recovery_rpm(d, load)) + " ", s.colour_blue);
    }
    plat::color(white);

    // The dashpot band of each load: from idle + low offset to idle + high offset.
    const bool isc = isc_enabled();
    // Grey with no ISC or with recovery under the band, red above it, green inside. Idle 800 with
    // offsets 200 and 500 gives a band of 1000 to 1300, so a recovery of 1400 shows red.
    for (int load = 0; load < 3; ++load) {
        const double idle = idle_rpm(d, load), rec = recovery_rpm(d, load);
        const double low_end = idle + d.dashpot_rpm_offset_low, high_end = idle + d.dashpot_rpm_offset_high;
        plat::Color colour = s.colour_grey_80;
        if (isc) colour = rec < low_end ? s.colour_grey_80 : (rec > high_end ? s.colour_fault_red : s.colour_green);
        lamp(13 + load, colour);
        plat::color(s.colour_khaki);
        locate_origin(13 + load, 33);
        if (isc) {
            plat::print(plat::number_text(low_end) + " ");
            print_origin(13 + load, 39, kGlyphArrow + plat::number_text(high_end) + " ");
        } else {
            plat::print(" No ISC !");
        }
    }
    lamp(16, isc ? s.colour_green : s.colour_grey_80);
    locate_origin(16, 34);
    if (!isc) {
        plat::print("No ISC !");
    } else {
        // Bytes 2 and 3 of the dashpot record: the idle valve's opening range.
        const std::string& r9d = record_of(d, "9D");
        // Each byte scales by 256 / 65280 × 100 × 0.5, which is byte / 255 × 50: 255 reads 50.00
        // and 51 reads 10.00, and a negative result reads 0.
        auto percent = [&](int n) { return std::max(record_byte(r9d, n), 0) * 256.0 / 65280 * 100 * 0.5; };
        plat::print(plat::format_picture("#.## ", percent(2)) + kGlyphArrow + plat::format_picture(" #.##", percent(3)));
    }
}

// One panel per load, each with a 0..240 px scale drawn upward from y 394 in 2 px steps, using
// dashpot_graph_scale.
void draw_dashpot_graphs() {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const double scale = g_pages.dashpot_graph_scale;
    struct Graph {
        double panel_x1, panel_x2, x1, x2;
        int title_col;
        const char* title;
    };
    static const Graph kGraphs[3] = {
        {430, 668, 440, 658, 55, "No load RPM settings"},
        {688, 926, 698, 916, 87, "EL loads RPM settings"},
        {946, 1185, 956, 1174, 119, "A/C load RPM settings"},
    };
    for (int load = 0; load < 3; ++load) {
        const Graph& gr = kGraphs[load];
        draw_page_panel(gr.panel_x1, 94, gr.panel_x2, 404);
        locate_top(0, gr.title_col);
        print_coloured(gr.title, s.colour_white);
        const double idle = idle_rpm(d, load), rec = recovery_rpm(d, load);
        const double low_end = (idle + d.dashpot_rpm_offset_low) * scale;
        const double high_end = (idle + d.dashpot_rpm_offset_high) * scale;
        for (int i = 0; i <= 240; i += 2) {
            // Steps inside the scaled band are khaki and the rest take the panel colour; at scale
            // 0.1 a band of 1000..1300 covers steps 100 to 130.
            const bool band = i - low_end >= 0 && i - high_end <= 0;
            plat::line(gr.x1, 394 - i, gr.x2, 394 - i, band ? s.colour_khaki : s.colour_panel);
        }
        // Clears 5 px in panel colour, then paints 3 px, so the line stands out from the band
        // beneath.
        auto speed_line = [&](int i, plat::Color colour) {
            plat::box(gr.x1, 392 - i, gr.x2, 396 - i, s.colour_panel, true);
            plat::box(gr.x1, 393 - i, gr.x2, 395 - i, colour, true);
        };
        // Idle marks the first step at or above its scaled speed, recovery the first step strictly
        // above. Recovery is drawn second, so it covers idle when both land on one step.
        for (int i = 0; i <= 240; i += 2) {
            const double to_idle = i - idle * scale, to_recovery = i - rec * scale;
            if (to_idle >= 0 && to_idle < 2) speed_line(i, s.colour_key_green);
            if (to_recovery > 0 && to_recovery < 2) speed_line(i, s.colour_blue);
        }
    }
}

void draw_cranking(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const PagesState& g = g_pages;
    const std::string degree(1, kDegree);
    draw_page_panel(15, 430, 410, 680);
    plat::color(s.colour_white);
    print_top(24, 0, " Cranking injector pulse width vs Coolant Temp");
    print_top(27, 5, "Temp " + degree + "C   (" + degree + "F)");
    print_top(27, 30, "Pulse width (ms)");
    for (int x = 0; x <= 5; ++x) {
        // Row 5 is printed at the top and row 0 at the bottom.
        const double r = 26 + (5 - x) * 2;
        const double temp = g_pages.coolant_temp_points[size_t(x)];
        print_temperature(origin_row(r), origin_col(5), origin_col(14), temp, false);
        locate_origin(r, 32);
        print_item(pass, kPage, ItemCrankingRow0 + x, plat::format_picture("###.#", d.cranking_pw_ms[size_t(x)]),
                   s.colour_white);
    }

    draw_page_panel(430, 430, 926, 680);
    locate_top(24, 54);
    print_coloured("Cranking injector pulse width (ms) vs Coolant Temp (" + degree + "C)", s.colour_white);
    const double xs = g.cranking_graph_x_scale, ys = g.cranking_graph_y_scale;
    plat::font_select(10);
    // Fourteen labels from -40 to +90 in steps of 10; label 5 is 0 and uses the one-digit picture.
    for (int i = 1; i <= 14; ++i) {
        plat::locate(s.grid_row_origin + 55, s.grid_column_origin + 68 + i * 10 * xs / 6);
        plat::print(plat::format_picture(i == 5 ? "+#" : "+##", (i - 5) * 10));
    }
    // A line every 10 ms up to cranking_graph_max at y = 654 - v × ys. With a maximum of 50, ys is
    // 3.3 and 50 ms lands at 489, the top of the plot.
    for (int v = 0; v <= g.cranking_graph_max; v += 10) {
        print_label_ending_at(456, 650 - v * ys, plat::number_text(v));
        plat::line(470, 654 - v * ys, 906, 654 - v * ys, s.colour_grey_80);
    }
    // Lines every 10 degrees. x = 470 + (temperature + 40) × xs puts -40 at 470 and +90 at 906.
    for (int t = 0; t <= 130; t += 10) plat::line(470 + t * xs, 489, 470 + t * xs, 654, s.colour_grey_80);
    // The six points from -30 C (row 5) to 80 C (row 0).
    double px[6], py[6];
    for (int i = 0; i < 6; ++i) {
        const size_t row = size_t(5 - i);
        px[i] = (double(g_pages.coolant_temp_points[row]) + 40) * xs + 470;
        py[i] = 654 - double(d.cranking_pw_ms[row]) * ys;
    }
    draw_chart_curve(470, 906, px, py, 6, s.colour_key_green);
    for (int i = 0; i < 6; ++i) draw_chart_point(px[i], py[i], 2, s.colour_lime, s.colour_black);
    // Point i shows row 5 - i, so the marker test uses that item.
    for (int i = 0; i < 6; ++i)
        if (item_marked(pass, kPage, ItemCrankingRow0 + 5 - i)) draw_finding_marker(px[i], py[i]);
    // Back to font 14, which the other panels print in.
    plat::font_select(14);
}

// Drawn only with an external boost limiter. Shows the boost cut it must stay below, in kg/cm2 and
// in PSI at 14.2233 per kg/cm2, so 1.00 reads 14.2.
void draw_external_limiter_warning() {
    const UiState& s = g_ui;
    const double cut = g_pages.boost_cut_kgcm2;
    draw_page_panel(946, 430, 1185, 680);
    plat::font_select(18);
    plat::color(s.colour_yellow);
    plat::print_at(1025, 450, "WARNING");
    plat::font_select(14);
    plat::color(s.colour_white);
    print_origin(25, 121, "Make sure that your");
    print_origin(27, 119, "external boost limiter");
    print_origin(29, 123, "does not exceed");
    plat::color(s.colour_pink);
    print_origin(31, 125, plat::format_picture("#.## ", cut) + "Kg/cm" + kGlyphSquared);
    print_origin(33, 125, plat::format_picture("(##.# ", cut * 14.2233) + "PSI)");
    plat::color(s.colour_white);
}

}  // namespace

double highest_mappable_rpm() { return highest_mappable_rpm(g_datafile); }

// The last axis point plus half the last step: 7500 and 8000 give 8250. A falling last step puts
// the top below the last point.
double highest_mappable_rpm(const DataFileState& d) {
    const auto& a = d.rpm_axis;
    return double(a[19]) + (double(a[19]) - a[18]) / 2;
}


float map_limiter_kgcm2() { return map_limiter_kgcm2(g_datafile); }

float map_limiter_kgcm2(const DataFileState& d) {
    const auto& t = d.boost_target_kgcm2;
    // The larger of two targets, the second when they are equal.
    auto larger = [&](size_t a, size_t b) { return t[a] > t[b] ? t[a] : t[b]; };
    double target;
    if (!d.special_function_on[0]) target = t[size_t(boost_stage_index(d.boost_selection))];
    else if (d.boost_selection < 2) target = larger(0, 1);
    else target = larger(2, 3);
    return float(target + 0.25);
}

bool cranking_looks_stock() { return cranking_looks_stock(g_datafile); }

// True only when word 6 of injector_data is positive, cranking row 1 is within 0.4 ms of 17.3, and
// words 0 and 1 divided by 32768 lie within 5 % of 550 / word 6. With word 6 at 550 both words
// must fall between about 31130 and 34406.
bool cranking_looks_stock(const DataFileState& d) {
    const auto& inj = d.injector_data;
    if (!(inj[6] > 0)) return false;
    if (!(std::abs(double(d.cranking_pw_ms[1]) - 17.3) < 0.4)) return false;
    const double stock = 550.0 / inj[6];
    for (size_t k : {size_t(0), size_t(1)}) {
        const double factor = inj[k] / 32768.0;
        if (factor < 0.95 * stock || factor > 1.05 * stock) return false;
    }
    return true;
}

// Refreshes the boost sensor offset before computing the cut from the working check data. The page
// routine and the item-10 tweak call this before reading boost_cut_kgcm2.
void update_boost_cut() {
    refresh_boost_sensor_offset();
    g_pages.boost_cut_kgcm2 = boost_cut_of(working_check_data()).kgcm2;
}

// Works from `in` alone, so the checks and derive_idle_cranking_values share one rule.
IdleValues idle_values(const CheckData& in) {
    const DataFileState& d = in.data;
    const CarConfig& c = in.config.car_config;
    IdleValues g;
    g.cut = boost_cut_of(in);
    g.map_limiter_kgcm2 = map_limiter_kgcm2(d);

    // The rev soft cut counts as missing when any of the 20 cells at first index 19 has igl_map
    // above the limit of the top pim_axis point, or igt_map above that limit minus 15. A top point
    // of 30000 gives a limit of 3, so igl above 3 or igt above -12 marks it missing.
    const double rev_limit = soft_cut_limit(d.pim_axis[19]);
    g.soft_cut_rev_timing_limit = float(rev_limit);
    for (int p = 0; p < 20; ++p)
        if (d.igl_map(19, p) > rev_limit || d.igt_map(19, p) > rev_limit - 15) g.soft_cut_rev_missing = true;

    // The map limiter less 0.25, put onto pim_axis by the same × 10000 + 10332.3 the panel prints.
    const double target_pim = (double(g.map_limiter_kgcm2) - 0.25) * 10000 + 10332.3;
    g.soft_cut_zone_row = 19;
    // The scan runs downward and each hit overwrites the last, so the zone starts one past the
    // lowest pim_axis point above the target, or at 19 when none is above. With point 11 the
    // lowest above, the row is 12.
    for (int p = 18; p >= 0; --p)
        if (d.pim_axis[size_t(p)] > target_pim) g.soft_cut_zone_row = p + 1;
    // An external limiter narrows the scan to row 19.
    g.soft_cut_map_first_row = c.boost_limiter ? 19 : g.soft_cut_zone_row;
    g.soft_cut_map_timing_limit = in.pages.soft_cut_map_timing_limit;
    // Each row from the first one through 19 has its own limit. igl above it in any cell, or igt
    // above it minus 15 from first index 8 on, marks the MAP soft cut missing. The stored limit
    // ends as row 19's.
    for (int p = g.soft_cut_map_first_row; p < 20; ++p) {
        const double limit = soft_cut_limit(d.pim_axis[size_t(p)]);
        g.soft_cut_map_timing_limit = float(limit);
        for (int n = 0; n < 20; ++n)
            if (d.igl_map(n, p) > limit || (n >= 8 && d.igt_map(n, p) > limit - 15)) g.soft_cut_map_missing = true;
    }
    return g;
}

void derive_idle_cranking_values() {
    const DataFileState& d = g_datafile;
    PagesState& g = g_pages;
    const IdleValues v = idle_values(working_check_data());
    g.map_limiter_kgcm2 = v.map_limiter_kgcm2;
    g.boost_cut_missing = v.cut.missing;
    g.soft_cut_rev_timing_limit = v.soft_cut_rev_timing_limit;
    g.soft_cut_rev_missing = v.soft_cut_rev_missing;
    g.soft_cut_zone_row = v.soft_cut_zone_row;
    g.soft_cut_map_first_row = v.soft_cut_map_first_row;
    g.soft_cut_map_missing = v.soft_cut_map_missing;
    g.soft_cut_map_timing_limit = v.soft_cut_map_timing_limit;

    double dashpot_top = 0;
    // The dashpot scale fits the highest of each load's idle plus high offset and its recovery
    // speed into 98 % of 220 px: a top of 2000 gives 0.1078, so 2000 is drawn at about 216 px.
    // When every value is zero or less, 1000 is used.
    for (int load = 0; load < 3; ++load)
        dashpot_top = std::max({dashpot_top, double(idle_rpm(d, load)) + d.dashpot_rpm_offset_high,
                                double(recovery_rpm(d, load))});
    if (dashpot_top <= 0) dashpot_top = 1000;
    g.dashpot_graph_scale = float(220 / dashpot_top * 0.98);

    double cranking_top = 0;
    for (float pw : d.cranking_pw_ms) cranking_top = std::max(cranking_top, double(pw));
    // The pulse axis tops out at the largest row rounded up to 10 ms, or 50 when none is positive:
    // 43.2 gives 50 and ys 3.3. The temperature axis spans 130 degrees over 436 px.
    cranking_top = cranking_top <= 0 ? 50 : std::ceil(cranking_top / 10) * 10;
    g.cranking_graph_max = float(cranking_top);
    g.cranking_graph_y_scale = float(165 / cranking_top);
    g.cranking_graph_x_scale = float(436.0 / 130);
}

// U restores the loaded value and T writes the proposed one. Item 10 first recomputes the cut and
// is refused when cut - 0.25 is more than 0.001 below the least boost target.
TweakResult idle_cranking_change(PagePass&, const FindingKey& k) {
    if (!k.tweaking) {
        undo_tweak(k.item);
        return tweak_applied();
    }
    const char* const cut_too_low = "Not possible - the boost cut is below any boost target";
    if (k.item == ItemBoostCut) {
        // Targets lowered below the least the sequential twins need would be
        // a new fault of the special functions page.
        update_boost_cut();
        if (double(g_pages.boost_cut_kgcm2) - 0.25 < double(least_boost_target()) - 0.001)
            return tweak_refused(cut_too_low);
    }
    apply_tweak(k.item, k.finding->proposed_value);
    return tweak_applied(k.item == ItemBoostCut ? cut_too_low : "");
}

// Runs only when the pass asks for checks, in the order limiters, idle and recovery, then
// cranking, which is also the order the findings are appended.
void idle_cranking_checks(const CheckData& in, PagePass& pass) {
    if (!pass.checks_due) return;
    check_limiters(in, idle_values(in), pass);
    check_idle_and_recovery(in, pass);
    check_cranking(in, pass);
}

void draw_idle_cranking_page(const PagePass& pass) {
    draw_limiters(pass);
    draw_dashpot_graphs();
    draw_cranking(pass);
    // The warning takes the lower right panel only when an external limiter is set.
    if (g_config.car_config.boost_limiter) draw_external_limiter_warning();
    plat::color(g_ui.colour_white);
}

// The boost cut is stored first because the warning panel reads it. Keys are settled before
// deriving and drawing, so a change shows in the same pass; when settle_keys returns true, the
// pass's key is cleared.
void show_idle_cranking_page(PagePass& pass) {
    update_boost_cut();
    if (settle_keys(pass, kPage)) pass.key = {};
    derive_idle_cranking_values();
    draw_idle_cranking_page(pass);
    idle_cranking_checks(working_check_data(), pass);
}
