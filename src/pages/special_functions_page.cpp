/*
 * Checks, proposes and draws the special-functions page: the five function switches, two-step
 * launch, the four boost stages, the twin-mode transition table, the injector-duty and knock lamps
 * and the O2 feedback range. special_functions_checks turns the data file and car configuration
 * into findings, each naming an item and a proposed value. special_functions_change takes a
 * finding's item and either writes the proposal through apply_tweak or puts back the loaded value
 * through undo_tweak. show_special_functions_page settles keys, draws every panel from g_datafile
 * and g_config, caches the injector boost limit in g_pages and then runs the checks. Drawing runs
 * first because the lamp panel clamps its stored threshold, so the checks see the clamped value.
 */
#include "pages/special_functions_page.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "config/config_state.h"
#include "datafile/datafile.h"
#include "datafile/record_fields.h"
#include "pages/findings.h"
#include "pages/settle.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

namespace {

// The page number passed to every finding, mark and item print on this page, so that findings and
// marks from other pages do not match these items.
constexpr int kPage = 7;

// Items of the page's findings.
enum Item {
    ItemSelection = 1,
    ItemTwinOff = 2,     // 2..4: twin-mode disengaging speeds 0..2
    ItemTwinOn = 5,      // 5..7: twin-mode engaging speeds 0..2
    ItemSwitch = 8,      // 8..12: special functions 0..4
    ItemTarget = 13,     // 13..16: boost targets of stages 0..3
    ItemTps = 17,        // 17..19: twin-mode throttle thresholds 0..2
    ItemDuty = 20,       // 20..23: actuator duties of stages 0..3
    ItemAlarm = 24,
    ItemLaunch = 25,
};

// The checks of the page (a finding's check).
enum SpecialCheck {
    SpecialCheckSequential = 1,  // the sequential control on the wrong turbo setup
    SpecialCheckDutyWarning = 2,
    SpecialCheckIdleIgnition = 3,  // off with an ISC, or on without
    SpecialCheckLaunch = 4,
    SpecialCheckSelection = 5,
    SpecialCheckBoostTarget = 6,  // too low for the limiter or the twins, or too high for the injectors
    SpecialCheckActuatorDuty = 7,  // below or above its limits
    SpecialCheckTps = 8,
    SpecialCheckTwinOff = 9,
    SpecialCheckTwinOn = 10,
    SpecialCheckAlarm = 11,
};

// The special functions in switch order.
enum Function { SequentialTurbo = 0, DutyWarning = 1, KnockWarning = 2, O2Feedback = 3, IdleIgnition = 4 };

// True for items in the half-open range [first, first + count); for example, in(10, ItemSwitch, 5)
// covers items 8..12 and so is true.
bool in(int item, int first, int count) { return item >= first && item < first + count; }

// A value as its field's record holds it: the proposal itself where the record
// can hold it (so the screen shows what the export writes), else held to the
// field's range.
float held(float proposed, const char* field) {
    // The range comes from the field's name, so each caller must pass the exact field name used by
    // the record layout.
    const FieldRange r = field_range(field);
    // Clamps to [low, high] in double precision and returns the float proposal unchanged when it
    // is inside. If high were 3000, a proposal of 3600 would be stored as 3000.
    return double(proposed) < r.low ? float(r.low) : double(proposed) > r.high ? float(r.high) : proposed;
}


// Writes one finding's proposal into the working state; the item picks the field and its offset
// from the item's base picks the stage. The alarm and launch items ignore the proposal and write a
// fixed value, because their findings carry none.
void apply_tweak(int item, float proposed) {
    DataFileState& d = g_datafile;
    if (item == ItemSelection) {
        d.boost_selection = proposed;
    } else if (in(item, ItemTwinOff, 3)) {
        d.twin_off_rpm[size_t(item - ItemTwinOff)] = held(proposed, "twin_off_rpm");
    } else if (in(item, ItemTwinOn, 3)) {
        d.twin_on_rpm[size_t(item - ItemTwinOn)] = held(proposed, "twin_on_rpm");
    } else if (in(item, ItemSwitch, 5)) {
        // Any proposal other than exactly 1 switches the function off.
        d.special_function_on[size_t(item - ItemSwitch)] = proposed == 1;
        // Sequential control switched on works on a pair of stages.
        if (item == ItemSwitch && proposed == 1) d.boost_selection = d.boost_selection > 1 ? 2.0f : 0.0f;
    } else if (in(item, ItemTarget, 4)) {
        d.boost_target_kgcm2[size_t(item - ItemTarget)] = held(proposed, "boost_target_kgcm2");
    } else if (in(item, ItemTps, 3)) {
        d.twin_tps_v[size_t(item - ItemTps)] = held(proposed, "twin_tps_v");
    } else if (in(item, ItemDuty, 4)) {
        d.actuator_duty_pct[size_t(item - ItemDuty)] = held(proposed, "actuator_duty_pct");
    } else if (item == ItemAlarm) {
        // The alarm finding is raised only above 90, so the tweak sets the threshold to 90.
        d.inj_duty_alarm_pct = 90;
    } else if (item == ItemLaunch) {
        g_config.car_config.two_step_launch = true;
    }
}

// Reverses apply_tweak by copying the value the data file had when it was loaded, not the value
// just before the tweak. `proposed` is needed only to tell whether the sequential switch also
// moved the boost selection.
void undo_tweak(int item, float proposed) {
    DataFileState& d = g_datafile;
    if (item == ItemSelection) {
        // A tweak on the sequential switch may also have moved the selection, so this restores the
        // loaded selection as well.
        d.boost_selection = d.boost_selection_loaded;
    } else if (in(item, ItemTwinOff, 3)) {
        d.twin_off_rpm[size_t(item - ItemTwinOff)] = d.twin_off_rpm_loaded[size_t(item - ItemTwinOff)];
    } else if (in(item, ItemTwinOn, 3)) {
        d.twin_on_rpm[size_t(item - ItemTwinOn)] = d.twin_on_rpm_loaded[size_t(item - ItemTwinOn)];
    } else if (in(item, ItemSwitch, 5)) {
        const size_t i = size_t(item - ItemSwitch);
        d.special_function_on[i] = d.special_function_on_loaded[i];
        // Mirrors the selection change made by apply_tweak: the selection goes back only when the
        // tweak switched sequential control on.
        if (item == ItemSwitch && proposed == 1) d.boost_selection = d.boost_selection_loaded;
    } else if (in(item, ItemTarget, 4)) {
        d.boost_target_kgcm2[size_t(item - ItemTarget)] = d.boost_target_kgcm2_loaded[size_t(item - ItemTarget)];
    } else if (in(item, ItemTps, 3)) {
        d.twin_tps_v[size_t(item - ItemTps)] = d.twin_tps_v_loaded[size_t(item - ItemTps)];
    } else if (in(item, ItemDuty, 4)) {
        d.actuator_duty_pct[size_t(item - ItemDuty)] = d.actuator_duty_pct_loaded[size_t(item - ItemDuty)];
    } else if (item == ItemAlarm) {
        d.inj_duty_alarm_pct = d.inj_duty_alarm_pct_loaded;
    } else if (item == ItemLaunch) {
        // Launch has no loaded copy here, so undo always switches it off, which is the state its
        // check required before proposing it.
        g_config.car_config.two_step_launch = false;
    }
}

// Returns the raw turbo_setup flag. The checks treat a set flag as the case their texts call
// single or non-sequential turbo.
bool single_turbo(const CarConfig& c) { return c.turbo_setup; }
// True when the car config has no boost_limiter; the PFC then does its own boost limiting.
bool own_limiter(const CarConfig& c) { return !c.boost_limiter; }
bool own_limiter() { return own_limiter(g_config.car_config); }


// ---- Checks ----------------------------------------------------------------

void check_switches(const CheckData& in, const PagePass& pass) {
    const DataFileState& d = in.data;
    const CarConfig& c = in.config.car_config;
    const auto& on = d.special_function_on;
    // This condition and the next one exclude each other on turbo_setup, so the sequential switch
    // gets at most one finding, proposing 0 or 1 to match the setup.
    if (on[SequentialTurbo] && c.turbo_setup)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemSwitch + int(SequentialTurbo)),
             .check = SpecialCheckSequential,
             .weight_kind = Weight::Safety,
             .weight = 2,
             .fault_text = "Your car has a Single Turbo unit",
             .tweak_text =
                 "Disabled sequential turbo control since this car is configured for non-sequential or single turbo "
                 "operation",
             .detail_text =
                 "This car is not configured for sequential twin turbos, therefore sequential turbo control must be "
                 "disabled",
             .proposed_value = 0});
    // The weight here is 4 against 2 above, so a missing sequential control on a twin setup ranks
    // above a needless one.
    if (!on[SequentialTurbo] && !c.turbo_setup)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemSwitch + int(SequentialTurbo)),
             .check = SpecialCheckSequential,
             .weight_kind = Weight::Safety,
             .weight = 4,
             .fault_text = "Your car has a Twin Turbo unit",
             .tweak_text =
                 "Enabled sequential turbo control since this car is configured for sequential turbo operation",
             .detail_text = "This car is configured for sequential twin turbos, therefore sequential turbo control "
                            "must be turned on",
             .proposed_value = 1});
    // Raised whenever the duty warning is off, whatever the setup.
    if (!on[DutyWarning])
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemSwitch + int(DutyWarning)),
             .check = SpecialCheckDutyWarning,
             .weight_kind = Weight::Safety,
             .weight = 3,
             .fault_text = "No injector duty warning enabled",
             .tweak_text = "Enabled injector duty warning for engine & PFC driver chip safety",
             .detail_text =
                 "Early warning of excessive injector duty can save your engine & PFC injector driver chip from "
                 "irreversible damage",
             .proposed_value = 1});
    // The idle-ignition pair keys on isc_valve_status: with the flag clear and the function off it
    // proposes on, and with the flag set and the function on it proposes off.
    if (!on[IdleIgnition] && !c.isc_valve_status)
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = float(ItemSwitch + int(IdleIgnition)),
                        .check = SpecialCheckIdleIgnition,
                        .weight_kind = Weight::Performance,
                        .weight = 2,
                        .fault_text = "Required for smooth idle control",
                        .tweak_text = "Enabled automatic ignition timing control at idle for smoother idling",
                        .detail_text = "This car has a functional ISC to regulate idle RPM, so turning on IG-ctrl is "
                                       "highly recommended for a "
                                       "smooth idle",
                        .proposed_value = 1});
    if (on[IdleIgnition] && c.isc_valve_status)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemSwitch + int(IdleIgnition)),
             .check = SpecialCheckIdleIgnition,
             .weight_kind = Weight::Performance,
             .weight = 1,
             .fault_text = "Not required for disabled ISC setups",
             .tweak_text = "Disabled automatic ignition timing control at idle since there is no ISC",
             .detail_text = "This car has no functional ISC to regulate idle RPM, so IG-ctrl may be safely turned off",
             .proposed_value = 0});
}

