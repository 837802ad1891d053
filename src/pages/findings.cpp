/*
 * Holds the one global finding table and the small operations on it: bounds-checked slot access,
 * the status steps, dropping entries, starting and closing a scan, moving the cursor, the ratings
 * and the resolved count. shown_findings clamps finding_total, and every walk of the table stops
 * there, so slots past it are ignored. restart_findings clears the counters. close_findings then
 * copies finding_count into finding_total, which makes the scan's records visible.
 */
#include "pages/findings.h"

#include <algorithm>
#include <bit>

FindingsState g_findings;

// The clamp covers a negative total and one beyond the array, so callers can index
// findings[0..shown) directly.
int shown_findings() { return std::clamp(g_findings.finding_total, 0, kFindingSlots); }

namespace {

// Every accessor and status step goes through this check. An index outside 0..2000 gives nullptr
// or does nothing. It checks against the array, not against the shown total.
Finding* slot(int i) { return i >= 0 && i < kFindingSlots ? &g_findings.findings[size_t(i)] : nullptr; }

}  // namespace

float safety_weight(const Finding& f) { return f.weight_kind == Weight::Safety ? f.weight : 0; }

float performance_weight(const Finding& f) { return f.weight_kind == Weight::Performance ? f.weight : 0; }

const Finding* finding_at(int i) { return slot(i); }

const Finding* finding_under_cursor() { return slot(g_findings.finding_cursor); }

void mark_finding_tweaked(int i) {
    if (Finding* f = slot(i)) f->status = FindingTweaked;
}

void mark_finding_open(int i) {
    if (Finding* f = slot(i)) f->status = FindingOpen;
}

void toggle_finding_mask(int i) {
    Finding* f = slot(i);
    // M does nothing to a tweaked finding; an open and a masked one swap.
    if (!f || f->status == FindingTweaked) return;
    f->status = f->status == FindingMasked ? FindingOpen : FindingMasked;
}

void drop_findings(const std::vector<int>& indices) {
    FindingsState& t = g_findings;
    const int shown = shown_findings();
    std::vector<int> moved_to(size_t(shown), -1);  // each entry's new index, -1 when dropped
    std::vector<bool> dropped(size_t(shown), false);
    // Indices outside the shown range are ignored, and a duplicate only sets the same flag again.
    for (int i : indices)
        if (i >= 0 && i < shown) dropped[size_t(i)] = true;
    int kept = 0;
    // Compacts in place and keeps the order. Example: shown 5 and indices {1,3} give moved_to
    // [0,-1,1,-1,2] and kept 3.
    for (int i = 0; i < shown; ++i) {
        if (dropped[size_t(i)]) continue;
        moved_to[size_t(i)] = kept;
        if (kept != i) t.findings[size_t(kept)] = std::move(t.findings[size_t(i)]);
        ++kept;
    }
    // The vacated tail slots are reset, so no stale finding sits past the new total.
    for (int i = kept; i < shown; ++i) t.findings[size_t(i)] = Finding{};
    for (int i = 0; i < kept; ++i) {
        int& by = t.findings[size_t(i)].taken_in_by;
        // A link to a dropped finding becomes -1 through moved_to. A link outside the shown range
        // is left as it is.
        if (by >= 0 && by < shown) by = moved_to[size_t(by)];
    }
    // The cursor stays on its finding, or goes to the nearest kept one before it.
    int cursor = std::min(t.finding_cursor, shown - 1);
    while (cursor > 0 && dropped[size_t(cursor)]) --cursor;
    // In the example, a cursor on 3 steps back to 2, which becomes 1. With shown 0 the cursor
    // starts at -1 and ends at 0.
    t.finding_cursor = cursor >= 0 && !dropped[size_t(cursor)] ? moved_to[size_t(cursor)] : 0;
    t.finding_total = t.finding_count = kept;
}

void restart_findings() {
    g_findings.finding_count = 0;
    g_findings.finding_total = 0;
    g_findings.finding_cursor = 0;
}

// A scan that recorded more than the 2001 slots shows only 2001.
void close_findings() { g_findings.finding_total = std::min(g_findings.finding_count, kFindingSlots); }

void discard_findings() {
    // Clears all 2001 slots, not only the shown ones. Texts, item, check and links stay, and
    // finding_count and the cursor are untouched.
    for (Finding& f : g_findings.findings) {
        f.status = FindingOpen;
        f.page = 0;
        f.weight = 0;
        f.values_written.clear();
        f.tweak_record.reset();
    }
    g_findings.finding_total = 0;
}

void step_finding_cursor(int step) {
    // With nothing shown the upper bound is 0, so the cursor stays at 0.
    g_findings.finding_cursor = std::clamp(g_findings.finding_cursor + step, 0,
                                           std::max(0, g_findings.finding_total - 1));
}

FindingRatings rate_findings() {
    double safety = 0, performance = 0;
    for (int j = 0; j < shown_findings(); ++j) {
        const Finding& f = g_findings.findings[size_t(j)];
        // Tweaked and masked findings do not lower the ratings. Example: open safety weights 5 and
        // 1 give 100 - 6/3 = 98.
        if (f.status != FindingOpen) continue;
        safety += double(safety_weight(f)) / 3;
        performance += double(performance_weight(f)) / 2;
    }
    return {float(std::max(0.0, 100 - safety)), float(std::max(0.0, 100 - performance))};
}

int resolved_findings() {
    int count = 0;
    for (int j = 0; j < shown_findings(); ++j) {
        const Finding& f = g_findings.findings[size_t(j)];
        // Page 0 marks an empty slot, so only recorded findings that are tweaked or masked count.
        if (f.page >= 1 && f.page <= 15 && f.status != FindingOpen) ++count;
    }
    return count;
}

// The two are one rule: same_finding compares the numbers as numbers (a
// number that is no number is never the same, 0 is -0), which finding_name's
// bits keep, -0 made 0 by the sum and no name for a number that is none.
bool same_finding(const Finding& a, const Finding& b) {
    return a.page == b.page && a.item == b.item && a.second_index == b.second_index && a.check == b.check;
}

bool finding_name(const Finding& f, FindingName& out) {
    if (f.item != f.item || f.second_index != f.second_index) return false;
    out = {f.page, f.check, std::bit_cast<uint32_t>(f.item + 0.0f), std::bit_cast<uint32_t>(f.second_index + 0.0f)};
    return true;
}
