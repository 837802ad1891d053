#include "pages/settle.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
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
#include "pages/settle_values.h"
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

// A pass as the scan gives page `page`, with the values the checks derive
// from the data derived from the data as it stands.
PagePass probe_pass(const CheckData& in, const PagePass& pass, std::vector<Finding>* list) {
    PagePass p;
    p.map = pass.map;
    p.checks_due = true;
    p.sink = {list, true};
    derive_pass_figures(in, p);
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

// The findings of a list by their names, for many looks into one list:
// find() gives what among() gives (the first of the list of that name).
class FoundIndex {
public:
    explicit FoundIndex(const std::vector<Finding>& found) {
        FindingName name;
        for (const Finding& f : found)
            if (finding_name(f, name)) named_.push_back({name, &f});
        std::stable_sort(named_.begin(), named_.end(),
                         [](const Named& a, const Named& b) { return a.name < b.name; });
    }
    const Finding* find(const Finding& f) const {
        Named key{};
        if (!finding_name(f, key.name)) return nullptr;
        const auto it = std::lower_bound(named_.begin(), named_.end(), key,
                                         [](const Named& a, const Named& b) { return a.name < b.name; });
        return it != named_.end() && it->name == key.name ? it->finding : nullptr;
    }

private:
    struct Named {
        FindingName name;
        const Finding* finding;
    };
    std::vector<Named> named_;
};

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

std::string undone_message(int with, int more) {
    if (with == 0 && more == 0) return {};
    std::string m = "Undone";
    if (with > 0)
        m += " with the " + std::to_string(with) + (with == 1 ? " other tweak it made" : " other tweaks it made");
    if (more > 0)
        m += " - " + std::to_string(more) +
             (with > 0 ? (more == 1 ? " more no longer held and was undone" : " more no longer held and were undone")
                       : (more == 1 ? " more tweak no longer held and was undone"
                                    : " more tweaks no longer held and were undone"));
    return m;
}

// The findings of the table that a scan raised (not taken into a T).
int scanned_findings() {
    int n = 0;
    for (int i = 0; i < shown_findings(); ++i) n += g_findings.findings[size_t(i)].taken_in_by < 0 ? 1 : 0;
    return n;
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

// A map cell that alone moved since the memo's last state.
struct MovedCell {
    MapGrid DataFileState::*map;
    int n, p;
};

ExportView export_view(ExportMemo& memo, const DataFileState& data, const PagesState& pages,
                       const ConfigState& config, const MovedCell* moved = nullptr) {
    WriterRequests after;
    const WriterRequests in = writer_requests(pages, config);
    ExportView x{moved ? memo.exported_after_cell(data, in, after, moved->map, moved->n, moved->p)
                       : memo.exported(data, in, after),
                 pages, config};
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

// Whether `f` is raised again on the data as exported through `memo`: its
// page's own answer where the page gives one, else its page's checks alone
// run.
bool fires_on(ExportMemo& memo, const PagePass& pass, const Finding& f, const MovedCell* moved = nullptr) {
    const PageFires fires = f.page >= 1 && f.page <= 15 ? kHooks[f.page].fires : nullptr;
    const ExportView x = export_view(memo, g_datafile, g_pages, g_config, moved);
    const CheckData in = x.check_data();
    return fires ? fires(in, f) : among(findings_of(in, pass, f.page), f) != nullptr;
}

// The findings the checks of page `page` (0: every page) raise on the export
// of a state.
std::vector<Finding> findings_on_export(const DataFileState& data, const PagesState& pages,
                                        const ConfigState& config, const PagePass& pass, int page) {
    return on_export(data, pages, config, pass, [&](const CheckData& in) { return findings_of(in, pass, page); });
}

// The findings of page `page` (0: every page) on the export of a state the
// working state was, with today's other settings.
std::vector<Finding> findings_on_export(const World& w, const PagePass& pass, int page) {
    ConfigState config = g_config;
    config.car_config = w.car;
    config.session_toggles = w.toggles;
    return findings_on_export(w.data, w.pages, config, pass, page);
}

}  // namespace

std::vector<Finding> findings_on_export(const PagePass& pass, int page) {
    return findings_on_export(g_datafile, g_pages, g_config, pass, page);
}

bool fires_on_export(const PagePass& pass, const Finding& f) {
    ExportMemo once;
    return fires_on(pass.export_memo ? *pass.export_memo : once, pass, f);
}

CellSearch::CellSearch(const PagePass& pass, const Finding& f, MapGrid DataFileState::*map, int n, int p)
    : pass_(pass), finding_(f), map_(map), n_(n), p_(p) {
    if (!pass.export_memo) own_memo_ = std::make_unique<ExportMemo>();
}

CellSearch::~CellSearch() = default;

bool CellSearch::fires() {
    ExportMemo& memo = own_memo_ ? *own_memo_ : *pass_.export_memo;
    const MovedCell moved{map_, n_, p_};
    const bool fired = fires_on(memo, pass_, finding_, looked_ ? &moved : nullptr);
    looked_ = true;
    return fired;
}

namespace {

// The state a T or U starts from, and the findings of its export (found once,
// when first asked for): no T or U leaves the export with more findings than
// that and than the file's scan.
class StartingPoint {
public:
    explicit StartingPoint(const PagePass& pass) : pass_(pass) {}
    const World world = take_world();
    const size_t scanned = size_t(scanned_findings());  // findings of the table that the scan raised

    // The findings on its export of page `page` (0: every page).
    std::vector<Finding> exported(int page) const { return findings_on_export(world, pass_, page); }
    const std::vector<Finding>& exported() {
        if (!known_) all_ = exported(0);
        known_ = true;
        return all_;
    }
    bool exported_known() const { return known_; }
    // Whether an export with `after` findings holds more than this one and
    // than the file's scan.
    bool raised_by(size_t after) { return after > scanned && after > exported().size(); }

private:
    const PagePass& pass_;
    std::vector<Finding> all_;
    bool known_ = false;
};

// A U takes back exactly what its T did: every value the T's settling
// changed that nobody has changed since goes back as it was before the T, the
// "Ready" findings the T took anew get back their proposals, and what it took
// in leaves the table (the scan never raised it). The finding's own values go
// back as loaded, whatever was tweaked in between: a tweak made before on the
// same values no longer stands and is undone too. Then every "Ready" finding
// that fires again on the export is undone, and while the export has more
// findings than before the U and than the file's scan, so is the latest T
// still "Ready". A U on a taken-in finding undoes that finding alone.
class UndoSettling {
public:
    UndoSettling(PagePass& pass, int index) : pass_(pass), index_(index), start_(pass) {}

    bool run() {
        FindingsState& t = g_findings;
        if (!take_back(index_, true)) return false;
        for (;;) {
            std::vector<Finding> fired;
            for (bool undid = true; undid;) {
                undid = false;
                fired = findings_on_export(pass_);
                const FoundIndex fired_index(fired);
                for (int i = 0; i < shown_findings(); ++i) {
                    if (!ready(i) || !fired_index.find(t.findings[size_t(i)])) continue;
                    take_back(i, false);
                    no_longer_held(i);
                    undid = true;
                }
            }
            if (!start_.raised_by(fired.size())) break;
            const int latest = latest_tweak();
            if (latest < 0) break;
            take_back(latest, false);
            no_longer_held(latest);
        }
        drop_findings(drop_);
        pass_.message = undone_message(int(with_.size()), more_);
        return true;
    }

private:
    PagePass& pass_;
    int index_;
    StartingPoint start_;    // as the U found it
    std::vector<int> drop_;  // the taken-in findings taken back, dropped at the end
    // Each finding is counted once, under what finally happened to it: the
    // other tweaks the U's own T made, taken back with it, and the "Ready"
    // findings undone because they no longer held (one of those may have gone
    // back with the T first).
    std::vector<int> with_;
    int more_ = 0;

    bool dropped(int i) const { return std::find(drop_.begin(), drop_.end(), i) != drop_.end(); }
    void no_longer_held(int i) {
        with_.erase(std::remove(with_.begin(), with_.end(), i), with_.end());
        ++more_;
    }
    bool ready(int i) const { return g_findings.findings[size_t(i)].status == FindingTweaked && !dropped(i); }

    // Finding i's T taken back (see above); false, with nothing changed, when
    // the page does not undo the user's finding. The values the T wrote for
    // one finding go back together, or not at all when a later change has
    // reached one of them.
    bool take_back(int i, bool by_user) {
        FindingsState& t = g_findings;
        const std::shared_ptr<const TweakRecord> record = t.findings[size_t(i)].tweak_record;
        // Which findings' values go back: those of the T's own finding, of
        // what it took in, and of the "Ready" findings it took anew, each
        // whole when none of them has changed since (decided before any goes
        // back, as two findings may share a value).
        const TweakRecord::Touched* own = nullptr;
        std::vector<const TweakRecord::Touched*> values_back;
        std::vector<std::pair<int, const TweakRecord::Touched*>> taken_anew;  // and going back
        std::vector<int> taken_in_back;  // the findings it took in whose values go back
        static const std::vector<TweakRecord::Touched> none;
        for (const TweakRecord::Touched& c : record ? record->touched : none) {
            const int j = table_index(c.key);
            if (j < 0) continue;
            const Finding& h = t.findings[size_t(j)];
            const bool whole = unchanged_since(record->changes, c.written);
            if (j == i) {
                own = &c;
            } else if (h.taken_in_by == i) {
                if (whole) taken_in_back.push_back(j);
            } else if (ready(j) && tweak_state_of(h) == c.after && whole) {
                taken_anew.emplace_back(j, &c);
            } else {
                continue;
            }
            if (whole) values_back.push_back(&c);
        }
        for (const TweakRecord::Touched* c : values_back) put_back(record->changes, c->written);

        // The values the other standing tweaks wrote, as they are now.
        std::vector<int> others;
        for (int j = 0; j < shown_findings(); ++j) {
            const Finding& h = t.findings[size_t(j)];
            if (j != i && h.taken_in_by != i && ready(j)) add_values(others, h.values_written);
        }
        std::vector<Value> others_now;
        others_now.reserve(others.size());
        for (int id : others) others_now.push_back(value_at(id));

        // Its own values as loaded.
        if (!undo_change(i) && by_user) {
            put_world(start_.world);
            return false;
        }
        Finding& g = t.findings[size_t(i)];
        g.status = FindingOpen;
        if (own && tweak_state_of(g) == own->after) set_tweak_state(g, own->before);
        g.tweak_record.reset();
        // The findings the T took anew get back their proposals.
        for (const auto& [j, c] : taken_anew) {
            set_tweak_state(t.findings[size_t(j)], c->before);
            if (by_user) with_.push_back(j);
        }
        // What it took in leaves the table; values changed since go back as
        // loaded. One the user has undone already is no tweak to count.
        for (int j = 0; j < shown_findings(); ++j) {
            Finding& h = t.findings[size_t(j)];
            if (h.taken_in_by != i || dropped(j)) continue;
            if (h.status == FindingTweaked) {
                if (by_user) with_.push_back(j);
                else no_longer_held(j);
            }
            if (std::find(taken_in_back.begin(), taken_in_back.end(), j) == taken_in_back.end()) undo_change(j);
            h.status = FindingOpen;
            drop_.push_back(j);
        }
        // A tweak made before on the values the page's undo just put back as
        // loaded no longer stands when undoing it would change nothing.
        std::vector<int> moved;
        for (size_t k = 0; k < others.size(); ++k)
            if (!(value_at(others[k]) == others_now[k])) moved.push_back(others[k]);
        for (int j = 0; j < shown_findings() && !moved.empty(); ++j) {
            if (j == i || !ready(j) || !share_values(moved, t.findings[size_t(j)].values_written) || undo_would_change(j))
                continue;
            take_back(j, false);
            no_longer_held(j);
        }
        return true;
    }

    // Whether the page's undo of finding j would change any value now.
    bool undo_would_change(int j) {
        const World now = take_world();
        undo_change(j);
        const bool changed = !changes_since(now).empty();
        put_world(now);
        return changed;
    }

    // The page's own undo of finding i: its values as loaded.
    bool undo_change(int i) {
        const PageChange change = page_change(g_findings.findings[size_t(i)].page);
        return change && change(pass_, key_of(i, false)).applied;
    }

    // The finding of the table that `key` names, -1 when it is gone.
    int table_index(const Finding& key) const {
        for (int j = 0; j < shown_findings(); ++j)
            if (!dropped(j) && same_finding(g_findings.findings[size_t(j)], key)) return j;
        return -1;
    }

    // The "Ready" finding of the scan whose T was made last; -1 when none is.
    int latest_tweak() const {
        int latest = -1, order = -1;
        for (int j = 0; j < shown_findings(); ++j) {
            const Finding& h = g_findings.findings[size_t(j)];
            if (!ready(j) || h.taken_in_by >= 0) continue;
            const int o = h.tweak_record ? h.tweak_record->order : 0;
            if (o >= order) latest = j, order = o;
        }
        return latest;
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
    TweakSettling(PagePass& pass, int index) : pass_(pass), index_(index), start_(pass) {}

    bool run() {
        const Settled taking_in = settle(true);
        if (!change_.applied) return refuse(change_.refusal);
        if (taking_in == Settled::NotHeld) return refuse(why(kNotHeld));
        if (taking_in == Settled::Held && !start_.raised_by(after_.size())) return held();
        Settled last = taking_in;
        if (took_in_) {
            reset();
            last = settle(false);
            if (last == Settled::Held && !start_.raised_by(after_.size())) return held();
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
    // As the T found it; a T may move faults on, but no T makes the next scan
    // find more than this one.
    StartingPoint start_;
    int total_ = g_findings.finding_total, count_ = g_findings.finding_count;
    TweakResult change_;
    bool took_in_ = false;
    // Findings whose status or proposal the settling changed, as they were.
    struct Touched {
        int index;
        FindingStatus status;
        FindingTweakState state;
    };
    std::vector<Touched> touched_;
    // The values the settling has changed so far, and which of them it wrote
    // for which finding.
    std::vector<ValueChange> changed_;
    std::map<int, std::vector<int>> written_;
    // The findings on the export before this T of the T's page only (until
    // those of every page are known), and after it once it held.
    std::vector<Finding> before_page_, after_;
    bool before_page_known_ = false;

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
        note_written(index_);
        const Finding own = t.findings[size_t(index_)];
        // Whether a tweak made before this one still fired in the later rounds.
        bool others_fire = false;
        for (int round = 0; round < kSettleRounds; ++round) {
            const std::vector<Finding> fired = findings_on_export(pass_);
            if (round == 0 && among(fired, own)) return Settled::NotHeld;
            const FoundIndex fired_index(fired);
            bool all_hold = true;
            // The "Ready" findings whose checks fire again (this one too, once
            // the others moved) take their tweak anew, as the checks propose
            // it now.
            for (int i = 0; i < shown_findings(); ++i) {
                Finding& g = t.findings[size_t(i)];
                if (g.status != FindingTweaked) continue;
                const Finding* now = fired_index.find(g);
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
        touched_.push_back({i, g.status, tweak_state_of(g)});
    }
    bool tweak(int i) {
        const PageChange change = page_change(g_findings.findings[size_t(i)].page);
        if (!change || !change(pass_, key_of(i, true)).applied) return false;
        g_findings.findings[size_t(i)].status = FindingTweaked;
        note_written(i);
        return true;
    }
    // The values the change just made on finding i wrote are its own.
    void note_written(int i) {
        const std::vector<int> ids = update_changes(start_.world, changed_);
        add_values(g_findings.findings[size_t(i)].values_written, ids);
        add_values(written_[i], ids);
    }
    // The T holds: what it did is kept with its finding for its U.
    bool held() {
        FindingsState& t = g_findings;
        auto record = std::make_shared<TweakRecord>();
        for (int i = 0; i < shown_findings(); ++i)
            if (const auto& r = t.findings[size_t(i)].tweak_record) record->order = std::max(record->order, r->order + 1);
        record->changes = std::move(changed_);
        auto add = [&](int i, const FindingTweakState& before) {
            const Finding& g = t.findings[size_t(i)];
            Finding key;
            key.page = g.page;
            key.item = g.item;
            key.second_index = g.second_index;
            key.check = g.check;
            record->touched.push_back({key, before, tweak_state_of(g), written_[i]});
        };
        std::vector<bool> seen(size_t(total_), false);
        for (const Touched& c : touched_) {
            if (c.index >= total_ || seen[size_t(c.index)]) continue;
            seen[size_t(c.index)] = true;
            add(c.index, c.state);
        }
        for (int i = total_; i < t.finding_total; ++i) add(i, {});
        t.findings[size_t(index_)].tweak_record = std::move(record);
        return true;
    }
    static bool in_table(const Finding& g) {
        for (int i = 0; i < shown_findings(); ++i)
            if (same_finding(g_findings.findings[size_t(i)], g)) return true;
        return false;
    }
    // Whether the export raised `g` (of this T's page) before this T.
    bool fired_before(const Finding& g) {
        if (start_.exported_known()) return among(start_.exported(), g) != nullptr;
        if (!before_page_known_) {
            before_page_ = start_.exported(g.page);
            before_page_known_ = true;
        }
        return among(before_page_, g) != nullptr;
    }
    // Everything as before the T.
    void reset() {
        FindingsState& t = g_findings;
        put_world(start_.world);
        for (auto it = touched_.rbegin(); it != touched_.rend(); ++it) {
            Finding& g = t.findings[size_t(it->index)];
            g.status = it->status;
            set_tweak_state(g, it->state);
        }
        touched_.clear();
        changed_.clear();
        written_.clear();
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
    if (settle_change(pass, k.index, k.tweaking) && k.tweaking) pass.tweak_made = true;
    set_map_finding(pass.map);
    // The page draws the figures of the data as the change left it.
    derive_pass_figures(working_check_data(), pass);
    return true;
}
