#include "pages/settle.h"

#include <string>
#include <tuple>
#include <utility>

#include "config/config_state.h"
#include "config/file_car_config.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "pages/accel_enrichment_page.h"
#include "pages/base_fuel_page.h"
#include "pages/boost_sensor_page.h"
#include "pages/data_integrity_page.h"
#include "pages/electronic_ignition_page.h"
#include "pages/export_requests.h"
#include "pages/fuel_factor_page.h"
#include "pages/fuel_injectors_page.h"
#include "pages/idle_cranking_page.h"
#include "pages/igl_map_page.h"
#include "pages/igt_map_page.h"
#include "pages/ignition_factors_page.h"
#include "pages/injector_correction_page.h"
#include "pages/pages_state.h"
#include "pages/peripherals_page.h"
#include "pages/special_functions_page.h"
#include "platform/numbers.h"

namespace {

struct PageHooks {
    PageChange change;
    PageChecks checks;
};

// Pages 1..15; page 5 has no findings.
constexpr PageHooks kHooks[16] = {
    {nullptr, nullptr},
    {igl_map_change, igl_map_checks},
    {igt_map_change, igt_map_checks},
    {injector_correction_change, injector_correction_checks},
    {base_fuel_change, base_fuel_checks},
    {nullptr, nullptr},
    {idle_cranking_change, idle_cranking_checks},
    {special_functions_change, special_functions_checks},
    {fuel_factor_change, fuel_factor_checks},
    {accel_enrichment_change, accel_enrichment_checks},
    {boost_sensor_change, boost_sensor_checks},
    {peripherals_change, peripherals_checks},
    {ignition_factors_change, ignition_factors_checks},
    {electronic_ignition_change, electronic_ignition_checks},
    {fuel_injectors_change, fuel_injectors_checks},
    {data_integrity_change, data_integrity_checks},
};

// Everything a change or an export may touch: the data, the pages' state, and
// the car configuration and session switches the pages and the writer set.
struct World {
    DataFileState data;
    PagesState pages;
    CarConfig car;
    SessionToggles toggles;
};

World take_world() { return {g_datafile, g_pages, g_config.car_config, g_config.session_toggles}; }

void put_world(World& w) {
    g_datafile = w.data;
    g_pages = w.pages;
    g_config.car_config = w.car;
    g_config.session_toggles = w.toggles;
}

// A pass as the scan gives page `page`, with the values the checks derive
// from the data derived from the data as it stands.
PagePass probe_pass(const PagePass& pass, std::vector<Finding>* list) {
    PagePass p;
    p.map = pass.map;
    p.checks_due = true;
    p.sink = {list, true};
    const DataDerived d = derive_from_data();
    p.secondary_unstable_pw_ms = d.secondary_unstable_pw_ms;
    p.transition_stability = d.transition_stability;
    p.map.fuel_cut_pressure = d.fuel_cut_pressure;
    p.map.boost_limiter = g_config.car_config.boost_limiter;
    p.map.scan_running = true;
    p.map.scan_finished = false;
    p.map.tweak_allowed = false;
    p.map.tweak_view = false;
    p.map.finding_under_cursor = false;
    return p;
}

const Finding* among(const std::vector<Finding>& found, const Finding& f) {
    for (const Finding& g : found)
        if (same_finding(g, f)) return &g;
    return nullptr;
}

FindingKey key_of(int index, bool tweaking) {
    FindingKey k;
    k.finding = &g_findings.findings[size_t(index)];
    k.index = index;
    k.tweaking = tweaking;
    k.item = int(plat::round_even(k.finding->item));
    k.second = int(plat::round_even(k.finding->second_index));
    return k;
}

const char* const kNotHeld = "Not possible - the file cannot hold a value that mends this";
const char* const kNotAllHeld = "Not possible - the tweaks already made cannot all hold with it";

std::string undone_message(int more) {
    return "Undone - " + std::to_string(more) + (more == 1 ? " more tweak no longer held and was undone"
                                                           : " more tweaks no longer held and were undone");
}

}  // namespace

PageChange page_change(int page) { return page >= 1 && page <= 15 ? kHooks[page].change : nullptr; }
PageChecks page_checks(int page) { return page >= 1 && page <= 15 ? kHooks[page].checks : nullptr; }

