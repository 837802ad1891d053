// Settings page 4, "Base Fuel Map": the base fuel map's checks on the effective
// pulse (base x correction) of every cell, for pulses too short to be delivered
// linearly, sharp drops from one RPM cell to the next and lean cells in the
// load direction; and its views: base pulse, effective pulse, injector duty,
// real pulse width and wheel power as a table, 2D or 3D graph, with the fuel
// system's minimum requirements in the 3D view.
#pragma once
#include <array>
#include <string>

#include "pages/base_fuel_stats.h"
#include "pages/page_table.h"
#include "views/views_state.h"

// Tweak kinds of a page-4 finding; each is also the check that raises it.
enum FuelTweakKind {
    FuelMatchLowerRpm = 1,
    FuelInterpolateLoad = 2,
    FuelMinStablePulse = 3,
};

// The page routine: tweak or undo of the finding under the cursor, the view,
// then (while a scan is due for findings) the checks.
void show_base_fuel_page(PagePass& pass);

// T and U on a finding of the page: the cell set to the tweak's pulse (the
// least richer one that clears the finding on the export where the computed
// one does not), or back as loaded.
TweakResult base_fuel_change(PagePass& pass, const FindingKey& k);
// The four checks on the working maps; one finding per failing cell.
void base_fuel_checks(const CheckData& in, PagePass& pass);
// Whether the checks on `in` record `f` again (same_finding), without the
// rest of their findings.
bool base_fuel_fires(const CheckData& in, const Finding& f);
// The map in the view and quantity chosen by map_view_mode and fuel_table_mode.
void draw_base_fuel_page(const PagePass& pass);
// The per-draw figures: the statistics (returned) and the ranges into g_views.
BaseFuelStats update_base_fuel_figures(const MapPass& pass);

// The effective pulses of RPM cell N at which the primaries reach the
// transition duty and the transition duty + 8 %: t0 and t8 for the duty
// quantity, t0_real and t8_real for the real pulse quantity and the graphs.
// Infinite where the formula would divide by zero (an injection factor or an
// RPM of 0), so the cell counts as primaries only.
struct StagingPulses {
    double t0 = 0, t8 = 0, t0_real = 0, t8_real = 0;
};
StagingPulses staging_pulses(int n);

// What the views need of one cell (N, P) of the working maps.
struct FuelCell {
    double e = 0;             // effective pulse, ms
    double duty = 0;          // shared duty of all injectors, %
    double shared_pulse = 0;  // the pulse each injector gets once the secondaries inject
    StagingPulses staging;
};
FuelCell fuel_cell(int n, int p);
// The duty the table shows for the injector group.
double duty_shown(const FuelCell& c, int n, DutyInjectors duty_injector_view);
// The real pulse: the effective pulse while the primaries inject alone, else the shared pulse.
double real_pulse(const FuelCell& c);
// Secondaries injecting a pulse too short to be stable (at most the given pulse, ms).
bool secondary_unstable(const FuelCell& c, float secondary_unstable_pw_ms);
// A cell of rows 0..4 below the shortest linear primary pulse.
bool low_pulse_unstable(const FuelCell& c, int p);

// The staging verdict on transition_stability (ms) and whether it is shown red.
struct TransitionVerdict {
    const char* text;
    bool red;
};
TransitionVerdict transition_verdict(float transition_stability);

// The requirements panel of the 3D view, in rows of the 12-pixel font.
struct PanelRow {
    int row = 0;
    std::string label, value;
    bool header = false;  // white on the blue strip
    bool alarm = false;   // the value on colour_fault_red
};
struct RequirementsPanel {
    std::array<PanelRow, 11> rows{};
    int count = 0;
};
RequirementsPanel requirements_panel(const BaseFuelStats& stats, float fuel_cut_pressure,
                                     bool external_boost_controller);

// "Logged AFR" of the autotune result panel at cell (N, P): "--.--" for a cell
// the autotune did not tune or whose loaded effective pulse is 0.
std::string logged_afr_text(int n, int p);
