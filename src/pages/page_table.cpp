#include "pages/page_table.h"

#include <algorithm>
#include <vector>

#include "config/config_state.h"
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

std::array<PageRoutine, kPageCount> g_routines = kProgramRoutines;

const std::array<std::string, kPageCount> kPageNames = {
    "Car Configuration", "IGL Map",          "IGT Map",           "Inj Corr Map",
    "Base Fuel Map",     "Maps Scaling",     "Idling & Cranking", "Special Functions",
    "Fuel Factors",      "AE Tuning",        "Boost Sensor/ Adj", "Peripherals",
    "Timing Factors",    "Ignition Controls", "Fuel Injectors",   "Miscellaneous Data",
    "FC-Edit Notes",
};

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

const std::string kNoName;

// The finding under the cursor when `key` was pressed, tweaking is allowed and
// the finding belongs to `page`; else nullptr.
const Finding* rule_finding(const PagePass& pass, int page, char key) {
    if (pass.key != plat::Key::ch(uint8_t(key)) || !pass.tweak_allowed) return nullptr;
    const Finding* f = finding_under_cursor();
    return f && f->page == page ? f : nullptr;
}

}  // namespace

void show_unbuilt_page(PagePass&) {}

void show_car_config_page(PagePass& pass) {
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
    if (page < 0 || page >= kPageCount) return show_unbuilt_page;
    return g_routines[size_t(page)];
}

void set_page_routine(int page, PageRoutine routine) {
    if (page < 0 || page >= kPageCount) return;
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
    return f && f->status != FindingTweaked;
}

bool undo_rule_holds(const PagePass& pass, int page) {
    const Finding* f = rule_finding(pass, page, 'U');
    return f && f->status == FindingTweaked;
}

FindingKey finding_key(const PagePass& pass, int page) {
    const bool tweaking = tweak_rule_holds(pass, page);
    if (!tweaking && !undo_rule_holds(pass, page)) return {};
    FindingKey k;
    k.finding = finding_under_cursor();
    k.index = g_findings.finding_cursor;
    k.tweaking = tweaking;
    k.item = int(plat::round_even(k.finding->item));
    k.second = int(plat::round_even(k.finding->second_index));
    return k;
}

namespace {

// Every field of one finding at finding_count; the weight is given as it is.
bool record_finding(const PagePass& pass, int page, float item, float second_index, Weight kind,
                    float weight, const std::string& fault_text, const std::string& tweak_text,
                    const std::string& detail_text, float proposed_value) {
    FindingsState& t = g_findings;
    if (!pass.checks_due || page < 1 || page > 15) return false;
    if (t.finding_count < 0 || t.finding_count >= kFindingSlots) return false;
    Finding& f = t.findings[size_t(t.finding_count)];
    f.page = page;
    f.item = item;
    f.second_index = second_index;
    f.status = FindingOpen;
    f.weight_kind = kind;
    f.weight = weight;
    f.proposed_value = proposed_value;
    f.fault_text = fault_text;
    f.tweak_text = tweak_text;
    f.detail_text = detail_text;
    t.finding_count += 1;
    return true;
}

}  // namespace

bool append_finding(const PagePass& pass, int page, float item, float second_index, Weight kind,
                    float weight, const std::string& fault_text, const std::string& tweak_text,
                    const std::string& detail_text, float proposed_value) {
    if (!(weight > 0)) return false;
    return record_finding(pass, page, item, second_index, kind, weight, fault_text, tweak_text, detail_text,
                          proposed_value);
}

bool append_unweighted_finding(const PagePass& pass, int page, float item, float second_index,
                               const std::string& fault_text, const std::string& tweak_text,
                               const std::string& detail_text, float proposed_value) {
    return record_finding(pass, page, item, second_index, Weight::Performance, 0, fault_text, tweak_text,
                          detail_text, proposed_value);
}

std::string map_cell_text(int p, int n) {
    return "P:" + plat::number_text(p + 1) + " N:" + plat::number_text(n + 1);
}

void finish_tweak(PagePass& pass, const FindingKey& k, const TweakResult& r) {
    if (r.applied)
        mark_finding_tweaked(k.index);
    else if (!r.refusal.empty())
        pass.message = r.refusal;
}

