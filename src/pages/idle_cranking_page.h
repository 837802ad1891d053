// Settings page 6, "Idling & Cranking": the rev limiter, the boost cut, the
// soft-cut limiters the export can program, the idle speed targets, the
// fuel-cut recovery speeds against the idle control's dashpot band, and the
// cranking pulse widths against coolant temperature.
#pragma once
#include "pages/page_table.h"

// The highest RPM the map reaches: half a step past its last break point (not
// floored).
double highest_mappable_rpm();
double highest_mappable_rpm(const DataFileState& d);
// The hard-cut MAP limiter (kg/cm2 gauge) from the boost targets; the boost
// selection is clamped to the four targets for the lookup.
float map_limiter_kgcm2();
float map_limiter_kgcm2(const DataFileState& d);
// The cranking pulses and injectors are those of a stock car (a primary flow
// of 0 or less is not stock).
bool cranking_looks_stock();
bool cranking_looks_stock(const DataFileState& d);

// What the page derives from the data for its checks and its drawing: the
// boost cut, the hard-cut MAP limiter (kg/cm2 gauge), and the soft-cut
// limiters' timing limits, zone and whether the maps lack them.
struct IdleValues {
    BoostCut cut;
    float map_limiter_kgcm2 = 0;
    float soft_cut_rev_timing_limit = 0;
    bool soft_cut_rev_missing = false;
    int soft_cut_zone_row = 19, soft_cut_map_first_row = 19;
    bool soft_cut_map_missing = false;
    float soft_cut_map_timing_limit = 0;
};
IdleValues idle_values(const CheckData& in);

// Step 1 of every run: the boost sensor's ceiling (into the data file's
// state) and the boost cut.
void update_boost_cut();
// Step 4 before drawing: the limiter, the boost cut flag, the soft-cut zone and
// flags, and the graph scales.
void derive_idle_cranking_values();
// T and U on a finding of the page: the value, the request or the targets
// changed, or back as loaded.
TweakResult idle_cranking_change(PagePass& pass, const FindingKey& k);
// While a scan is due for findings: the checks in the page's order, on what
// they derive from `in` themselves.
void idle_cranking_checks(const CheckData& in, PagePass& pass);
void draw_idle_cranking_page(const PagePass& pass);

// The page routine: boost cut, tweak or undo, derived values, drawing, checks.
void show_idle_cranking_page(PagePass& pass);
