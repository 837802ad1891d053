// The settings pages and what every page routine shares: the table of the
// seventeen routines by page number, the page names, and the few helpers of
// the page protocol (the tweak and undo rules, and the one way to record a
// finding).
//
// A page routine runs once per pass that wakes (never while the loop waits),
// after the scan step and the key dispatch, with what it needs of the pass in
// a PagePass. It
//   1. derives what its checks need,
//   2. hands a T or U on one of its findings to the settle loop (pages/settle.h),
//      which applies or undoes it through the page's change function and
//      holds every "Ready" finding to its promise,
//   3. draws the page,
//   4. while pass.checks_due, runs its checks: a function of the data that
//      writes one finding per failed check into pass.sink.
// Each page is one file in src/pages/ that touches only its own data.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "pages/findings.h"
#include "platform/keys.h"
#include "views/views_state.h"

// Where checks put what they find: a list of their own (a probe of the settle
// loop), or with no list the finding table, and then only while a scan is due
// for findings.
struct FindingSink {
    std::vector<Finding>* list = nullptr;
    bool open = false;  // the table takes findings (a scan runs)
};

struct DataFileState;
struct PagesState;
struct ConfigState;
class ExportMemo;

// What a page's checks read, and all they read: the data file's decoded state,
// the pages' own state the user set (reference tables, requests, entered
// readings), and the car setup with the session's switches and options. The
// scan gives the working state; the settle loop gives the data as the export
// will write them. Whatever the checks derive they derive from these.
struct CheckData {
    const DataFileState& data;
    const PagesState& pages;
    const ConfigState& config;
};
// The working state, as the scan checks it.
CheckData working_check_data();

// What a page routine gets of the main loop's pass, and what it reports back.
struct PagePass {
    plat::Key key;                 // the pass's key; a routine that uses it up leaves none
    int current_page = 0;
    bool tweak_allowed = false;    // T and U act on the finding under the cursor
    bool checks_due = false;       // a scan runs and has not finished: record failed checks
    FindingSink sink;              // where the checks record them
    bool unsaved_changes = false;  // tweaks or hand edits not exported yet
    MapPass map;                   // what the map views need
    // Derived from the injector data (the fuel pages read them); a check run
    // derives them again from the data it checks.
    float secondary_unstable_pw_ms = 0;  // the secondaries' shortest stable pulse, ms
    float transition_stability = 0;      // staging margin, ms
    // Reported back (the car configuration page): the findings were given up,
    // so no scan counts as finished; the file was decoded again, so nothing
    // unsaved is left.
    bool findings_discarded = false;
    bool file_decoded = false;
    // Reported back by the settle loop: a T made its tweak, so tweaks are
    // unsaved (one that changed nothing reports nothing).
    bool tweak_made = false;
    // Reported back by the fuel injectors page's checks: a problem no tweak
    // mends (lag tables or primaries), for the report's hardware note.
    bool hardware_issue_found = false;
    // Reported back (the boost sensor page, while scanning): the sensor in use
    // cannot read boost right, which the report notes.
    bool boost_calibration_note = false;
    // Reported back by the AE page's checks: the pulse width last proposed
    // for each generator row (0: none), which the page keeps for later scans.
    std::array<float, 11> ae_recommended_pw_ms{};
    // Reported back: a line for the message line (why a tweak was refused).
    std::string message;
    // While the settle loop settles a change: its memo of the export, which
    // the change functions' own looks at the export (settle.h) go through.
    ExportMemo* export_memo = nullptr;
};

using PageRoutine = void (*)(PagePass& pass);

// What the pages derive from the data before their checks: the fuel cut
// pressure (mmHg absolute), the secondaries' shortest stable pulse and the
// staging margin (ms).
struct DataDerived {
    float fuel_cut_pressure = 0, secondary_unstable_pw_ms = 0, transition_stability = 0;
};
DataDerived derive_from_data(const CheckData& in);
DataDerived derive_from_data();  // from the working state
// The pass's derived figures (its own and its map views' fuel cut pressure)
// worked out from `in`: a pass is given those of the data it draws or checks.
void derive_pass_figures(const CheckData& in, PagePass& pass);
// The boost target the fuel cut follows: index 1 or 3 for the stock twin
// turbos, else boost_selection rounded; always within the table (0..3).
int fuel_cut_target_index(const CheckData& in);
int fuel_cut_target_index();
// The boost cut: the highest boost the unit can cut at (kg/cm2, the lower of
// the highest mappable load and the ceiling of the boost sensor in use), and
// whether a boost target breaches it when the unit limits boost itself.
struct BoostCut {
    float kgcm2 = 0;
    bool missing = false;
};
BoostCut boost_cut_of(const CheckData& in);
// A boost selection as an index into the four targets: rounded, clamped to 0..3.
int boost_stage_index(float selection);
// 8 psi: the least boost target of a stage the sequential twins use (kg/cm2).
inline constexpr float kTwinLeastTarget = 0.55f;
// The least boost target the sequential twins need when the unit limits boost
// itself; 0 where no such floor applies.
float least_boost_target(const CheckData& in);
float least_boost_target();