void check_launch(const CheckData& in, const PagePass& pass) {
    // Raised only when the session asked for two-step and the car config does not have it; the
    // finding has no proposed_value, because apply_tweak sets the launch flag directly.
    if (!in.config.car_config.two_step_launch && in.config.session_toggles.two_step_requested) {
        const std::string fault = "Enable two step launch control";
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemLaunch),
             .check = SpecialCheckLaunch,
             .weight_kind = Weight::Performance,
             .weight = 3,
             .fault_text = fault,
             .tweak_text = "Activated " + fault,
             .detail_text =
                 "Two step launch control holds the engine at a set launch RPM while waiting for the start, for "
                 "repeatable drag launches"});
    }
}

// Raises findings for the boost selection and the per-stage targets and duties. Later groups are
// skipped when the PFC is not doing its own limiting, when the boost cut is missing, or when
// turbo_setup is set.
void check_boost(const CheckData& in, const PagePass& pass) {
    const DataFileState& d = in.data;
    const BoostCut boost_cut = boost_cut_of(in);
    const ConfigState& cfg = in.config;
    const CarConfig& c = cfg.car_config;
    const auto& t = d.boost_target_kgcm2;
    const double cut = boost_cut.kgcm2;

    // 7
    if (d.boost_selection != 0 && d.boost_selection != 2 && !c.turbo_setup)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemSelection),
             .check = SpecialCheckSelection,
             .weight_kind = Weight::Safety,
             .weight = 2,
             .fault_text = "Invalid Boost Selection",
             .tweak_text = "Corrected invalid boost selection",
             .detail_text = "An invalid boost selection may result in wrong boost targets and possibly overboosting",
             .proposed_value = float(d.boost_selection > 2 ? 2 : 0)});

    // 8
    const size_t sensor = boost_sensor_slot(d);
    // Targets are compared to the limiter's cut only when the session's map calibration is done or
    // the selected sensor's offset word is zero. A target T is flagged when T + 0.25 < cut − 0.01
    // and is moved to cut − 0.25. With cut 1.2, a target of 0.9 gives 1.15 < 1.19 and is proposed
    // as 0.95.
    if (cfg.session_toggles.map_calibration_done || d.boost_sensor_offset_word[sensor] == 0)
        for (int i = 0; i < 4; ++i)
            if (c.boost_limiter && double(t[size_t(i)]) + 0.25 < cut - 0.01)
                append_finding(
                    pass.sink,
                    {.page = kPage,
                     .item = float(ItemTarget + i),
                     .check = SpecialCheckBoostTarget,
                     .weight_kind = Weight::Performance,
                     .weight = 2,
                     .fault_text = "PFC interferes with boost limiter!",
                     .tweak_text = "Increased PFC boost limiting to avoid interference with external boost limiter",
                     .detail_text =
                         "The PFC boost cut has to be increased so as not to interfere with the external boost limiter",
                     .proposed_value = float(cut - 0.25)});

    // 9 to 12: the sequential twins need 8 psi on the stages they use.
    if (!c.turbo_setup && own_limiter(c)) {
        const char* const low_fault = "Boost target below limits!";
        const char* const low_tweak = "Increased boost target above minimum requirement of 8 PSI";
        const char* const low_detail = "The sequential turbo control requires a minimum of 8psi boost to work properly";
        for (size_t i = 0; i < 4; ++i) {
            const float least = kTwinLeastTarget;
            // Odd stages are the twins and are judged on their own. An even primary stage is low
            // only when it and the twin after it are both below the minimum, so a low primary
            // paired with a high twin raises nothing.
            const bool low = i % 2 == 1 ? t[i] < least : (t[i] < least && t[i + 1] < least);
            if (low)
                append_finding(pass.sink, {.page = kPage,
                                           .item = float(ItemTarget + int(i)),
                                           .check = SpecialCheckBoostTarget,
                                           .weight_kind = Weight::Performance,
                                           .weight = 8,
                                           .fault_text = low_fault,
                                           .tweak_text = low_tweak,
                                           .detail_text = low_detail,
                                           .proposed_value = float(least)});
        }
        const auto& loaded = d.boost_target_kgcm2_loaded;
        for (size_t primary : {size_t(0), size_t(2)}) {
            const size_t twin = primary + 1;
            // The cut test uses the loaded targets, not the working ones, while the
            // twin-over-primary test uses the working ones. When both pass, the primary is
            // proposed at the twin's value so that the pair ends at the same target.
            if (t[twin] >= 0.55 && double(loaded[primary]) + 0.25 <= cut && double(loaded[twin]) + 0.25 <= cut &&
                t[twin] > t[primary])
                append_finding(
                    pass.sink,
                    {.page = kPage,
                     .item = float(ItemTarget + int(primary)),
                     .check = SpecialCheckBoostTarget,
                     .weight_kind = Weight::Performance,
                     .weight = 4,
                     .fault_text = "Primary boost target below optimal",
                     .tweak_text = "Increased primary turbo boost target for better sequential operation",
                     .detail_text =
                         "The primary turbo should preferably reach the final boost target before activating the "
                         "secondary unit",
                     .proposed_value = float(t[twin])});
        }
    }

    // The injector and actuator checks below need the PFC's own limiter and a known boost cut;
    // show_special_functions_page caches the injector limit under the same condition.
    if (!own_limiter(c) || boost_cut.missing) return;
    // 13
    const double most = max_boost_for_injectors(in);
    // Only the stage chosen by injector_check_stage is compared with the injector limit, not all
    // four.
    const int s = injector_check_stage(in);
    const double target = t[size_t(s)];
    // A limit below 0.55 includes the 0 that max_boost_for_injectors returns when no cell exceeds
    // 90 % duty, so no limit found means no finding.
    if (target >= 0.55 && most >= 0.55 && target > most)
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(ItemTarget + s),
                                   .check = SpecialCheckBoostTarget,
                                   .weight_kind = Weight::Safety,
                                   .weight = 30,
                                   .fault_text = "Boost target results in static inj",
                                   .tweak_text = "Lowered boost target due to excessive inj duty",
                                   .detail_text = "Boost setting will be lowered to avoid excessive injector duty",
                                   .proposed_value = float(most)});
    // 14, 15
    if (c.turbo_setup) return;
    for (size_t i = 0; i < 4; ++i) {
        // Written as a negation so that a NaN target is skipped as well as one below 0.7.
        if (!(t[i] >= 0.7)) continue;
        const double duty = d.actuator_duty_pct[i];
        // A duty below 48 or above 80 is replaced by proposed_actuator_duty. For targets of 0.7
        // and up that proposal lies between 50 and 80, so applying it clears this check.
        if (duty < 48)
            append_finding(pass.sink,
                           {.page = kPage,
                            .item = float(ItemDuty + int(i)),
                            .check = SpecialCheckActuatorDuty,
                            .weight_kind = Weight::Performance,
                            .weight = 8,
                            .fault_text = "Actuator duty below limits!",
                            .tweak_text = "Wrong initial actuator duty",
                            .detail_text = "Low duty can result in lazy turbo and large transition boost dips",
                            .proposed_value = float(proposed_actuator_duty(d, int(i)))});
        if (duty > 80)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(ItemDuty + int(i)),
                                       .check = SpecialCheckActuatorDuty,
                                       .weight_kind = Weight::Performance,
                                       .weight = 8,
                                       .fault_text = "Actuator duty above limits!",
                                       .tweak_text = "Wrong initial actuator duty",
                                       .detail_text = "Excessive duty can result in boost spikes or creep",
                                       .proposed_value = float(proposed_actuator_duty(d, int(i)))});
    }
}

