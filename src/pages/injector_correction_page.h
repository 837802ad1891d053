// Settings page 3, "Inj Corr Map": the injector correction map shown as a
// correction factor, lambda or air-fuel ratio, with the state of the unit's O2
// feedback control and of the recalc (the merge of the correction map into the
// base fuel map on export). Its checks weigh the O2 feedback against the map;
// its findings name no cell (item and second index -1).
#pragma once
#include "pages/page_table.h"
#include "views/views_state.h"

// Tweak kinds of a page-3 finding.
enum InjectorCorrectionTweakKind {
    RecalcAndO2Off = 0,
    RecalcOnly = 1,
};

// The page routine: tweak or undo of the finding under the cursor, the view,
// then (while a scan is due for findings) the checks.
void show_injector_correction_page(PagePass& pass);

// T and U on a finding of the page: the recalc asked for (and O2 feedback
// off) or no longer.
TweakResult injector_correction_change(PagePass& pass, const FindingKey& k);
// The four O2 feedback checks.
void injector_correction_checks(const CheckData& in, PagePass& pass);
// The map in the view chosen by map_view_mode.
void draw_injector_correction_page(const MapPass& pass);

// The unit's O2 feedback control is on (special function 3).
bool o2_feedback_on();
// A correction factor inside the O2 feedback window: 1 up to the limit + 0.002.
bool in_o2_feedback_window(float factor);
// A window cell that the findings view marks as a fault: O2 feedback acting in
// the boost rows (P above 9), or in any row while a recalc is asked for and the
// boost rows are clear.
bool o2_fault_cell(float factor, int p, bool tweak_allowed);
