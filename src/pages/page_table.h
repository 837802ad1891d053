// The settings pages and what every page routine shares: the table of the
// seventeen routines by page number, the page names, and the few helpers of
// the page protocol (the tweak and undo rules, and the one way to record a
// finding).
//
// A page routine runs once per pass that wakes (never while the loop waits),
// after the scan step and the key dispatch, with tweak_allowed computed. It
//   1. derives what its checks need,
//   2. applies the finding under the cursor when tweak_rule_holds(page),
//      then sets its status to FindingTweaked,
//   3. undoes it when undo_rule_holds(page), then sets its status to FindingOpen,
//   4. may empty key_pressed after a tweak or undo,
//   5. draws the page,
//   6. while page_checks_due(), calls append_finding once per failed check.
// Each page is one file in src/pages/ that touches only its own data and the
// finding table.
#pragma once
#include <array>
#include <string>

#include "pages/findings.h"

using PageRoutine = void (*)();

inline constexpr int kPageCount = 17;  // pages 0..16

// The routine of a page; the default routine for a page number outside 0..16.
PageRoutine page_routine(int page);
// Installs a routine for a page (0..16); nullptr puts the default routine back.
void set_page_routine(int page, PageRoutine routine);
// Puts the program's own routines back into every slot.
void reset_page_routines();
// Runs the routine of the page (nothing for a page outside 0..16).
void run_page_routine(int page);

// A page that is not built yet: the loop's page header is all it shows; it
// applies nothing and records nothing, though a scan still visits it.
void show_unbuilt_page();

// "Car Configuration" .. "FC-Edit Notes"; "" outside 0..16.
const std::string& page_name(int page);
// The names that head the report rows and the tweak log blocks, pages 1..15;
// "" outside.
const std::string& report_page_name(int page);

// "T" this pass, tweaking allowed, the finding under the cursor belongs to
// `page` and is not tweaked yet.
bool tweak_rule_holds(int page);
// "U" this pass, tweaking allowed, the finding under the cursor belongs to
// `page` and is tweaked.
bool undo_rule_holds(int page);

// The map pages' findings name a cell: item N and second index P, 0..19 each.
// The cell of the finding under the cursor; false when it is not a map cell.
bool finding_cursor_cell(int& n, int& p);
// "P:" and "N:" with the cell numbers counted from 1, as the map pages name cells.
std::string map_cell_text(int p, int n);
// Steps 2 to 4 for a map page: when the tweak rule holds, `tweak` applies the
// change of kind `proposed value` to the cell and the finding becomes
// FindingTweaked when it did; when the undo rule holds, `undo` restores the
// cell and the finding is FindingOpen again. Either way the key is used up and
// the result is true; false when neither rule holds.
bool map_finding_keys(int page, bool (*tweak)(int kind, int n, int p), void (*undo)(int n, int p));
// A scan runs and has not finished: the page records its failed checks.
bool page_checks_due();

// Records one finding at finding_count with all its fields at once: status
// open, the given weight (which must be above 0) of the given kind. The only
// way a finding is written. Returns false and records nothing when no scan is due for
// findings, when the page is not 1..15, when the weight is not above 0, or
// when the table's 2001 entries are full.
bool append_finding(int page, float item, float second_index, Weight kind, float weight,
                    const std::string& fault_text, const std::string& tweak_text,
                    const std::string& detail_text, float proposed_value = 0);
