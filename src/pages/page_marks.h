// Which finding a settings page marks: the finding under the cursor while the
// findings view is on (pass.tweak_allowed) and it belongs to the page, and the
// status colour it is marked in. Items and second indices are compared as
// whole numbers (rounded to even), as the tweak and undo rules read them.
#pragma once

#include "pages/page_table.h"
#include "platform/canvas.h"

// The marked finding of `page`; nullptr when the findings view is off or the
// finding under the cursor belongs to another page.
const Finding* marked_finding(const PagePass& pass, int page);
// The item, or the second index, of the marked finding of `page`; -1 when
// there is none.
int marked_item(const PagePass& pass, int page);
int marked_second(const PagePass& pass, int page);
// The marked finding of `page` is `item` (whatever its second index), or
// `item` with second index `second`.
bool item_marked(const PagePass& pass, int page, int item);
bool item_marked(const PagePass& pass, int page, int item, int second);
// The status colour of the finding under the cursor (that of an open finding
// when the cursor is outside the table).
plat::Color marked_colour();
