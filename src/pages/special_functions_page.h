// Settings page 7, "Special Functions": the unit's five special-function
// switches with their names, the two-step launch, the boost control table,
// the twin-turbo transition, the injector duty and knock warning lamps and the
// O2 feedback range.
#pragma once
#include "pages/page_table.h"
#include <string>

// Name i (0..4) of record D6: sixteen bytes, each one glyph (a 00 byte too).
std::string special_function_name(int i);
// The boost at which the injectors of the stage in use would exceed 90 % duty
// somewhere in the map (kg/cm2), 0 when they never do.
float max_boost_for_injectors();
float max_boost_for_injectors(const CheckData& in);
// The stage check 13 looks at: the selected one (clamped to 0..3) for a single
// turbo, else the twin stage of the selected pair (1 or 3).
int injector_check_stage();
int injector_check_stage(const CheckData& in);
// The initial actuator duty proposed for a stage's boost target.
float proposed_actuator_duty(int stage);
float proposed_actuator_duty(const DataFileState& d, int stage);
// The stock twin transition: every twin-mode speed of rows 1 and 2 above 2500.
bool twin_transition_normal();
bool twin_transition_normal(const DataFileState& d);

// T and U on a finding of the page: the value or switch changed, or back as loaded.
TweakResult special_functions_change(PagePass& pass, const FindingKey& k);
// The checks of the page, panel by panel (while a scan is due for findings).
void special_functions_checks(const CheckData& in, PagePass& pass);
// The page routine: a T or U, the panels, then the checks.
void show_special_functions_page(PagePass& pass);
