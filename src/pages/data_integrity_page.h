// Settings page 15, "Miscellaneous Data": the unit's internal data no other
// page shows (the hand controller's access locks, the sensor names, the eight
// user cells with the switch-box options and our car configuration, the
// model, type and version), and the redundant segments of the file. Its
// tweaks clear switch-box data that is not in use and drop the redundant
// segments at the next export.
#pragma once
#include "pages/page_table.h"

// The item of a page-15 finding.
enum DataIntegrityItem {
    IntegrityRedundantSegments = 1,
    IntegritySwitchBoxOptions = 3,   // the custom switch options (user cell 1)
    IntegrityAntiLagOptions = 4,     // the older switch box's anti-lag options (cells 2, 3)
};

// The page routine: a T or U, the panels, then the checks.
void show_data_integrity_page(PagePass& pass);

// T or U on a switch-box finding, T on the redundant-segment finding (it has
// no undo).
TweakResult data_integrity_change(PagePass& pass, const FindingKey& k);
// The switch-box checks, then the redundant segments'.
void data_integrity_checks(const CheckData& in, PagePass& pass);

void check_switch_box_data(const CheckData& in, const PagePass& pass);
void check_redundant_segments(const CheckData& in, const PagePass& pass);

// Redundant or bad segments of the file: lines before record F5 beyond the
// 60 records, plus the records missing.
int redundant_segment_count();
int redundant_segment_count(const DataFileState& d);
