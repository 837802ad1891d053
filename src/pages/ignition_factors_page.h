// Settings page 12, "Timing Factors": the unit's five ignition timing
// correction tables (hot and cold coolant, intake air temperature, throttle,
// boost against ignition), the cold-start retard checked against the exhaust's
// catalytic converter, the intake air retard against the sensor place and the
// intercooler, and the boost-against-ignition record a file may lack.
#pragma once
#include "pages/page_table.h"

struct CarConfig;

// Items: 1, 2 the cold table's upper and lower point (second index 0 the
// temperature, 1 the retard); 3..5 the intake air table's elements 0..2 (same
// second indexes); 12 the boost-against-ignition record.
inline constexpr int kBoostIgnitionItem = 12;
// What T puts in place of a missing boost-against-ignition record.
inline constexpr const char* kDefaultBoostIgnitionRecord = "972A1F";

// The page routine: tweak and undo, the five tables with their connectors,
// then (while a scan is due for findings) the checks.
void show_ignition_factors_page(PagePass& pass);

// Targets of intake air table element i (0..2) for the sensor place and the
// intercooler of the car configuration.
float air_temp_timing_point_target(int i);
float air_temp_timing_value_target(int i);
float air_temp_timing_point_target(const CarConfig& c, int i);
float air_temp_timing_value_target(const CarConfig& c, int i);

// T and U on a page-12 finding.
TweakResult ignition_factors_change(PagePass& pass, const FindingKey& k);
void ignition_factors_checks(const CheckData& in, PagePass& pass);
void draw_ignition_factors_page(const PagePass& pass);