void check_transition(const CheckData& in, const PagePass& pass) {
    const DataFileState& d = in.data;
    const std::string tps_fault = "Twin mode TPS threshold out of range";
    const char* const tps_detail = "Bad TPS threshold results in slugishness during gear shifting under boost";
    struct TpsRow {
        size_t x;
        double volts, proposed;
    };
    // Each row pairs a TPS stage with its expected voltage: stage 2 with 1 V, stage 1 with 2 V and
    // stage 0 with 3 V. A stage more than 0.5 V away is proposed at the listed value; for example,
    // 1.6 V on stage 2 is 0.6 V off, so it gets 0.996.
    for (const TpsRow& row : {TpsRow{2, 1, 0.996}, TpsRow{1, 2, 1.992}, TpsRow{0, 3, 2.988}})
        if (std::abs(double(d.twin_tps_v[row.x]) - row.volts) > 0.5)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(ItemTps + int(row.x)),
                                       .check = SpecialCheckTps,
                                       .weight_kind = Weight::Performance,
                                       .weight = 3,
                                       .fault_text = tps_fault,
                                       .tweak_text = "Corrected " + tps_fault,
                                       .detail_text = tps_detail,
                                       .proposed_value = float(row.proposed)});
    // The RPM checks run only while stages 1 and 2 are both above 2500 RPM, the state the
    // transition panel shows as "Normal".
    if (!twin_transition_normal(d)) return;
    const std::string off_fault = "Twin mode disangaging RPM too low";
    const std::string on_fault = "Twin mode engaging RPM too low";
    // Stages are visited from 2 down to 0, so their findings are appended in that order. An off
    // RPM below 3500 gets a weight of the shortfall in hundreds, capped at 5: 3200 gives 3, 2900
    // gives 5.
    for (int x = 2; x >= 0; --x) {
        const double off = d.twin_off_rpm[size_t(x)], on = d.twin_on_rpm[size_t(x)];
        if (off < 3500)
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = float(ItemTwinOff + x),
                 .check = SpecialCheckTwinOff,
                 .weight_kind = Weight::Performance,
                 .weight = float(std::min((3500 - off) / 100, 5.0)),
                 .fault_text = off_fault,
                 .tweak_text = "Corrected " + off_fault,
                 .detail_text =
                     "A low twin mode disengaging RPM will make the car feel slugish during gear shifting under boost",
                 .proposed_value = 3600});
        // Stage 0 needs only 3760 RPM to engage while stages 1 and 2 need 3800; the proposal is
        // that limit, and the weight uses the same shortfall rule as the off RPM.
        const double limit = x == 0 ? 3760 : 3800;
        if (on < limit)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(ItemTwinOn + x),
                                       .check = SpecialCheckTwinOn,
                                       .weight_kind = Weight::Performance,
                                       .weight = float(std::min((limit - on) / 100, 5.0)),
                                       .fault_text = on_fault,
                                       .tweak_text = "Corrected " + on_fault,
                                       .detail_text = "A low twin mode engaging RPM means that your second turbo is "
                                                      "engaged into action before it has been "
                                                      "spooled appropriately",
                                       .proposed_value = float(limit)});
    }
}

