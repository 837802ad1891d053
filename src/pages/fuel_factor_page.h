// Settings page 8, "Fuel Factors": the injection factors the unit applies by
// coolant temperature (warm-up, at two load break points), by fuel temperature
// and by intake air temperature, their checks and tweaks, and the unit's two
// protect tables, which are shown straight from the file and never changed.
#pragma once
#include "pages/page_table.h"

struct CarConfig;

// The table a page-8 finding names in its item field; the row is its second
// index.
enum FuelFactorItem {
    FactorWarmUpLow = 1,   // water_temp_factor_low_pim, rows 0..5
    FactorWarmUpHigh = 2,  // water_temp_factor_high_pim, rows 0..5
    FactorFuelTemp = 3,    // fuel_temp_factor, rows 0..2
    FactorAirTemp = 4,     // air_temp_factor, rows 0..5
};

// The checks of page 8 (a finding's check). The on-boost factor's range and
// its ratio to the idling factor are one check, and so are the two rules of
// the fuel and of the air temperature table (chosen by the car's setup or
// the table itself).
enum FuelFactorCheck {
    FactorCheckIdling = 1,     // the idling warm-up factor, rows 1..5
    FactorCheckOnBoost = 2,    // the on-boost warm-up factor, rows 1..5
    FactorCheckOperating = 3,  // both warm-up factors at operating temperature (row 0)
    FactorCheckFuelTemp = 4,
    FactorCheckAirTemp = 5,
};

// The page routine: a T or U, the tables and graphs, then the checks.
void show_fuel_factor_page(PagePass& pass);

// T and U on a finding of the page: the factor set to its proposal or back as
// loaded; row 0 of a warm-up column also sets or clears that column's merge
// request (the export folds it into the base map).
TweakResult fuel_factor_change(PagePass& pass, const FindingKey& k);
// The checks in the page's order: warm-up, fuel temperature, air temperature.
void fuel_factor_checks(const CheckData& in, PagePass& pass);

// The checks; each records its findings only while a scan is due for them
// (pass.checks_due).
// Warm-up rows 5 down to 1, then the operating-temperature row.
void check_warm_up_factors(const CheckData& in, const PagePass& pass);
void check_fuel_temp_factors(const CheckData& in, const PagePass& pass);
void check_air_temp_factors(const CheckData& in, const PagePass& pass);

// The air temperature reference column for the car: 1 stock air flow, 2
// modified, one more with the sensor before the intake elbow.
int air_temp_reference_column();
int air_temp_reference_column(const CarConfig& c);
