// Settings page 13, "Ignition Controls": the coil dwell of the leading (IGL)
// and trailing (IGT) coils at six engine speeds and the dwell time factor at
// six battery voltages, their dwell times and duty cycles in five charts, and
// checks against the reference dwell of the car's ignition type.
#pragma once
#include "pages/page_table.h"

struct CarConfig;
#include "platform/canvas.h"

// Items: 0..5 the IGL dwell angle of row item, 6..11 the IGT dwell angle of
// row item - 6, 12..17 the dwell voltage factor of row item - 12.
inline constexpr int kIglDwellItem = 0, kIgtDwellItem = 6, kDwellFactorItem = 12;

// The page routine: tweak and undo, the three tables with their checks, the
// five charts and the legend.
void show_electronic_ignition_page(PagePass& pass);

// The ignition type the tables are read for: ignition_type, or 0 when it lies
// outside 0..3.
int dwell_ignition_type();
int dwell_ignition_type(const CarConfig& c);
// References of row r (0..5) for the car: the stock FC3S ignition (FC3S model
// with ignition type 0) has 30 degrees and 100 % in every row; other cars the
// reference tables' column of their ignition type.
float igl_dwell_reference(int r);
float igt_dwell_reference(int r);
float dwell_factor_reference(int r);
// The same for the setup and reference tables of `in`.
float igl_dwell_reference(const CheckData& in, int r);
float igt_dwell_reference(const CheckData& in, int r);
float dwell_factor_reference(const CheckData& in, int r);

// Dwell time in ms of an angle at an engine speed, and the coil duty cycles of
// the leading coil (a period of half a turn) and of the trailing coils (a full
// turn), at most 100 %.
double dwell_time_ms(double angle, double rpm);
double igl_dwell_duty(double angle, double rpm);
double igt_dwell_duty(double angle, double rpm);

// Colour of the duty charts' over-rating ramp `offset` pixels from its start
// (red rises, blue falls); each channel is held to 0..255 on its own.
plat::Color dwell_ramp_colour(double offset);

// T and U on a page-13 finding.
TweakResult electronic_ignition_change(PagePass& pass, const FindingKey& k);
// The three dwell checks in the page's order.
void electronic_ignition_checks(const CheckData& in, PagePass& pass);
void check_dwell_factors(const CheckData& in, const PagePass& pass);
void check_igl_dwell(const CheckData& in, const PagePass& pass);
void check_igt_dwell(const CheckData& in, const PagePass& pass);
void draw_electronic_ignition_page(const PagePass& pass);
