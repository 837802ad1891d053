// Settings page 11, "Peripherals": the oil metering pump's adjustment against
// coolant temperature and the radiator fans' switching temperatures, checked
// against the oil metering method, the thermostat, the radiator and the air
// flow modifications of the car configuration, each with its chart.
#pragma once
#include "pages/page_table.h"

// Items of the page's findings: oil points 1..3 (upper, mid, lower; second
// index 1 the temperature, 2 the rate) and fans 4..6 (fan_temp 1..3).
inline constexpr int kOilItemFirst = 1, kOilItemLast = 3, kFanItemFirst = 4, kFanItemLast = 6;
inline constexpr int kOilTemperature = 1, kOilRate = 2;

// The page routine: oil tweak and undo, the oil table, checks and chart, fan
// tweak and undo, the fan table and chart with its legend, the fan checks.
void show_peripherals_page(PagePass& pass);

// Targets of the oil point `index` (0 upper .. 2 lower) and of fan k (1..3)
// for the present car configuration.
float oil_temperature_target(int index);
float oil_rate_target(int index);
float fan_temperature_target(int k);
// The same for the setup `g`.
float oil_temperature_target(const ConfigState& g, int index);
float oil_rate_target(const ConfigState& g, int index);
float fan_temperature_target(const ConfigState& g, int k);

// T and U on an oil finding (items 1..3) or a fan finding (items 4..6).
TweakResult peripherals_change(PagePass& pass, const FindingKey& k);
// The oil metering checks, then the fans'.
void peripherals_checks(const CheckData& in, PagePass& pass);
void check_oil_metering(const CheckData& in, const PagePass& pass);
void check_fans(const CheckData& in, const PagePass& pass);

void draw_peripherals_page(const PagePass& pass);
