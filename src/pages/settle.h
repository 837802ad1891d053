// The settle loop: every T and U the user makes on a finding goes through it,
// and with it the changes that fold into other pages on export (the injector
// correction's recalc, the water factors, the injector rescale). It applies
// the change through the page's change function, then runs the checks of every
// page on the data as the export will write them (the writer's own
// pre-processing and encoding, decoded again), and
//   - refuses a T whose own finding fires again; each "Ready" finding that
//     fires again takes its current proposal again, for a bounded number of
//     rounds, and a finding of the T's own check on its page that the T raised
//     (it moved the fault to a neighbour) is taken into the T; when that does
//     not settle, or the export then has more findings than before and than
//     the file's scan, the change is tried alone; what still cannot hold is
//     refused with its reason and everything goes back;
//   - after a U, takes back exactly what its T did (the values it changed for
//     the findings it took anew, as they were before it; what it took in
//     leaves the table), its own finding's values as loaded, then undoes each
//     "Ready" finding that fires again too, until none does, and the latest
//     T while the export has more findings than before the U and than the
//     file's scan; the message line says what went with it and how many more.
// So no finding is shown "Ready" while its check would fire on the export, and
// no T or U makes the next scan find more than this one did.
#pragma once
#include <memory>
#include <vector>

#include "datafile/datafile_state.h"
#include "pages/page_table.h"

// How many rounds the "Ready" findings get to hold together again after a T
// before that T is refused.
inline constexpr int kSettleRounds = 16;

// The T or U rule of this pass on a finding of `page`: carried out and held
// as above, and pass.map shows the finding's new status and the pass the
// figures derived from the data as it now stands (whether the key is used up
// is the page's). False when neither rule holds for the page.
bool settle_keys(PagePass& pass, int page);

// The same for the finding at `index` of the table, whatever the cursor and
// the key: a T when `tweaking`, else a U. The message goes into pass.message.
// True when the finding's status changed.
bool settle_change(PagePass& pass, int index, bool tweaking);

// The findings the checks of page `page` (0: every page, 1..15 in scan order)
// raise on the data as they stand, and on the data as exported (while the
// loop settles a change, through its memo of the export: pass.export_memo).
std::vector<Finding> findings_now(const PagePass& pass, int page = 0);
std::vector<Finding> findings_on_export(const PagePass& pass, int page = 0);
// Whether `f` is raised again on the data as exported: its page's own answer
// where the page gives one, else its page's checks alone run.
bool fires_on_export(const PagePass& pass, const Finding& f);

// The same asked again and again by a search that moves one cell of a map of
// the data file, cell (N, P) of `map`, and changes nothing else between its
// looks: the first look exports the working state as it stands (as
// fires_on_export does), each later one exports that cell alone again. No
// other look at the export may come between them.
class CellSearch {
public:
    CellSearch(const PagePass& pass, const Finding& f, MapGrid DataFileState::*map, int n, int p);
    ~CellSearch();
    CellSearch(const CellSearch&) = delete;
    CellSearch& operator=(const CellSearch&) = delete;
    bool fires();

private:
    const PagePass& pass_;
    const Finding& finding_;
    MapGrid DataFileState::*map_;
    int n_, p_;
    std::unique_ptr<ExportMemo> own_memo_;  // when no settle loop runs
    bool looked_ = false;
};

// The change function and the checks of each settings page (1..15).
PageChange page_change(int page);
PageChecks page_checks(int page);
