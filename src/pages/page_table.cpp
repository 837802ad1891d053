/*
 * Holds the table of page routines, the page names, and the helpers every page shares: the T and U
 * rules, the boost and fuel figures derived from the data, and the one way findings are written.
 * g_routines starts as a copy of kProgramRoutines. set_page_routine and reset_page_routines change
 * its slots, and page_routine and run_page_routine read them after a range check. Both rules go
 * through rule_finding, and finding_key is built on them. Each derived figure takes a CheckData
 * and has a form without arguments that reads the working state through working_check_data.
 */
#include "pages/page_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>


#include "config/config_state.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"

#include "config/car_config_page.h"
#include "pages/accel_enrichment_page.h"
#include "pages/base_fuel_page.h"
#include "pages/boost_sensor_page.h"
#include "pages/data_integrity_page.h"
#include "pages/electronic_ignition_page.h"
#include "pages/fuel_factor_page.h"
#include "pages/fuel_injectors_page.h"
#include "pages/igl_map_page.h"
#include "pages/idle_cranking_page.h"
#include "pages/ignition_factors_page.h"
#include "pages/igt_map_page.h"
#include "pages/injector_correction_page.h"
#include "pages/map_scaling_page.h"
#include "pages/pages_state.h"
#include "pages/peripherals_page.h"
#include "pages/special_functions_page.h"
#include "pages/text_notes_page.h"
#include "platform/numbers.h"

namespace {

// The order matches kPageNames, because page_name and run_page_routine take the same page number.
constexpr std::array<PageRoutine, kPageCount> kProgramRoutines = {
    show_car_config_page,  // 0 Car Configuration
    show_igl_map_page,  // 1 IGL Map
    show_igt_map_page,  // 2 IGT Map
    show_injector_correction_page,  // 3 Inj Corr Map
    show_base_fuel_page,            // 4 Base Fuel Map
    show_map_scaling_page,          // 5 Maps Scaling
    show_idle_cranking_page,        // 6 Idling & Cranking
    show_special_functions_page,    // 7 Special Functions
    show_fuel_factor_page,        // 8 Fuel Factors
    show_accel_enrichment_page,   // 9 AE Tuning
    show_boost_sensor_page,         // 10 Boost Sensor/ Adj
    show_peripherals_page,          // 11 Peripherals
    show_ignition_factors_page,     // 12 Timing Factors
    show_electronic_ignition_page,  // 13 Ignition Controls
    show_fuel_injectors_page,  // 14 Fuel Injectors
    show_data_integrity_page,  // 15 Miscellaneous Data
    show_text_notes_page,      // 16 the text notes
};

// These are the slots that are actually run. Being in the anonymous namespace, they change only
// through set_page_routine and reset_page_routines.
std::array<PageRoutine, kPageCount> g_routines = kProgramRoutines;

const std::array<std::string, kPageCount> kPageNames = {
    "Car Configuration", "IGL Map",          "IGT Map",           "Inj Corr Map",
    "Base Fuel Map",     "Maps Scaling",     "Idling & Cranking", "Special Functions",
    "Fuel Factors",      "AE Tuning",        "Boost Sensor/ Adj", "Peripherals",
    "Timing Factors",    "Ignition Controls", "Fuel Injectors",   "Miscellaneous Data",
    "FC-Edit Notes",
};

// There are sixteen entries with page 0 left empty. report_page_name reads only 1..15, so the
// notes page 16 has no report name.
const std::array<std::string, 16> kReportPageNames = {
    "",
    "IGL Map",
    "IGT Map",
    "Inj correction map",
    "Base Fuel Map",
    "Map scaling",
    "Idling, decel control & Cranking",
    "Special functions & boost setup",
    "Fuel factor tables",
    "Acceleration enrichment",
    "Boost sensor setup",
    "Peripherals control data",
    "Ignition timing factors",
    "Electronic ignition setup",
    "Fuel injectors setup",
    "PFC internal data integrity",
};

// A lasting empty string, so page_name and report_page_name can return a reference for any page
// number.
const std::string kNoName;

// The finding under the cursor when `key` was pressed, tweaking is allowed and
// the finding belongs to `page`; else nullptr.
const Finding* rule_finding(const PagePass& pass, int page, char key) {
    // The key and the tweak switch are tested before the cursor's finding is looked up at all.
    if (pass.key != plat::Key::ch(uint8_t(key)) || !pass.tweak_allowed) return nullptr;
    const Finding* f = finding_under_cursor();
    // A finding of another page gives nullptr, so one page's rules never act on another page's
    // findings.
    return f && f->page == page ? f : nullptr;
}

}  // namespace