void check_alarm(const CheckData& in, const PagePass& pass) {
    // Raised only above 90; the tweak sets 90. The lamp panel has already clamped any stored value
    // above 100 to 100 by the time this runs.
    if (in.data.inj_duty_alarm_pct > 90) {
        const std::string fault = "Excessive alarm threshold limit";
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(ItemAlarm),
             .check = SpecialCheckAlarm,
             .weight_kind = Weight::Safety,
             .weight = 3,
             .fault_text = fault,
             .tweak_text = "Corrected " + fault,
             .detail_text =
                 "Excessive alarm threshold can drive the injectors into their non linear zone & damage the PFC driver "
                 "chip without any warning!"});
    }
}

// ---- Drawing ---------------------------------------------------------------

void print_switch(const PagePass& pass, int item, bool on) {
    const UiState& s = g_ui;
    // Both labels are four characters wide, so the lamp after them lands in the same column
    // whether the switch is on or off.
    print_item(pass, kPage, item, on ? "ON  " : "OFF ", s.colour_white);
    print_lamp(on ? s.colour_green : s.colour_grey_80);
    plat::color(s.colour_white);
}

void draw_functions_panel(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(15, 94, 260, 244);
    plat::color(s.colour_white);
    print_top(0, 0, "Special Functions Selections");
    for (int i = 0; i < 5; ++i) {
        print_origin(i, 0, special_function_name(i));
        locate_origin(i, 23);
        print_switch(pass, ItemSwitch + i, d.special_function_on[size_t(i)]);
    }
    struct Connector {
        double x, y;
        const char* path;
    };
    // Connector lines exist for the first four functions only; each starts at its point and
    // follows its path string, drawn green when that function is on and dim when it is off.
    static const Connector kConnectors[4] = {
        {261, 161, "R670"}, {261, 175, "R120D170R120"}, {261, 189, "R100D310R120"}, {261, 203, "R80D451R120"}};
    for (int i = 0; i < 4; ++i) {
        const plat::Color colour = d.special_function_on[size_t(i)] ? s.colour_green : s.colour_text_dim;
        plat::pset(kConnectors[i].x, kConnectors[i].y, colour);
        plat::draw(kConnectors[i].path, colour);
    }
}

