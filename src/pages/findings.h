// The finding table: one record per failed check of a scan, in the order the
// scan recorded them, with the counters and the cursor the tweak view walks.
// Records are written only by append_finding (pages/page_table.h); a finding's
// status changes only through the small steps below.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kFindingSlots = 2001;

struct TweakRecord;  // pages/settle_values.h  // findings 0..2000

// Status of a finding, shown "Fault", "Ready" and "Masked".
enum class FindingStatus : uint8_t { FindingOpen = 0, FindingTweaked = 1, FindingMasked = 2 };
using enum FindingStatus;

// The kind of a finding's one weight.
enum class Weight { Safety, Performance };

struct Finding {
    int page = 0;                      // settings page 1..15 (0: no finding)
    float item = 0, second_index = 0;  // what the page points at; the map pages: cell N, P
    // Which of the page's checks raised it: every check of a page has its own
    // number from 1. A check's "too low" and "too high" are one check.
    int check = 0;
    Weight weight_kind = Weight::Safety;
    float weight = 0;                  // above 0 for a recorded finding
    std::string fault_text{}, tweak_text{}, detail_text{};
    float proposed_value = 0;          // the value the tweak writes, where it writes one
    int tweak_kind = 0;                // the page's kind of tweak, where it has several (0: none)
    FindingStatus status = FindingOpen;
    // The table index of the finding whose T took this one in (a fault that T
    // moved to a neighbour); -1 for a finding of the scan.
    int taken_in_by = -1;
    // The numbers of the values (pages/settle_values.h) this finding's tweaks
    // wrote, in number order.
    std::vector<int> values_written{};
    // What the T on this finding did, for its U; none while no T of its own
    // holds.
    std::shared_ptr<const TweakRecord> tweak_record{};
};

// One finding raised again by a later run of the checks: the same page, item,
// second index and check, whatever its texts say now.
bool same_finding(const Finding& a, const Finding& b);
// The same as one value that sorts: two findings are the same one exactly
// when both have a name and the names are equal. An item or second index that
// is no number names nothing (it is the same as none); 0 and -0 are one.
struct FindingName {
    int page = 0, check = 0;
    uint32_t item = 0, second_index = 0;  // the numbers' bits
    auto operator<=>(const FindingName&) const = default;
};
bool finding_name(const Finding& f, FindingName& out);

// A finding's weight as a safety or as a performance weight (0 for the other kind).
float safety_weight(const Finding& f);
float performance_weight(const Finding& f);

struct FindingsState {
    std::array<Finding, kFindingSlots> findings{};
    int finding_count = 0;   // recorded by the running or last scan
    int finding_total = 0;   // of the finished scan (0 while none is shown)
    int finding_cursor = 0;  // the finding the tweak view shows
};

extern FindingsState g_findings;

// How many findings are shown: finding_total held to 0..kFindingSlots.
int shown_findings();
// The finding at index i, or nullptr outside the table.
const Finding* finding_at(int i);
// The finding under the cursor, or nullptr outside the table.
const Finding* finding_under_cursor();

// The steps of a finding's status: tweaked ("T"), open again ("U"), and "M",
// which masks an open finding, opens a masked one and leaves a tweaked one.
void mark_finding_tweaked(int i);
void mark_finding_open(int i);
void toggle_finding_mask(int i);

// Drops the shown findings at `indices` from the table; the others keep their
// order, and the cursor and the take-in links follow them.
void drop_findings(const std::vector<int>& indices);

// A new scan: nothing recorded, nothing shown, the cursor on the first finding.
void restart_findings();
// The end of a scan: what it recorded is shown (at most the 2001 entries).
void close_findings();
// The findings are given up (export, the car configuration page): every entry
// open again without page or weight, and none shown.
void discard_findings();
// Moves the cursor by `step` within the shown findings.
void step_finding_cursor(int step);

// The ratings of the open findings: 100 less a third of their safety weights
// and less half of their performance weights, never below 0.
struct FindingRatings {
    float safety = 100, performance = 100;
};
FindingRatings rate_findings();
// Shown findings of pages 1..15 that are no longer open.
int resolved_findings();