void show_unbuilt_page(PagePass&) {}

void show_car_config_page(PagePass& pass) {
    // The outcome is mirrored into the pass and g_pages. Discarded findings also empty the table,
    // and dropped soft cuts clear both soft-cut requests.
    const ConfigPageOutcome outcome = car_config_page(pass.key, pass.unsaved_changes);
    if (outcome.findings_discarded) {
        discard_findings();
        pass.findings_discarded = true;
    }
    if (outcome.soft_cuts_dropped) {
        g_pages.soft_cut_rev_requested = false;
        g_pages.soft_cut_map_requested = false;
    }
    if (outcome.file_decoded) pass.file_decoded = true;
}

PageRoutine page_routine(int page) {
    // A page out of range gets the routine that does nothing, so the result can always be called.
    if (page < 0 || page >= kPageCount) return show_unbuilt_page;
    return g_routines[size_t(page)];
}

void set_page_routine(int page, PageRoutine routine) {
    if (page < 0 || page >= kPageCount) return;
    // A null routine restores the program's own routine instead of being stored, so
    // run_page_routine never calls through a null slot.
    g_routines[size_t(page)] = routine ? routine : kProgramRoutines[size_t(page)];
}

void reset_page_routines() { g_routines = kProgramRoutines; }

void run_page_routine(int page, PagePass& pass) {
    if (page < 0 || page >= kPageCount) return;
    g_routines[size_t(page)](pass);
}

const std::string& page_name(int page) {
    return page >= 0 && page < kPageCount ? kPageNames[size_t(page)] : kNoName;
}

const std::string& report_page_name(int page) {
    return page >= 1 && page <= 15 ? kReportPageNames[size_t(page)] : kNoName;
}

bool tweak_rule_holds(const PagePass& pass, int page) {
    const Finding* f = rule_finding(pass, page, 'T');
    // The tweak rule wants the finding untweaked and the undo rule wants it tweaked, so at most
    // one of them holds for a finding on a pass.
    return f && f->status != FindingTweaked;
}

bool undo_rule_holds(const PagePass& pass, int page) {
    const Finding* f = rule_finding(pass, page, 'U');
    return f && f->status == FindingTweaked;
}

FindingKey finding_key(const PagePass& pass, int page) {
    // The undo rule is tested only when the tweak rule fails.
    const bool tweaking = tweak_rule_holds(pass, page);
    if (!tweaking && !undo_rule_holds(pass, page)) return {};
    FindingKey k;
    // This is not null here, because one of the rules has just found this finding under the
    // cursor.
    k.finding = finding_under_cursor();
    k.index = g_findings.finding_cursor;
    k.tweaking = tweaking;
    // Rounding to even makes 2.5 give 2 and 3.5 give 4, the same reading set_map_finding uses.
    k.item = int(plat::round_even(k.finding->item));
    k.second = int(plat::round_even(k.finding->second_index));
    return k;
}

CheckData working_check_data() { return {g_datafile, g_pages, g_config}; }

int fuel_cut_target_index(const CheckData& in) {
    const float sel = in.data.boost_selection;
    // Without turbo_setup, selections below 2 use target 1 and the rest use target 3 (1.5 gives 1,
    // 2 gives 3). With it, boost_stage_index rounds and clamps.
    if (!in.config.car_config.turbo_setup) return sel < 2 ? 1 : 3;
    return boost_stage_index(sel);
}
int fuel_cut_target_index() { return fuel_cut_target_index(working_check_data()); }

float least_boost_target(const CheckData& in) {
    const CarConfig& c = in.config.car_config;
    // The floor applies only when turbo_setup and boost_limiter are both off.
    return !c.turbo_setup && !c.boost_limiter ? kTwinLeastTarget : 0.0f;
}
float least_boost_target() { return least_boost_target(working_check_data()); }

BoostCut boost_cut_of(const CheckData& in) {
    const DataFileState& d = in.data;
    const auto& pim = d.pim_axis;
    // This takes the last PIM axis value plus half its last step, less the offset, scaled by
    // 20/10000, floored, then times 0.05. If that difference is 12000, it gives floor(24) * 0.05 =
    // 1.2.
    const double top = std::floor(((double(pim[19]) - pim[18]) / 2 + pim[19] - 10332.3) * 20 / 10000) * 0.05;
    const float ceiling = boost_sensor_offset_of(d);
    BoostCut cut;
    cut.kgcm2 = float(top < ceiling ? top : ceiling);
    // Targets are checked only with boost_limiter off. A target t flags the cut as missing when t
    // + 0.25 > cut + 0.01, so a cut of 1.0 flags any target above 0.76.
    if (!in.config.car_config.boost_limiter)
        for (float t : d.boost_target_kgcm2)
            if (double(t) + 0.25 > double(cut.kgcm2) + 0.01) cut.missing = true;
    return cut;
}