void draw_launch_panel(const PagePass& pass) {
    const UiState& s = g_ui;
    draw_page_panel(15, 290, 320, 399);
    plat::box(15, 373, 320, 399, s.colour_panel, true);
    plat::box(15, 290, 320, 399, s.colour_highlight);
    plat::color(s.colour_white);
    print_top(14, 4, "Two step PFC launch control");
    print_origin(14, 6, "Launch control");
    locate_origin(14, 23);
    print_switch(pass, ItemLaunch, g_config.car_config.two_step_launch);
    locate_origin(16, 2);
    print_coloured("Use only for drag racing setups!", s.colour_yellow);
    plat::color(s.colour_white);
}

void draw_boost_panel(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const std::string squared(1, kGlyphSquared);
    const bool sequential = d.special_function_on[SequentialTurbo];
    const float selection = d.boost_selection;
    draw_page_panel(415, 94, 880, 244);
    plat::color(s.colour_white);
    print_top(0, 50, "Boost Control : Target PIM, Actuator Duty, Fuel Cut PIM");
    const std::pair<int, std::string> heads[] = {{50, "Mode"},
                                                  {58, "Kg/cm" + squared},
                                                  {65, "PSI"},
                                                  {70, "PIM (Kg/m" + squared + ")"},
                                                  {83, "Duty (%)"},
                                                  {94, "F/C (Kg/m" + squared + ")"}};
    for (const auto& [col, text] : heads) {
        print_origin(0, col, text);
    }
    // The selected stage's row is white, and when sequential control is on the row after it is
    // white too, because a sequential selection covers a primary–twin pair. Selection 2 with
    // sequential on lights rows 2 and 3.
    auto row_colour = [&](int x) {
        return float(x) == selection || (float(x) == selection + 1 && sequential) ? s.colour_white
                                                                                   : s.colour_grey_150;
    };
    for (int x = 0; x < 4; ++x) {
        const double target = d.boost_target_kgcm2[size_t(x)];
        const plat::Color colour = row_colour(x);
        plat::color(colour);
        locate_origin(2 + x, 50);
        // Sequential stages come in pairs: the primary alone, then both twins.
        plat::print(!sequential ? "Single" : x % 2 == 0 ? "Prim" : "Twin");
        // The F/C column is the target times 10000 plus 12832.3; a target of 1.00 gives 22832.3
        // before formatting.
        print_origin(2 + x, 94, plat::format_picture("#####", target * 10000 + 12832.3));
        print_origin(2 + x, 101, plat::format_picture("#.##", target + 0.25));
        const int item = ItemTarget + x;
        locate_origin(2 + x, 58);
        print_item(pass, kPage, item, plat::format_picture("#.##", target), colour);
        locate_origin(2 + x, 65);
        // The PSI column is the target times 10000 times 0.00142233, rounded by plat::round_even:
        // 1.00 gives 14.22, shown as 14.
        print_item(pass, kPage, item, plat::format_picture("##", double(plat::round_even(target * 10000 * 0.00142233))),
                   colour);
        locate_origin(2 + x, 70);
        // The PIM column uses the same scaling as F/C but with the 10332.3 offset; a target of
        // 1.00 gives 20332.3 before formatting.
        print_item(pass, kPage, item, plat::format_picture("#####", target * 10000 + 10332.3), colour);
    }
    for (int x = 0; x < 4; ++x) {
        const double duty = d.actuator_duty_pct[size_t(x)];
        const plat::Color colour = row_colour(x);
        locate_origin(2 + x, 83);
        print_item(pass, kPage, ItemDuty + x, plat::format_picture("##", duty), colour);
        if (sequential) {
            locate_origin(2 + x, 86);
            // With sequential control on, each duty also shows floor(duty × 2.5), labelled PC on
            // primary rows and WG on twin rows; a duty of 60 shows 150.
            print_item(pass, kPage, ItemDuty + x,
                       std::string(x % 2 == 0 ? "PC:" : "WG:") + plat::format_picture("###", std::floor(duty * 2.5)),
                       colour);
        }
    }
    // Stage rows are 14 units apart, so the frame's top moves 14 per selection step. Its height is
    // 14 for a single stage or 28 for a sequential pair; selection 2 frames 208..222, or 208..236
    // with sequential on.
    const double y = double(selection) * 14;
    const plat::Color frame = item_marked(pass, kPage, ItemSelection) ? marked_colour() : s.colour_highlight;
    plat::box(420, y + 180, 875, y + (sequential ? 208 : 194), frame);
    plat::color(s.colour_white);
}

