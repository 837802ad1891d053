/*
 * Ties page drawing to the finding under the cursor. marked_finding returns it only in the
 * findings view (tweak_allowed) and only for the given page; the others compare or return its item
 * and second index, rounded with plat::round_even, with -1 when nothing is marked.
 */
#include "pages/page_marks.h"

#include "pages/findings.h"
#include "platform/numbers.h"
#include "ui/ui_state.h"

const Finding* marked_finding(const PagePass& pass, int page) {
    if (!pass.tweak_allowed) return nullptr;
    const Finding* f = finding_under_cursor();
    return f && f->page == page ? f : nullptr;
}

int marked_item(const PagePass& pass, int page) {
    const Finding* f = marked_finding(pass, page);
    return f ? int(plat::round_even(f->item)) : -1;
}

int marked_second(const PagePass& pass, int page) {
    const Finding* f = marked_finding(pass, page);
    return f ? int(plat::round_even(f->second_index)) : -1;
}

bool item_marked(const PagePass& pass, int page, int item) {
    const Finding* f = marked_finding(pass, page);
    return f && plat::round_even(f->item) == item;
}

// Both indexes must match, for findings that name a cell by item and second index.
bool item_marked(const PagePass& pass, int page, int item, int second) {
    const Finding* f = marked_finding(pass, page);
    return f && plat::round_even(f->item) == item && plat::round_even(f->second_index) == second;
}

plat::Color marked_colour() {
    const Finding* f = finding_under_cursor();
    // Not gated by tweak_allowed. With no finding under the cursor it gives status colour 0.
    return g_ui.finding_status_colours[f ? size_t(f->status) : 0];
}