// Rounded to even, then clamped: 2.5 gives 2, 3.6 gives 3 and -1 gives 0.
int boost_stage_index(float selection) { return int(std::clamp<int64_t>(plat::round_even(selection), 0, 3)); }

DataDerived derive_from_data() { return derive_from_data(working_check_data()); }

void derive_pass_figures(const CheckData& in, PagePass& pass) {
    // Only these three figures are copied; the fuel cut pressure goes into the pass's map part.
    const DataDerived d = derive_from_data(in);
    pass.secondary_unstable_pw_ms = d.secondary_unstable_pw_ms;
    pass.transition_stability = d.transition_stability;
    pass.map.fuel_cut_pressure = d.fuel_cut_pressure;
}

DataDerived derive_from_data(const CheckData& in) {
    const auto& inj = in.data.injector_data;
    DataDerived out;
    out.fuel_cut_pressure =
        float(10000.0 * double(in.data.boost_target_kgcm2[size_t(fuel_cut_target_index(in))]) + 12832.3);
    const double primary = inj[6], secondary = inj[7], duty = inj[8];
    // The base is 0.7 ms, plus one ms for every 6000 of secondary size past 850 once it is above
    // 800, so 1450 gives 0.8 ms.
    out.secondary_unstable_pw_ms = float(0.7 + (secondary > 800 ? (secondary - 850) / 6000 : 0));
    // This works out to (duty / 10 + 8) * 0.75, so a duty of 80 gives 12.
    const double a = (duty / 10 + 8) * 10 / 100 * 60000 / 8000;
    // Both terms end as multiples of 0.1 before they are subtracted. The second is the pulse
    // rounded up to tenths.
    out.transition_stability =
        float(plat::ceil_clean(primary * a / (secondary + (primary + 0.1))) * 0.1 -
              plat::ceil_clean(double(out.secondary_unstable_pw_ms) * 10) * 0.1);
    return out;
}

bool append_finding(const FindingSink& sink, Finding f, bool allow_unweighted) {
    // Page 0 and the notes page 16 never take findings.
    if (f.page < 1 || f.page > 15) return false;
    // The tests are written as negations, so a NaN weight is refused in both modes.
    if (allow_unweighted ? !(f.weight >= 0) : !(f.weight > 0)) return false;
    // The status is forced open whatever the caller set.
    f.status = FindingOpen;
    // A probe list takes every finding, with no slot limit and no regard for sink.open.
    if (sink.list) {
        sink.list->push_back(std::move(f));
        return true;
    }
    FindingsState& t = g_findings;
    // A closed sink, a bad count or a full table drops the finding and returns false.
    if (!sink.open || t.finding_count < 0 || t.finding_count >= kFindingSlots) return false;
    t.findings[size_t(t.finding_count)] = std::move(f);
    t.finding_count += 1;
    return true;
}

namespace {

// Both numbers are shown counted from 1, so cell (0, 4) shows P as 1 and N as 5.
std::string cell_text(int p, int n) { return "P:" + plat::number_text(p + 1) + " N:" + plat::number_text(n + 1); }

}  // namespace

std::string map_cell_text(int p, int n) {
    // The checks name the cells of a 20 x 20 map by the hundred: each text is
    // made once.
    static const auto cells = [] {
        std::array<std::array<std::string, 20>, 20> t;
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 20; ++column) t[size_t(row)][size_t(column)] = cell_text(row, column);
        return t;
    }();
    // Cells outside 20 x 20 are built on each call instead of coming from the cache.
    if (p < 0 || p >= 20 || n < 0 || n >= 20) return cell_text(p, n);
    return cells[size_t(p)][size_t(n)];
}

void set_map_finding(MapPass& map) {
    const Finding* f = finding_under_cursor();
    // With no finding under the cursor the fields take neutral values: page 0, cells -1, status 0.
    map.finding_under_cursor = f != nullptr;
    map.finding_page = f ? f->page : 0;
    // The item becomes the N cell and the second index the P cell.
    map.finding_n = f ? int(plat::round_even(f->item)) : -1;
    map.finding_p = f ? int(plat::round_even(f->second_index)) : -1;
    map.finding_status = f ? int(f->status) : 0;
}