namespace {

struct FindingId {
    float item, second_index;
    std::string fault_text;
    float proposed_value;  // as the checks propose it now
};

// The findings of page `page` that `checks` record when run now as a scan
// would. They go past the shown ones and are dropped.
std::vector<FindingId> probe_findings(const PagePass& pass, int page, void (*checks)(PagePass&)) {
    FindingsState& t = g_findings;
    const int saved = t.finding_count;
    const int first = std::max(saved, t.finding_total);
    t.finding_count = first;
    PagePass probe = pass;
    probe.checks_due = true;
    probe.key = {};
    checks(probe);
    std::vector<FindingId> found;
    for (int j = first; j < t.finding_count && j < kFindingSlots; ++j) {
        Finding& g = t.findings[size_t(j)];
        if (g.page == page) found.push_back({g.item, g.second_index, std::move(g.fault_text), g.proposed_value});
        g = Finding{};
    }
    t.finding_count = saved;
    return found;
}

// The finding the checks record again as `f`, nullptr when they do not.
const FindingId* again(const std::vector<FindingId>& ids, const Finding& f) {
    for (const FindingId& id : ids)
        if (id.item == f.item && id.second_index == f.second_index && id.fault_text == f.fault_text) return &id;
    return nullptr;
}

bool among(const std::vector<FindingId>& ids, const Finding& f) { return again(ids, f) != nullptr; }

// T on a map cell held to its promise: the tweak, then the page's checks. The
// finding must be gone; and every finding of the page already "Ready" whose
// check fires again (a neighbour's tweak moved its line) is tweaked anew from
// the cells as they are now, for a few rounds. Refused, with the data as
// they were, when the cell cannot hold a value that clears its finding or the
// tweaks do not all hold together.
TweakResult settled_map_tweak(const PagePass& pass, const FindingKey& k, TweakResult (*tweak)(int kind, int n, int p),
                              void (*checks)(PagePass&)) {
    const DataFileState before = g_datafile;
    auto kind_of = [](const Finding& f) { return int(plat::round_even(f.proposed_value)); };
    TweakResult r = tweak(kind_of(*k.finding), k.item, k.second);
    if (!r.applied) return r;
    std::vector<FindingId> fired = probe_findings(pass, k.finding->page, checks);
    if (among(fired, *k.finding)) {
        g_datafile = before;
        return tweak_refused("Not possible - the file cannot hold a value that mends this");
    }
    const int shown = shown_findings();
    for (int round = 0; round < kSettleRounds; ++round) {
        bool all_hold = true, held = true;
        for (int i = 0; i < shown && held; ++i) {
            const Finding& f = g_findings.findings[size_t(i)];
            const bool ready = i == k.index || (f.page == k.finding->page && f.status == FindingTweaked);
            if (!ready || !among(fired, f)) continue;
            all_hold = false;
            held = tweak(kind_of(f), int(f.item), int(f.second_index)).applied;
        }
        if (!held) break;
        if (all_hold) return {true, {}};
        fired = probe_findings(pass, k.finding->page, checks);
    }
    g_datafile = before;
    return tweak_refused("Not possible - the tweaks around this cell cannot all hold with it");
}

}  // namespace

TweakResult tweak_clearing_finding(const PagePass& pass, const FindingKey& k,
                                   void (*apply)(const PagePass&, const FindingKey&),
                                   void (*derive)(), void (*checks)(PagePass&), const std::string& refusal) {
    const DataFileState data = g_datafile;
    const PagesState pages = g_pages;
    const CarConfig car = g_config.car_config;
    // Proposals of other findings that settling rewrote: (finding, as it was).
    std::vector<std::pair<int, float>> proposals;
    auto restore = [&] {
        g_datafile = data;
        g_pages = pages;
        g_config.car_config = car;
        for (auto it = proposals.rbegin(); it != proposals.rend(); ++it)
            g_findings.findings[size_t(it->first)].proposed_value = it->second;
    };
    // Ready findings the checks record now stand for requests the export
    // carries out; only those this tweak makes fire again are its concern.
    const std::vector<FindingId> fired_before = probe_findings(pass, k.finding->page, checks);
    apply(pass, k);
    if (derive) derive();
    std::vector<FindingId> fired = probe_findings(pass, k.finding->page, checks);
    if (among(fired, *k.finding)) {
        restore();
        return tweak_refused(refusal);
    }
    // The page's findings already "Ready" whose checks fire again (the value
    // they were tweaked to depends on the one just changed) take their tweak
    // anew, as the checks propose it now.
    const int shown = shown_findings();
    for (int round = 0; round < kSettleRounds; ++round) {
        bool all_hold = true;
        for (int i = 0; i < shown; ++i) {
            const Finding& f = g_findings.findings[size_t(i)];
            if (i == k.index || f.page != k.finding->page || f.status != FindingTweaked) continue;
            const FindingId* now = again(fired, f);
            if (!now || among(fired_before, f)) continue;
            all_hold = false;
            proposals.emplace_back(i, f.proposed_value);
            g_findings.findings[size_t(i)].proposed_value = now->proposed_value;
            FindingKey rk = k;
            rk.finding = &f;
            rk.index = i;
            rk.item = int(plat::round_even(f.item));
            rk.second = int(plat::round_even(f.second_index));
            apply(pass, rk);
        }
        if (all_hold) return {true, {}};
        if (derive) derive();
        fired = probe_findings(pass, k.finding->page, checks);
        if (among(fired, *k.finding)) break;
    }
    restore();
    return tweak_refused("Not possible - the tweaks of this page cannot all hold with it");
}

bool map_finding_keys(PagePass& pass, int page, TweakResult (*tweak)(int kind, int n, int p),
                      void (*undo)(int n, int p), void (*checks)(PagePass&)) {
    const FindingKey k = finding_key(pass, page);
    if (!k) return false;
    const int n = k.item, p = k.second;
    if (n >= 0 && n <= 19 && p >= 0 && p <= 19) {
        if (!k.tweaking) {
            undo(n, p);
            mark_finding_open(k.index);
        } else {
            finish_tweak(pass, k,
                         checks ? settled_map_tweak(pass, k, tweak, checks)
                                : tweak(int(plat::round_even(k.finding->proposed_value)), n, p));
        }
    }
    set_map_finding(pass.map);
    pass.key = {};
    return true;
}

void set_map_finding(MapPass& map) {
    const Finding* f = finding_under_cursor();
    map.finding_under_cursor = f != nullptr;
    map.finding_page = f ? f->page : 0;
    map.finding_n = f ? int(plat::round_even(f->item)) : -1;
    map.finding_p = f ? int(plat::round_even(f->second_index)) : -1;
    map.finding_status = f ? int(f->status) : 0;
}
