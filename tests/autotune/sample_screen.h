// The sample data file loaded on the headless canvas with the program's
// palette and fonts, for the autotune's screen tests.
#pragma once
#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/palette.h"

namespace autotest {

inline void open_sample_screen() {
    plat::screen_open(plat::ScreenMode::Headless);
    ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    set_palette();
    set_series_colours();
    set_state_colours();
    plat::font_select(14);
}

}  // namespace autotest