inline constexpr int kPageCount = 17;  // pages 0..16

// The routine of a page; the default routine for a page number outside 0..16.
PageRoutine page_routine(int page);
// Installs a routine for a page (0..16); nullptr puts the default routine back.
void set_page_routine(int page, PageRoutine routine);
// Puts the program's own routines back into every slot.
void reset_page_routines();
// Runs the routine of the page (nothing for a page outside 0..16).
void run_page_routine(int page, PagePass& pass);

// A page that is not built yet: the loop's page header is all it shows; it
// applies nothing and records nothing, though a scan still visits it.
void show_unbuilt_page(PagePass& pass);
// Page 0: the car configuration page, and what it reports carried out.
void show_car_config_page(PagePass& pass);

// "Car Configuration" for page 0 to the notes page's name for 16; "" outside 0..16.
const std::string& page_name(int page);
// The names that head the report rows and the tweak log blocks, pages 1..15;
// "" outside.
const std::string& report_page_name(int page);

// "T" this pass, tweaking allowed, the finding under the cursor belongs to
// `page` and is not tweaked yet.
bool tweak_rule_holds(const PagePass& pass, int page);
// "U" this pass, tweaking allowed, the finding under the cursor belongs to
// `page` and is tweaked.
bool undo_rule_holds(const PagePass& pass, int page);

// The finding a T or U acts on this pass (steps 2 and 3 of a page routine).
struct FindingKey {
    const Finding* finding = nullptr;  // the finding under the cursor; nullptr: neither rule holds
    int index = 0;                     // its place in the table (the cursor)
    bool tweaking = false;             // the tweak rule holds (else the undo rule)
    int item = 0, second = 0;          // its item and second index, rounded to even
    explicit operator bool() const { return finding != nullptr; }
};
// The finding under the cursor when tweak_rule_holds(pass, page) or
// undo_rule_holds(pass, page); an empty FindingKey when neither holds. What
// the rule changes, and whether the key is used up, is the page's.
FindingKey finding_key(const PagePass& pass, int page);

// What a page's change made of a T or U on one of its findings: applied
// (for a T the finding is "Ready" once it holds, for a U it is open again),
// not for this finding (nothing changed), or refused because no value the
// data can hold would clear the finding: nothing changed, the finding stays
// open and `refusal` says why on the message line. An applied T may give the
// refusal its finding takes when it does not hold on the export.
struct TweakResult {
    bool applied = false;
    std::string refusal;
};
inline TweakResult tweak_refused(std::string why) { return {false, std::move(why)}; }
inline TweakResult tweak_applied(std::string why_not_held = {}) { return {true, std::move(why_not_held)}; }

// A page's T and U on finding `k`: the change to the data alone, as the page
// defines it (k.tweaking: T, else U). The settle loop calls it and checks what
// it did.
using PageChange = TweakResult (*)(PagePass& pass, const FindingKey& k);
// A page's checks on the data `in`: what they derive first, then one finding
// per failed check into pass.sink (nothing while pass.checks_due is off). They
// read only `in` and the pass, and write only the sink and the pass's reports.
using PageChecks = void (*)(const CheckData& in, PagePass& pass);
// Where a page has one: whether its checks on `in` record `f` again, without
// making their other findings (the settle loop asks it many times over).
using PageFires = bool (*)(const CheckData& in, const Finding& f);

// The map pages' findings name a cell: item N and second index P, 0..19 each.
// "P:" and "N:" with the cell numbers counted from 1, as the map pages name cells.
std::string map_cell_text(int p, int n);
// The finding under the cursor as the map views see it: its page, its cell
// and its status as they are now (none outside the table). The loop fills
// the pass with it; a T or U fills it again before the page is drawn, so the
// frame that says "Ready" or "Fault" colours the cell so too.
void set_map_finding(MapPass& map);

// Records one finding into the sink with all its fields at once: status open,
// a weight above 0 (or, for the one unweighted finding, `allow_unweighted`).
// The only way a finding is written. Returns false and records nothing when
// the sink takes no findings (the table while no scan is due), when the page
// is not 1..15, when the weight is not above 0, or when the table's 2001
// entries are full.
bool append_finding(const FindingSink& sink, Finding f, bool allow_unweighted = false);
