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
    PageFires fires = nullptr;
};

// Pages 1..15; page 5 has no findings.
constexpr PageHooks kHooks[16] = {
    {nullptr, nullptr},
    {igl_map_change, igl_map_checks},
    {igt_map_change, igt_map_checks},
    {injector_correction_change, injector_correction_checks},
    {base_fuel_change, base_fuel_checks, base_fuel_fires},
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
PagePass probe_pass(const CheckData& in, const PagePass& pass, std::vector<Finding>* list) {
    PagePass p;
    p.map = pass.map;
    p.checks_due = true;
    p.sink = {list, true};
    const DataDerived d = derive_from_data(in);
    p.secondary_unstable_pw_ms = d.secondary_unstable_pw_ms;
    p.transition_stability = d.transition_stability;
    p.map.fuel_cut_pressure = d.fuel_cut_pressure;
    p.map.boost_limiter = in.config.car_config.boost_limiter;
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
const char* const kNoRoom = "Not possible - the finding table has no room for the faults this tweak moves";
const char* const kEndless = "Not possible - this tweak moves the fault on without end";
const char* const kRaisesMore = "Not possible - this tweak raises more faults than it clears";

std::string undone_message(int more) {
    return "Undone - " + std::to_string(more) + (more == 1 ? " more tweak no longer held and was undone"
                                                           : " more tweaks no longer held and were undone");
}

}  // namespace

PageChange page_change(int page) { return page >= 1 && page <= 15 ? kHooks[page].change : nullptr; }
PageChecks page_checks(int page) { return page >= 1 && page <= 15 ? kHooks[page].checks : nullptr; }

namespace {

// The findings the checks of page `page` (0: every page) raise on `in`.
std::vector<Finding> findings_of(const CheckData& in, const PagePass& pass, int page) {
    std::vector<Finding> found;
    for (int p = (page == 0 ? 1 : page); p <= (page == 0 ? 15 : page); ++p) {
        const PageChecks checks = page_checks(p);
        if (!checks) continue;
        PagePass probe = probe_pass(in, pass, &found);
        probe.current_page = probe.map.current_page = p;
        checks(in, probe);
    }
    return found;
}

}  // namespace

std::vector<Finding> findings_now(const PagePass& pass, int page) {
    return findings_of(working_check_data(), pass, page);
}

namespace {

// The export of `data` with `pages` and `config` as the checks read it: the
// data through `memo`, the pages' requests and switches as that export leaves
// them.
struct ExportView {
    const DataFileState& data;
    PagesState pages;
    ConfigState config;
    CheckData check_data() const { return {data, pages, config}; }
};

ExportView export_view(ExportMemo& memo, const DataFileState& data, const PagesState& pages,
                       const ConfigState& config) {
    WriterRequests after;
    ExportView x{memo.exported(data, writer_requests(pages, config), after), pages, config};
    take_page_requests(after, x.pages, x.config.session_toggles);
    correct_file_ignition_type(x.config, x.data);
    return x;
}

// The export of a state, through the settle loop's memo while it settles.
template <class Use>
auto on_export(const DataFileState& data, const PagesState& pages, const ConfigState& config,
               const PagePass& pass, Use use) {
    ExportMemo once;
    ExportMemo& memo = pass.export_memo ? *pass.export_memo : once;
    return use(export_view(memo, data, pages, config).check_data());
}

// The findings the checks of page `page` (0: every page) raise on the export
// of a state.
std::vector<Finding> findings_on_export(const DataFileState& data, const PagesState& pages,
                                        const ConfigState& config, const PagePass& pass, int page) {
    return on_export(data, pages, config, pass, [&](const CheckData& in) { return findings_of(in, pass, page); });
}

}  // namespace

std::vector<Finding> findings_on_export(const PagePass& pass, int page) {
    return findings_on_export(g_datafile, g_pages, g_config, pass, page);
}

bool fires_on_export(const PagePass& pass, const Finding& f) {
    const PageFires fires = f.page >= 1 && f.page <= 15 ? kHooks[f.page].fires : nullptr;
    return on_export(g_datafile, g_pages, g_config, pass, [&](const CheckData& in) {
        return fires ? fires(in, f) : among(findings_of(in, pass, f.page), f) != nullptr;
    });
}

namespace {

// A U takes back the whole T: the finding's change undone as loaded, and the
// findings its T took in undone too and dropped from the table (the scan never
// raised them). Then every "Ready" finding that fires again on the export goes
// back to "Fault" with its change undone, and takes back what its own T took
// in. A U on a taken-in finding undoes that finding alone.
class UndoSettling {
public:
    UndoSettling(PagePass& pass, int index) : pass_(pass), index_(index) {}

    bool run() {
        FindingsState& t = g_findings;
        const bool applied = undo(index_, false);
        for (bool undid = true; undid;) {
            undid = false;
            const std::vector<Finding> fired = findings_on_export(pass_);
            for (int i = 0; i < shown_findings(); ++i) {
                if (t.findings[size_t(i)].status != FindingTweaked || !among(fired, t.findings[size_t(i)])) continue;
                undo(i, true);
                ++more_;
                undid = true;
            }
        }
        drop_findings(drop_);
        if (more_ > 0) pass_.message = undone_message(more_);
        return applied || more_ > 0;
    }

private:
    PagePass& pass_;
    int index_;
    std::vector<int> drop_;  // the taken-in findings taken back, dropped at the end
    int more_ = 0;           // "Ready" findings undone besides the one the U is on

    // Finding i's change undone, then what its T took in; "Fault" again when
    // the page undid it, or `always`.
    bool undo(int i, bool always) {
        Finding& g = g_findings.findings[size_t(i)];
        const PageChange change = page_change(g.page);
        const bool applied = change && change(pass_, key_of(i, false)).applied;
        if (!applied && !always) return false;
        g.status = FindingOpen;
        for (int j = i + 1; j < shown_findings(); ++j) {
            const Finding& h = g_findings.findings[size_t(j)];
            if (h.taken_in_by != i) continue;
            if (h.status == FindingTweaked) ++more_;
            drop_.push_back(j);
            undo(j, true);
        }
        return applied;
    }
};

// How a T's rounds ended.
enum class Settled {
    Held,        // nothing fires again
    NotHeld,     // its own finding fires again at once
    OwnFires,    // it, or what it took in, keeps firing
    OthersFire,  // a tweak made before it keeps firing
    NoRoom,      // the table has no room for what it would take in
};

// A T, held as the export will write it, or refused with everything as it was.
// It first takes in the faults it moves to neighbours of its own check. When
// that does not settle, or leaves more findings on the export than it clears,
// the change is tried alone: the faults it moves then show on the next scan,
// as long as that scan finds no more than the file's scan did.
class TweakSettling {
public:
    TweakSettling(PagePass& pass, int index) : pass_(pass), index_(index), before_(take_world()) {
        for (int i = 0; i < total_; ++i) scanned_ += g_findings.findings[size_t(i)].taken_in_by < 0 ? 1 : 0;
    }

    bool run() {
        const Settled taking_in = settle(true);
        if (!change_.applied) return refuse(change_.refusal);
        if (taking_in == Settled::NotHeld) return refuse(why(kNotHeld));
        if (taking_in == Settled::Held && !raises_more()) return true;
        Settled last = taking_in;
        if (took_in_) {
            reset();
            last = settle(false);
            if (last == Settled::Held && !raises_more()) return true;
        }
        switch (last) {
            case Settled::Held:  // alone it raises more than it clears
                return refuse(taking_in == Settled::NoRoom     ? kNoRoom
                              : taking_in == Settled::OwnFires ? kEndless
                                                               : kRaisesMore);
            case Settled::OthersFire: return refuse(why(kNotAllHeld));
            case Settled::OwnFires: return refuse(why(kEndless));
            default: return refuse(why(kNotHeld));
        }
    }

private:
    PagePass& pass_;
    int index_;
    World before_;
    int total_ = g_findings.finding_total, count_ = g_findings.finding_count;
    size_t scanned_ = 0;  // findings of the table that the scan raised
    TweakResult change_;
    bool took_in_ = false;
    // Findings whose status or proposal the settling changed, as they were.
    std::vector<std::tuple<int, FindingStatus, float, int>> touched_;
    // The findings on the export before this T (of every page, or of the T's
    // page only, once asked for), and after it once it held.
    std::vector<Finding> before_all_, before_page_, after_;
    bool before_all_known_ = false, before_page_known_ = false;

    // The page's own reason where it gives one.
    std::string why(const char* reason) const { return change_.refusal.empty() ? reason : change_.refusal; }

    // The change, then rounds until no "Ready" finding fires on the export,
    // taking in the faults the T moves when `taking_in`.
    Settled settle(bool taking_in) {
        FindingsState& t = g_findings;
        change_ = page_change(t.findings[size_t(index_)].page)(pass_, key_of(index_, true));
        if (!change_.applied) return Settled::NotHeld;
        touch(index_);
        t.findings[size_t(index_)].status = FindingTweaked;
        const Finding own = t.findings[size_t(index_)];
        // Whether a tweak made before this one still fired in the later rounds.
        bool others_fire = false;
        for (int round = 0; round < kSettleRounds; ++round) {
            const std::vector<Finding> fired = findings_on_export(pass_);
            if (round == 0 && among(fired, own)) return Settled::NotHeld;
            bool all_hold = true;
            // The "Ready" findings whose checks fire again (this one too, once
            // the others moved) take their tweak anew, as the checks propose
            // it now.
            for (int i = 0; i < shown_findings(); ++i) {
                Finding& g = t.findings[size_t(i)];
                if (g.status != FindingTweaked) continue;
                const Finding* now = among(fired, g);
                if (!now) continue;
                all_hold = false;
                if (!ours(i) && round >= kSettleRounds / 2) others_fire = true;
                touch(i);
                g.proposed_value = now->proposed_value;
                g.tweak_kind = now->tweak_kind;
                if (!tweak(i)) return ours(i) ? Settled::OwnFires : Settled::OthersFire;
            }
            // A finding of the same check on the same page that neither the
            // scan nor the export before this T raised: the T moved its fault
            // to a neighbour. It is taken into this T, "Ready" at the end of
            // the table, so the tweak log lists it.
            for (const Finding& g : fired) {
                if (!taking_in || g.page != own.page || g.check != own.check || in_table(g) || fired_before(g))
                    continue;
                took_in_ = true;
                if (t.finding_total >= kFindingSlots) return Settled::NoRoom;
                all_hold = false;
                const int i = t.finding_total;
                t.findings[size_t(i)] = g;
                t.findings[size_t(i)].taken_in_by = index_;
                t.finding_total = t.finding_count = i + 1;
                if (!tweak(i)) return Settled::OwnFires;
            }
            if (all_hold) {
                after_ = fired;
                return Settled::Held;
            }
        }
        return others_fire ? Settled::OthersFire : Settled::OwnFires;
    }

    // This T's finding, or one it took in.
    bool ours(int i) const { return i == index_ || i >= total_; }
    void touch(int i) {
        const Finding& g = g_findings.findings[size_t(i)];
        touched_.emplace_back(i, g.status, g.proposed_value, g.tweak_kind);
    }
    bool tweak(int i) {
        const PageChange change = page_change(g_findings.findings[size_t(i)].page);
        if (!change || !change(pass_, key_of(i, true)).applied) return false;
        g_findings.findings[size_t(i)].status = FindingTweaked;
        return true;
    }
    static bool in_table(const Finding& g) {
        for (int i = 0; i < shown_findings(); ++i)
            if (same_finding(g_findings.findings[size_t(i)], g)) return true;
        return false;
    }
    // The findings the export raised before this T, of page `page` (0: every page).
    std::vector<Finding> exported_before(int page) const {
        ConfigState config = g_config;
        config.car_config = before_.car;
        config.session_toggles = before_.toggles;
        return findings_on_export(before_.data, before_.pages, config, pass_, page);
    }
    // Whether the export raised `g` (of this T's page) before this T.
    bool fired_before(const Finding& g) {
        if (before_all_known_) return among(before_all_, g) != nullptr;
        if (!before_page_known_) {
            before_page_ = exported_before(g.page);
            before_page_known_ = true;
        }
        return among(before_page_, g) != nullptr;
    }
    // Whether the export, now the T holds, has more findings than before it
    // and than the file's scan: a T may move faults on, but no T makes the
    // next scan find more than this one.
    bool raises_more() {
        if (after_.size() <= scanned_) return false;
        if (!before_all_known_) {
            before_all_ = exported_before(0);
            before_all_known_ = true;
        }
        return after_.size() > before_all_.size();
    }
    // Everything as before the T.
    void reset() {
        FindingsState& t = g_findings;
        put_world(before_);
        for (auto it = touched_.rbegin(); it != touched_.rend(); ++it) {
            Finding& g = t.findings[size_t(std::get<0>(*it))];
            g.status = std::get<1>(*it);
            g.proposed_value = std::get<2>(*it);
            g.tweak_kind = std::get<3>(*it);
        }
        touched_.clear();
        took_in_ = false;
        for (int i = total_; i < t.finding_total; ++i) t.findings[size_t(i)] = Finding{};
        t.finding_total = total_;
        t.finding_count = count_;
    }
    bool refuse(const std::string& why) {
        reset();
        if (!why.empty()) pass_.message = why;
        return false;
    }
};

}  // namespace

bool settle_change(PagePass& pass, int index, bool tweaking) {
    if (index < 0 || index >= shown_findings() || !page_change(g_findings.findings[size_t(index)].page)) return false;
    // One memo of the export for every look the settling takes at it.
    ExportMemo memo;
    ExportMemo* const outer = std::exchange(pass.export_memo, &memo);
    const bool changed = tweaking ? TweakSettling(pass, index).run() : UndoSettling(pass, index).run();
    pass.export_memo = outer;
    return changed;
}

bool settle_keys(PagePass& pass, int page) {
    const FindingKey k = finding_key(pass, page);
    if (!k) return false;
    settle_change(pass, k.index, k.tweaking);
    set_map_finding(pass.map);
    return true;
}
