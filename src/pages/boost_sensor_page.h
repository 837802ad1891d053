// Settings page 10, "Boost Sensor/ Adj": the five boost (MAP) sensor entries
// of the unit with the model and rating of the one in use, the guided offset
// calibration of the findings view, and the global injection adjustments by
// RPM and by sensor voltage as two tables and a colour chart.
#pragma once
#include <string>

#include "pages/page_table.h"
#include "platform/canvas.h"

// The page routine: calibration tweak and undo, the calibration dialogue with
// its keys, the drawing, then (while a scan is due for findings) the check and
// the report note, which the pass carries back.
void show_boost_sensor_page(PagePass& pass);

// Gauge pressure in kg/m2 at which sensor entry x (0..4) reads 5 V.
double boost_sensor_full_scale(int x);
// The model names whose scale ranges hold `scale` (kg/m2 per volt), in the
// order they are tested; "" when none does.
std::string boost_sensor_model(double scale);
// Rating in bar, in steps of half a bar, of a sensor reading up to
// `full_scale` (gauge kg/m2) with the factor for its scale.
double boost_sensor_rating_bar(double full_scale, double scale);
// The sensor name of entry x, 16 bytes of record CB taken as they are.
std::string boost_sensor_name(int x);

// T (only once a reading was entered) and U on a page-10 finding.
TweakResult boost_sensor_change(PagePass& pass, const FindingKey& k);
// The calibration dialogue is offered: findings view after a scan, while the
// calibration is not done.
bool boost_dialogue_shown(const PagePass& pass);
// Up, Down and S of the dialogue, only on a finding that is not tweaked.
void boost_dialogue_keys(PagePass& pass);
// The check, and the report note set in the pass.
void boost_sensor_checks(const CheckData& in, PagePass& pass);

// The chart's largest distance from 100 % x 100 % and its colour scale
// (0 when every product is 10000), kept in the page state.
void compute_global_adj_chart();
// Colour of a chart cell whose adjustments multiply to `product`.
plat::Color global_adj_colour(double product, double scale);

void draw_boost_sensor_page(const PagePass& pass);
