// Settings page 14, "Fuel Injectors": the injector setup of record 8D (rotor
// injection factors, lag adjustments, flows, staging, minimum secondary pulse),
// the lag tables against battery voltage and the overlap table; their checks
// and tweaks, the warnings about stock lag tables and injectors at their limit,
// and the lag graphs.
#pragma once
#include "pages/page_table.h"

// The item of a page-14 finding: the word of injector_data it writes, or
// 10 + the overlap row.
enum InjectorItem {
    InjectorScaling = 0,       // words 0 and 1 scaled for the primaries
    InjectorBias = 1,          // words 0 and 1 split by the bias target
    InjectorLagFirst = 2,      // words 2..5: lag adjustments
    InjectorLagLast = 5,
    InjectorSecondaryFlow = 7,
    InjectorStaging = 8,
    InjectorMinSecondaryPulse = 9,
    InjectorOverlapFirst = 10,  // overlap rows 0..2
    InjectorOverlapLast = 12,
};

// The checks of page 14 (a finding's check). A check's "too low" and "too
// high", and the lag words' three rules, are one check each.
enum InjectorCheck {
    InjectorCheckScaling = 1,
    InjectorCheckBias = 2,
    InjectorCheckLag = 3,
    InjectorCheckSecondaryFlow = 4,
    InjectorCheckStaging = 5,
    InjectorCheckMinSecondaryPulse = 6,
    InjectorCheckOverlap = 7,
};

// The page routine: tweak or undo, the flags, drawing, then the checks.
void show_fuel_injectors_page(PagePass& pass);

// T and U on a finding of the page: the words set or back as loaded. Item 0's
// tweak asks the writer to rescale the base fuel map for the new factors, its
// undo withdraws that.
TweakResult fuel_injectors_change(PagePass& pass, const FindingKey& k);

// The flags every draw recomputes: stock lag tables for stock injectors,
// primaries over the limit, lag tables left stock for other injectors, and
// injectors at their limit against the base map's power at the fuel cut (WHP).
void update_injector_flags(float power_at_fuel_cut);
// The same flags of the data and setup of `in`.
struct InjectorFlags {
    bool primary_lag_stock = false, secondary_lag_stock = false;
    bool primary_over_limit = false;
    bool primary_lag_table_warning = false, secondary_lag_table_warning = false;
    bool injectors_at_limit = false;
};
InjectorFlags injector_flags(const CheckData& in, float power_at_fuel_cut);
// The rear-to-front bias the setup of `in` wants (%): 1 for heat shields,
// rear rotor protection or a big flow without the lower intake manifold; else 0.
float rotor_bias_target(const CheckData& in);

// While a scan is due for findings: the flags and the derived values from the
// data, then the checks in the page's order; they report a lag table or
// primaries that want the user's own work (pass.hardware_issue_found), which
// the report notes.
void fuel_injectors_checks(const CheckData& in, PagePass& pass);

// Rear-to-front rotor bias in % of words 0 and 1; 0 when their sum is not
// above 0.
double rotor_bias_pct(double front_word, double rear_word);
// The lag adjustment word a flow in cc/min asks for (32768 = none).
double lag_target_word(double flow);
// The smallest pulse the secondaries should start with (ms), from the
// secondaries' unstable zone.
double min_secondary_pulse_target(double secondary_unstable_pw_ms);
