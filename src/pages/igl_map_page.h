// Settings page 1, "IGL Map": the leading ignition advance map, its eight
// checks and their tweaks. Every change of a leading cell moves the trailing
// cell by the same amount, so the split stays as it was.
#pragma once
#include "pages/page_table.h"

// Tweak kinds of a page-1 finding; each is also the check that raises it.
enum IglTweakKind {
    IglRaiseDip = 1,
    IglMatchLowerLoad = 2,
    IglClampTo38 = 3,
    IglRaiseIdle = 4,
    IglRaiseStart = 5,
    IglRaiseDecel = 6,
};

// The page routine: tweak or undo of the finding under the cursor, the view,
// then (while a scan is due for findings) the checks.
void show_igl_map_page(PagePass& pass);

// T and U on a finding of the page: the cell changed or back as loaded.
TweakResult igl_map_change(PagePass& pass, const FindingKey& k);
// The checks on the loaded copy of the map; one finding per failing cell.
void igl_map_checks(const CheckData& in, PagePass& pass);
// The map in the view chosen by map_view_mode.
void draw_igl_map_page(const MapPass& pass);