void draw_transition_panel(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(895, 94, 1185, 244);
    draw_swap_icon(1135, 99);
    plat::color(s.colour_white);
    print_top(0, 111, "Turbo Transition  ");
    // The status checks the sequential switch before twin_transition_normal, so "Off" wins even
    // when the RPM table would read as normal.
    if (!d.special_function_on[SequentialTurbo]) {
        print_lamp(s.colour_grey_80);
        print_coloured(" Off", s.colour_white);
    } else if (twin_transition_normal()) {
        print_lamp(s.colour_green);
        print_coloured(" Normal", s.colour_white);
    } else {
        print_lamp(s.colour_light_blue);
        print_coloured(" Locked", s.colour_white);
    }
    const std::pair<int, const char*> heads[] = {{111, "TPS (V)"}, {120, "TPS%"}, {128, "RPM OFF"}, {137, "RPM ON"}};
    for (const auto& [col, text] : heads) {
        print_origin(0, col, text);
    }
    for (int x = 0; x < 3; ++x) {
        // Rows run upside down against stages: stage 2 is drawn on row 2 and stage 0 on row 4.
        const double r = 2 + (2 - x);
        const double tps = d.twin_tps_v[size_t(x)];
        locate_origin(r, 111);
        print_item(pass, kPage, ItemTps + x, plat::format_picture("#.###", tps), s.colour_white);
        // The percentage is the voltage over 5 V, so 2.5 V prints as 50.
        print_origin(r, 120, plat::format_picture("##", tps / 5 * 100));
        locate_origin(r, 127);
        print_item(pass, kPage, ItemTwinOff + x, plat::number_text(d.twin_off_rpm[size_t(x)]) + " ", s.colour_white);
        locate_origin(r, 136);
        print_item(pass, kPage, ItemTwinOn + x, plat::number_text(d.twin_on_rpm[size_t(x)]) + " ", s.colour_white);
    }
}

