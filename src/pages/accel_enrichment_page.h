// Settings page 9, "AE Tuning": the acceleration enrichment tables (the AE
// ramp generator by RPM, the TPS-dot ramp factors and the power enrichment by
// throttle position), their checks and tweaks, a flowchart of how the unit
// adds them to the base injection, and one graph per table.
#pragma once
#include "pages/page_table.h"

// A page-9 finding keeps its item in the second index:
//   0-2 tps_dot_ae_factor_pct, 3-5 tps_dot_threshold, 6-10 ae_rpm,
//   11-15 ae_max_pw_ms, 16-20 ae_decay_ms, 21-26 pe_tps_fraction,
//   27-32 pe_factor_pct (element = item - first item of its range).
inline constexpr int kAeFactorItem = 0, kAeThresholdItem = 3, kAeRpmItem = 6, kAePulseItem = 11,
                     kAeDecayItem = 16, kPeTpsItem = 21, kPeFactorItem = 27, kAeLastItem = 32;

// The page routine: a T or U, the tables, the flowchart and the graphs, then
// the checks.
void show_accel_enrichment_page(PagePass& pass);

// T and U on a finding of the page: the element set to its proposal or back
// as loaded.
TweakResult accel_enrichment_change(PagePass& pass, const FindingKey& k);
// The three tables' checks in the page's order.
void accel_enrichment_checks(const CheckData& in, PagePass& pass);

// The checks; each records its findings only while a scan is due for them
// (pass.checks_due).
// The generator checks also keep the pulse widths they propose in
// ae_recommended_pw_ms, which the decay check of this and later scans uses.
void check_ae_generator(const CheckData& in, PagePass& pass);
void check_tps_dot_table(const CheckData& in, const PagePass& pass);
void check_tps_dot_table(const PagePass& pass);  // on the working data
void check_power_enrichment(const CheckData& in, const PagePass& pass);

// Working values of one generator row.
struct AeRow {
    double cycles = 0;       // crankshaft cycles over which the pulse decays
    double duration_ms = 0;  // that decay in ms at the row's RPM
    double total_pw_ms = 0;  // the sum of the decaying pulses (0 without decay)
};
AeRow ae_row(int i);
// The power-enrichment factor in % that row x should have for the car's air flow.
double power_enrichment_target(int x);
double power_enrichment_target(const CheckData& in, int x);  // for the setup and tables of `in`
