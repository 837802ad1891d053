// Settings page 5, "Maps Scaling": the RPM and load axes every map shares, the
// load in four gauge units, and a chart of the band each cell covers. The page
// only draws; it has no checks and no tweaks.
#pragma once
#include "pages/page_table.h"
#include <array>

// The highest value an axis can map: half a step past its last break point,
// floored.
float highest_mappable(const std::array<float, 20>& axis);
// The scale of an axis chart: its largest value (from 0), 1000 when that is 0.
float scaling_graph_max(const std::array<float, 20>& axis);

// A load (absolute kg/m2) as gauge pressure in the page's four units.
struct GaugeUnits {
    double kgcm2, psi, kpa, mmhg;
};
GaugeUnits gauge_units(double pim);

// A load above the fuel-cut pressure while the unit limits boost itself.
bool over_boost(float pim, float fuel_cut_pressure, bool external_limiter);

// The page routine: the table and both charts.
void show_map_scaling_page(PagePass& pass);