// Ten lamps from the cursor: lit up to the threshold in tens.
void print_threshold_lamps(double threshold, bool on) {
    const UiState& s = g_ui;
    // The threshold in tens, rounded by plat::round_even; for example, 73 lights 7 lamps, and 100
    // or more lights all 10.
    const int64_t lit = plat::round_even(threshold / 10);
    // Lamps up to the lit count are green when the function is on and dim when it is off; the rest
    // are grey.
    for (int k = 1; k <= 10; ++k)
        print_lamp(k > lit ? s.colour_grey_80 : (on ? s.colour_green : s.colour_text_dim));
    plat::color(s.colour_white);
}

// A warning lamp's panel: its threshold (printed as stored, then held to 100
// in storage), ten lamps lit up to it, and the blink rate.
struct LampPanel {
    double y;              // top of the panel
    int row;               // its first text row, below grid_row_origin
    const char* title;
    const char* label;
    // A reference into g_datafile, so draw_lamp_panel's clamp to 100 changes the stored data, not
    // a copy.
    float& threshold;
    // With 0, print_item gets no item of this page's findings to mark.
    int item;              // the item the threshold is marked as, 0 for none
    bool on;               // the lamp's special function
    // Shown as blink_byte × 20 ms, so 25 prints as 500 ms.
    float blink_byte;      // the blink period in units of 20 ms
};

void draw_lamp_panel(const PagePass& pass, const LampPanel& p) {
    const UiState& s = g_ui;
    draw_page_panel(415, p.y, 660, p.y + 110);
    plat::color(s.colour_white);
    print_top(p.row - 3, 51, p.title);
    print_origin(p.row, 50, p.label);
    locate_origin(p.row, 63);
    // Printed before the clamp below, so a stored 120 is shown as 120 once and then kept as 100.
    print_item(pass, kPage, p.item, plat::number_text(p.threshold) + " ", s.colour_white);
    // The clamp runs on every draw, before show_special_functions_page runs the checks, so
    // check_alarm never sees a value above 100.
    if (p.threshold > 100) p.threshold = 100;
    locate_origin(p.row, 68);
    print_threshold_lamps(p.threshold, p.on);
    print_origin(p.row + 2, 50, "Blink rate");
    print_origin(p.row + 2, 63, plat::number_text(double(p.blink_byte) * 20) + " " + "ms");
}

void draw_o2_panel() {
    const UiState& s = g_ui;
    const double limit = g_datafile.o2_feedback_limit;
    draw_page_panel(415, 599, 660, 709);
    plat::color(s.colour_white);
    print_top(36, 52, "O2 Feedback control range");
    print_origin(36, 50, "Correction");
    print_origin(36, 63, kGlyphLessEqual + plat::format_picture("#.###", limit) + "  " + kGlyphGreaterEqual + "1.000");
    print_origin(37, 50, "Lambda");
    locate_origin(37, 63);
    // A limit of 0 or below has no lambda or ratio to show.
    const std::string none = " -----   -----";
    // Lambda is 1 / limit and the AF ratio is 14.7 / limit; a limit of 0.8 gives 1.25 and 18.375.
    // The limit > 0 test keeps zero and negative limits out of both divisions and shows dashes
    // instead.
    plat::print(limit > 0 ? kGlyphGreaterEqual + plat::format_picture("#.###", 1 / limit) + "  " + kGlyphLessEqual +
                                "1.000"
                          : none);
    print_origin(38, 50, "AF Ratio");
    print_origin(38, 63, limit > 0 ? kGlyphGreaterEqual + plat::format_picture("##.##", 14.7 / limit) + "  " +
                                kGlyphLessEqual + "14.70"
                          : none);
}

}  // namespace

std::string special_function_name(int i) {
    const std::string& d6 = record_of(g_datafile, "D6");
    // Each name is 16 characters of record D6, starting at 5 + 16 × i; function 2 starts at
    // character 37.
    return record_chars(d6, 5 + 16 * i, 16);
}

int injector_check_stage() { return injector_check_stage(working_check_data()); }

int injector_check_stage(const CheckData& in) {
    const float selection = in.data.boost_selection;
    // With turbo_setup set, the stage comes from boost_stage_index of the selection.
    if (single_turbo(in.config.car_config)) return boost_stage_index(selection);
    // Otherwise the stage is the twin of the selected pair: a selection above 1 picks stage 3, and
    // any other picks stage 1.
    return selection > 1 ? 3 : 1;
}

float max_boost_for_injectors() { return max_boost_for_injectors(working_check_data()); }