std::vector<Finding> findings_now(const PagePass& pass, int page) {
    std::vector<Finding> found;
    const PagesState pages = g_pages;  // the checks' derived values are the scan's
    for (int p = page == 0 ? 1 : page; p <= (page == 0 ? 15 : page); ++p) {
        const PageChecks checks = page_checks(p);
        if (!checks) continue;
        PagePass probe = probe_pass(pass, &found);
        probe.current_page = probe.map.current_page = p;
        checks(probe);
    }
    g_pages = pages;
    return found;
}

std::vector<Finding> findings_on_export(const PagePass& pass, int page) {
    World before = take_world();
    WriterRequests after;
    become_exported_file(current_writer_requests(), after);
    take_page_requests(after);
    correct_file_ignition_type();
    std::vector<Finding> found = findings_now(pass, page);
    put_world(before);
    return found;
}

bool fires_on_export(const PagePass& pass, const Finding& f) {
    return among(findings_on_export(pass, f.page), f) != nullptr;
}

bool settle_change(PagePass& pass, int index, bool tweaking) {
    if (index < 0 || index >= shown_findings()) return false;
    FindingsState& t = g_findings;
    const int page = t.findings[size_t(index)].page;
    const PageChange change = page_change(page);
    if (!change) return false;
    World before = take_world();
    // Findings whose status or proposal the settling changed, as they were.
    std::vector<std::tuple<int, FindingStatus, float, int>> touched;
    auto touch = [&](int i) {
        const Finding& g = t.findings[size_t(i)];
        touched.emplace_back(i, g.status, g.proposed_value, g.tweak_kind);
    };
    auto put_back = [&](const std::string& why) {
        put_world(before);
        for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
            Finding& g = t.findings[size_t(std::get<0>(*it))];
            g.status = std::get<1>(*it);
            g.proposed_value = std::get<2>(*it);
            g.tweak_kind = std::get<3>(*it);
        }
        if (!why.empty()) pass.message = why;
        return false;
    };
    const int shown = shown_findings();
    const TweakResult r = change(pass, key_of(index, tweaking));

    if (!tweaking) {
        // Back as loaded; every "Ready" finding that fires again on the
        // export goes back to "Fault" with its change undone too.
        if (r.applied) t.findings[size_t(index)].status = FindingOpen;
        int more = 0;
        for (bool undid = true; undid;) {
            undid = false;
            const std::vector<Finding> fired = findings_on_export(pass);
            for (int i = 0; i < shown; ++i) {
                Finding& g = t.findings[size_t(i)];
                if (g.status != FindingTweaked || !among(fired, g)) continue;
                if (const PageChange undo = page_change(g.page)) undo(pass, key_of(i, false));
                g.status = FindingOpen;
                ++more;
                undid = true;
            }
        }
        if (more > 0) pass.message = undone_message(more);
        return r.applied || more > 0;
    }

    if (!r.applied) return put_back(r.refusal);
    touch(index);
    t.findings[size_t(index)].status = FindingTweaked;
    for (int round = 0; round < kSettleRounds; ++round) {
        const std::vector<Finding> fired = findings_on_export(pass);
        if (among(fired, t.findings[size_t(index)])) return put_back(r.refusal.empty() ? kNotHeld : r.refusal);
        // The "Ready" findings whose checks fire again take their tweak anew,
        // as the checks propose it now.
        bool all_hold = true;
        for (int i = 0; i < shown; ++i) {
            Finding& g = t.findings[size_t(i)];
            if (i == index || g.status != FindingTweaked) continue;
            const Finding* now = among(fired, g);
            if (!now) continue;
            all_hold = false;
            touch(i);
            g.proposed_value = now->proposed_value;
            g.tweak_kind = now->tweak_kind;
            const PageChange again = page_change(g.page);
            if (!again || !again(pass, key_of(i, true)).applied)
                return put_back(r.refusal.empty() ? kNotAllHeld : r.refusal);
        }
        if (all_hold) return true;
    }
    return put_back(r.refusal.empty() ? kNotAllHeld : r.refusal);
}

bool settle_keys(PagePass& pass, int page) {
    const FindingKey k = finding_key(pass, page);
    if (!k) return false;
    settle_change(pass, k.index, k.tweaking);
    return true;
}
