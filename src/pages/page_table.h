// The settings pages and what every page routine shares: the table of the
// seventeen routines by page number, the page names, and the few helpers of
// the page protocol (the tweak and undo rules, and the one way to record a
// finding).
//
// A page routine runs once per pass that wakes (never while the loop waits),
// after the scan step and the key dispatch, with what it needs of the pass in
// a PagePass. It
//   1. derives what its checks need,
//   2. applies the finding under the cursor when tweak_rule_holds(pass, page),
//      then sets its status to FindingTweaked,
//   3. undoes it when undo_rule_holds(pass, page), then sets its status to FindingOpen,
//   4. may use up the pass's key after a tweak or undo,
//   5. draws the page,
//   6. while pass.checks_due, calls append_finding once per failed check.
// Each page is one file in src/pages/ that touches only its own data and the
// finding table.
#pragma once
#include <array>
#include <string>
#include <utility>

#include "pages/findings.h"
#include "platform/keys.h"
#include "views/views_state.h"

// What a page routine gets of the main loop's pass, and what it reports back.
struct PagePass {
    plat::Key key;                 // the pass's key; a routine that uses it up leaves none
    int current_page = 0;
    bool tweak_allowed = false;    // T and U act on the finding under the cursor
    bool checks_due = false;       // a scan runs and has not finished: record failed checks
    bool unsaved_changes = false;  // tweaks or hand edits not exported yet
    MapPass map;                   // what the map views need
    // Derived from the injector data each pass (the fuel pages read them).
    float secondary_unstable_pw_ms = 0;  // the secondaries' shortest stable pulse, ms
    float transition_stability = 0;      // staging margin, ms
    // Reported back (the car configuration page): the findings were given up,
    // so no scan counts as finished; the file was decoded again, so nothing
    // unsaved is left.
    bool findings_discarded = false;
    bool file_decoded = false;
    // Reported back by the fuel injectors page's checks: a problem no tweak
    // mends (lag tables or primaries), for the report's hardware note.
    bool hardware_issue_found = false;
    // Reported back (the boost sensor page, while scanning): the sensor in use
    // cannot read boost right, which the report notes.
    bool boost_calibration_note = false;
    // Reported back: a line for the message line (why a tweak was refused).
    std::string message;
};

using PageRoutine = void (*)(PagePass& pass);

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

// What a T made of a finding: applied (the finding is "Ready" now), not for
// this finding (nothing changed), or refused because no value the data can
// hold would clear the finding: nothing changed, the finding stays open and
// `refusal` says why on the message line.
struct TweakResult {
    bool applied = false;
    std::string refusal;
};
inline TweakResult tweak_refused(std::string why) { return {false, std::move(why)}; }
// How many rounds the "Ready" tweaks of a page get to hold together again
// after a T before that T is refused.
inline constexpr int kSettleRounds = 16;
// Carries out a TweakResult for the finding `k` names: "Ready" when applied,
// else the refusal, if any, on the message line.
void finish_tweak(PagePass& pass, const FindingKey& k, const TweakResult& r);

// T held to its promise: `apply` makes the change, then `checks` run on the
// result as a scan would (after `derive`, which recomputes what they read);
// when they record the same finding again (page, item, second index and
// fault text), the data, the pages' state and the car configuration go back to
// how they were and the tweak is refused with `refusal`. The page's findings
// already "Ready" whose checks fire again take their tweak anew as the checks
// propose it now, for a few rounds; refused as well when they do not hold.
TweakResult tweak_clearing_finding(const PagePass& pass, const FindingKey& k,
                                   void (*apply)(const PagePass&, const FindingKey&),
                                   void (*derive)(), void (*checks)(PagePass&), const std::string& refusal);

// The map pages' findings name a cell: item N and second index P, 0..19 each.
// "P:" and "N:" with the cell numbers counted from 1, as the map pages name cells.
std::string map_cell_text(int p, int n);
// Steps 2 to 4 for a map page: when the tweak rule holds, `tweak` applies the
// change of kind `proposed value` to the cell, carried out by finish_tweak;
// with `checks` (the page's checks), the tweak must clear its finding and the
// page's "Ready" findings are tweaked anew where it made their checks fire
// again, else it is refused with the data unchanged. When the undo rule holds,
// `undo` restores the cell and the finding is FindingOpen again. Either way
// the key is used up, pass.map shows the finding's new status, and the result
// is true; false when neither rule holds. A finding that names no cell is left
// as it is, but the key is still used up.
bool map_finding_keys(PagePass& pass, int page, TweakResult (*tweak)(int kind, int n, int p),
                      void (*undo)(int n, int p), void (*checks)(PagePass&) = nullptr);
// The finding under the cursor as the map views see it: its page, its cell
// and its status as they are now (none outside the table). The loop fills
// the pass with it; a map page's T or U fills it again before the page is
// drawn, so the frame that says "Ready" or "Fault" colours the cell so too.
void set_map_finding(MapPass& map);

// Records one finding at finding_count with all its fields at once: status
// open, the given weight (which must be above 0) of the given kind. The only
// way a finding is written. Returns false and records nothing when no scan is
// due for findings (pass.checks_due), when the page is not 1..15, when the
// weight is not above 0, or when the table's 2001 entries are full.
bool append_finding(const PagePass& pass, int page, float item, float second_index, Weight kind,
                    float weight, const std::string& fault_text, const std::string& tweak_text,
                    const std::string& detail_text, float proposed_value = 0);
// The one finding recorded without any weight: type "P" with both weights 0,
// so the ratings do not move. Only the fuel injectors page's staging check
// records one, when the staging margin is exactly 0. Refused as above, but for
// the weight.
bool append_unweighted_finding(const PagePass& pass, int page, float item, float second_index,
                               const std::string& fault_text, const std::string& tweak_text,
                               const std::string& detail_text, float proposed_value);