float max_boost_for_injectors(const CheckData& in) {
    const DataFileState& d = in.data;
    const auto& inj = d.injector_data;
    // The target of the checked stage, put on the PIM axis with the same scaling as the panel's
    // F/C column: 1.00 becomes 22832.3.
    const double target_pim = double(d.boost_target_kgcm2[size_t(injector_check_stage(in))]) * 10000 + 12832.3;
    // Combines injector_data entries 0, 6 and 7 into the factor that turns a cell of fuel ×
    // correction × RPM into duty. The 0.1 keeps the divisor off zero when entries 6 and 7 sum to
    // zero.
    const double flow = double(inj[6]) * (inj[0] / 32768.0) / (double(inj[7]) + inj[6] + 0.1) / 600;
    double most = 0;
    // Scans PIM rows in axis order and skips those at or above the target's PIM. The first cell of
    // a remaining row whose duty exceeds 90 sets the limit, and both loops stop once `most` is
    // nonzero.
    for (int p = 0; p < 20 && most == 0; ++p) {
        const double pim = d.pim_axis[size_t(p)];
        if (!(target_pim > pim)) continue;
        for (int n = 0; n < 20 && most == 0; ++n) {
            const double duty =
                double(d.base_fuel_map(n, p)) * d.injector_correction_map(n, p) * d.rpm_axis[size_t(n)] * flow;
            // The row's PIM, less 10332.3, in steps of 0.05, minus one step: a PIM of 20332.3
            // gives 20 × 0.05 − 0.05 = 0.95. A result of exactly 0 lets the scan go on.
            if (duty > 90) most = double(plat::round_even((pim - 10332.3) * 20 / 10000)) * 0.05 - 0.05;
        }
    }
    // 0 when no cell below the target's PIM exceeds 90 % duty; check_boost takes that as no limit.
    return float(most);
}


float proposed_actuator_duty(int stage) { return proposed_actuator_duty(g_datafile, stage); }

float proposed_actuator_duty(const DataFileState& d, int stage) {
    // Two percent per 0.1 above a target of 0.7, from 50 at 0.7, plus 2 on the odd (twin) stages:
    // a target of 1.0 gives 56 on stage 0 and 58 on stage 1, and 2.3 would give 82 before the cap.
    const int64_t n = plat::round_even((double(d.boost_target_kgcm2[size_t(stage)]) - 0.7) * 10);
    // Never above the check's own bound of 80 %.
    return float(std::min<int64_t>(2 * (n + 25) + (stage % 2 == 1 ? 2 : 0), 80));
}

bool twin_transition_normal() { return twin_transition_normal(g_datafile); }

bool twin_transition_normal(const DataFileState& d) {
    // Stage 0 plays no part; stages 1 and 2 must all be above 2500 RPM both to disengage and to
    // engage.
    return d.twin_off_rpm[1] > 2500 && d.twin_off_rpm[2] > 2500 && d.twin_on_rpm[1] > 2500 && d.twin_on_rpm[2] > 2500;
}

TweakResult special_functions_change(PagePass&, const FindingKey& k) {
    // The same finding drives both directions: a tweak writes its proposal, and an untweak
    // restores the loaded value for its item.
    if (k.tweaking)
        apply_tweak(k.item, k.finding->proposed_value);
    else
        undo_tweak(k.item, k.finding->proposed_value);
    return tweak_applied();
}

void special_functions_checks(const CheckData& in, PagePass& pass) {
    if (!pass.checks_due) return;
    check_switches(in, pass);
    check_launch(in, pass);
    check_boost(in, pass);
    // The transition checks run only when turbo_setup is clear. The call order here sets the order
    // in which this page's findings are appended.
    if (!in.config.car_config.turbo_setup) check_transition(in, pass);
    check_alarm(in, pass);
}

void show_special_functions_page(PagePass& pass) {
    // A key that settle_keys used for this page is cleared so that nothing after it acts on the
    // key again.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_functions_panel(pass);
    draw_launch_panel(pass);
    draw_boost_panel(pass);
    draw_transition_panel(pass);
    DataFileState& d = g_datafile;
    // The injector-duty lamp is tied to ItemAlarm, so an alarm finding marks its threshold; the
    // knock lamp passes 0 and is never marked.
    draw_lamp_panel(pass, {289, 14, "Injector duty lamp control", "Threshold %", d.inj_duty_alarm_pct, ItemAlarm,
                     d.special_function_on[DutyWarning], d.a8_setting_byte});
    draw_lamp_panel(pass, {444, 25, "Knock warning lamp control", "Threshold", d.knock_warning_level, 0,
                     d.special_function_on[KnockWarning], d.a9_setting_byte});
    draw_o2_panel();
    plat::color(g_ui.colour_white);
    // What the scan keeps of the injectors' limit on boost.
    if (pass.checks_due && own_limiter() && !g_pages.boost_cut_missing)
        g_pages.max_boost_for_injectors = max_boost_for_injectors();
    // Runs after drawing, so the checks see the lamp thresholds already clamped to 100.
    special_functions_checks(working_check_data(), pass);
}
