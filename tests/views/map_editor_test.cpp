/*
 * Tests `map_editor_keys`, which takes one key and the fixture's pass state and acts on the cursor
 * cell (n 3, p 4). Depending on the current page, it steps the ignition or fuel maps, moves the
 * cursor, switches the graph view, or restores cells. A key it handles is cleared to `Key{}`; one
 * it leaves is returned unchanged, which is how the tests tell the two apart. Flags in the pass
 * (scan running or finished, tweak view, config editing, autotune state) block edits.
 * `g_views.map_edits_pending` is expected to be set only when a value really changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/views_fixture.h"
#include "ui/ui_state.h"
#include "views/map_editor.h"
#include "views/views_state.h"

namespace {

using plat::Key;
namespace scan = plat::scan;
// Plus and equals step up and minus and underscore step down, by one unit; the Alt keys take the
// larger step (5 on the ignition maps). Del and Ins restore cells.
constexpr Key kPlus = Key::ch('+'), kEq = Key::ch('='), kMinus = Key::ch('-'), kUnder = Key::ch('_');
constexpr Key kAltEq = Key::ext(scan::AltEquals), kAltMinus = Key::ext(scan::AltMinus),
              kDel = Key::ext(scan::Del), kIns = Key::ext(scan::Ins);
constexpr Key kRight = Key::ext(scan::Right), kLeft = Key::ext(scan::Left), kUp = Key::ext(scan::Up),
              kDown = Key::ext(scan::Down), kAltE = Key::ext(scan::AltE), kSpace = Key::ch(' ');
// The byte a trace names a key by: its character, else its scan code.
int key_byte(Key k) { return k.extended() ? k.scan : k.code; }

// `SetUp` turns the editor on in the 2D graph view with the cursor at n 3, p 4 on page 1. The
// accessors below reach that same cell in each map, so tests read and write it directly.
class MapEditor : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        g_views.map_editor_on = true;
        g_views.map_view_mode = ViewGraph2D;
        g_views.map_cursor_n = 3;
        g_views.map_cursor_p = 4;
        pass.current_page = 1;
    }
    // Sets the cursor cell and runs one key through the handler.
    Key press(Key key) {
        Key k = key;
        // The handler takes the key by reference and clears it when handled. `press` returns what
        // is left, so `Key{}` means the key was consumed.
        map_editor_keys(k, pass);
        return k;
    }
    float& igl() { return g_datafile.igl_map(3, 4); }
    float& igt() { return g_datafile.igt_map(3, 4); }
    float& base() { return g_datafile.base_fuel_map(3, 4); }
    float& corr() { return g_datafile.injector_correction_map(3, 4); }
};

// On page 1 both ignition maps move by the same step. For example, plus takes IGL 58 and IGT 50 to
// 59 and 51. The step is refused as a whole when either map would leave its range: IGT 230 blocks
// plus even though IGL 10 could rise. With the split shown on page 2, plus lowers IGT, for example
// from -19 to -20.
TEST_F(MapEditor, IgnitionStepsAndBounds) {
    struct Case {
        int page, split;
        Key key;
        float igl, igt, want_igl, want_igt;
    } cases[] = {
        // Page 1 moves both maps; IGL within -20..60 (steps of 5 within -15..55).
        {1, 0, kPlus, 58, 50, 59, 51},   {1, 0, kEq, 59, 50, 60, 51},
        {1, 0, kPlus, 60, 50, 60, 50},   {1, 0, kMinus, 0, -2, -1, -3},
        {1, 0, kUnder, -20, -22, -20, -22},
        {1, 0, kAltEq, 54, 50, 59, 55},  {1, 0, kAltEq, 58, 50, 58, 50},
        {1, 0, kAltMinus, -14, -15, -19, -20}, {1, 0, kAltMinus, -15, -15, -15, -15},
        // The trailing map must stay within what the file holds (-25..230).
        {1, 0, kPlus, 10, 230, 10, 230}, {1, 0, kMinus, 5, -25, 5, -25},
        {1, 0, kAltMinus, 0, -21, 0, -21}, {1, 0, kAltEq, 10, 226, 10, 226},
        // Page 2 with the split shown: the keys act on the split, IGT the other way.
        {2, -1, kPlus, 30, -19, 30, -20}, {2, -1, kPlus, 30, -20, 30, -20},
        {2, -1, kMinus, 30, 59, 30, 60},  {2, -1, kMinus, 30, 60, 30, 60},
        {2, -1, kAltEq, 30, -14, 30, -19}, {2, -1, kAltEq, 30, -15, 30, -15},
        {2, -1, kAltMinus, 30, 54, 30, 59}, {2, -1, kAltMinus, 30, 55, 30, 55},
        // Page 2 with IGT shown.
        {2, 0, kPlus, 30, 59, 30, 60},  {2, 0, kPlus, 30, 60, 30, 60},
        {2, 0, kMinus, 30, -19, 30, -20}, {2, 0, kMinus, 30, -20, 30, -20},
        {2, 0, kAltEq, 30, 54, 30, 59}, {2, 0, kAltEq, 30, 55, 30, 55},
        {2, 0, kAltMinus, 30, -14, 30, -19}, {2, 0, kAltMinus, 30, -15, 30, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " split " + std::to_string(c.split) +
                     " key " + std::to_string(key_byte(c.key)) + " igl " +
                     std::to_string(c.igl) + " igt " + std::to_string(c.igt));
        pass.current_page = c.page;
        g_views.igt_split_view = c.split;
        g_views.map_edits_pending = false;
        igl() = c.igl;
        igt() = c.igt;
        press(c.key);
        EXPECT_EQ(igl(), c.want_igl);
        EXPECT_EQ(igt(), c.want_igt);
        // Pending must be set exactly when a cell differs from its start, so a refused step leaves
        // it false.
        const bool changed = c.igl != c.want_igl || c.igt != c.want_igt;
        EXPECT_EQ(g_views.map_edits_pending, changed);
    }
}

// On page 3, minus raises the correction by 1/256 (Alt by 10/256) and plus lowers it. The base is
// rescaled so that base × correction stays the same: correction 1.49 becomes 1.49390625 and base
// 10 becomes 10 × 1.49 / 1.49390625 ≈ 9.974. On page 4 only the base moves, by 0.02 (Alt 0.2). The
// last case shows that a low correction does not lift the base's own upper limit.
TEST_F(MapEditor, FuelStepsAndBounds) {
    struct Case {
        int page;
        Key key;
        float base, corr;
        double want_base, want_corr;
    } cases[] = {
        // Page 3 moves the correction and keeps base x correction.
        {3, kMinus, 10, 1.49f, 10 * 1.49 / (1.49 + 1 / 256.0), 1.49 + 1 / 256.0},
        {3, kMinus, 10, 1.496f, 10, 1.496},
        {3, kPlus, 10, 1, 10 / (1 - 1 / 256.0), 1 - 1 / 256.0},
        {3, kEq, 10, 0.5f, 10, 0.5},
        {3, kAltMinus, 10, 1.45f, 10 * 1.45 / (1.45 + 10 / 256.0), 1.45 + 10 / 256.0},
        {3, kAltMinus, 10, 1.4569375f, 10, 1.4569375},
        {3, kAltEq, 10, 0.55f, 10 * 0.55 / (0.55 - 10 / 256.0), 0.55 - 10 / 256.0},
        {3, kAltEq, 10, 0.5390625f, 10, 0.5390625},
        // A base pulse the file cannot hold (above 262.14 ms) is refused.
        {3, kPlus, 262, 0.6f, 262, 0.6},
        // Page 4 steps the base, bounded by the effective pulse.
        {4, kPlus, 49.98f, 1, 50.0, 1},  {4, kPlus, 50, 1, 50, 1},
        {4, kMinus, 0.2f, 1, 0.18, 1},   {4, kUnder, 0.1f, 1, 0.1, 1},
        {4, kAltEq, 49.7f, 1, 49.9, 1},  {4, kAltEq, 49.8f, 1, 49.8, 1},
        {4, kAltMinus, 0.31f, 1, 0.11, 1}, {4, kAltMinus, 0.3f, 1, 0.3, 1},
        {4, kPlus, 262.13f, 0.1f, 262.13, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " key " + std::to_string(key_byte(c.key)) +
                     " base " + std::to_string(c.base) + " corr " + std::to_string(c.corr));
        pass.current_page = c.page;
        g_views.map_edits_pending = false;
        base() = c.base;
        corr() = c.corr;
        press(c.key);
        // The map cells are floats, so the results are compared within tolerances rather than
        // exactly.
        EXPECT_NEAR(base(), c.want_base, 1e-4);
        EXPECT_NEAR(corr(), c.want_corr, 1e-6);
        const bool changed = base() != c.base || corr() != c.corr;
        EXPECT_EQ(g_views.map_edits_pending, changed);
    }
}

// Left and Right move n, and Up and Down move p, each clamped to 0..19. On page 4 the rows run
// inverted, so Up raises p and Down lowers it. At the edge the key is still consumed.
TEST_F(MapEditor, CursorKeysWithInvertedRowsOnPageFour) {
    struct Case {
        int page;
        Key key;
        int n, p, want_n, want_p;
    } cases[] = {
        {1, kRight, 3, 4, 4, 4}, {1, kRight, 19, 4, 19, 4}, {1, kLeft, 0, 4, 0, 4},
        {1, kLeft, 3, 4, 2, 4},  {1, kDown, 3, 4, 3, 5},    {1, kDown, 3, 19, 3, 19},
        {3, kUp, 3, 4, 3, 3},    {3, kUp, 3, 0, 3, 0},
        {4, kUp, 3, 4, 3, 5},    {4, kUp, 3, 19, 3, 19},    {4, kDown, 3, 4, 3, 3},
        {4, kDown, 3, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " scan " + std::to_string(key_byte(c.key)));
        pass.current_page = c.page;
        g_views.map_cursor_n = c.n;
        g_views.map_cursor_p = c.p;
        EXPECT_EQ(press(c.key), Key{}) << "the key is consumed even at the edge";
        EXPECT_EQ(g_views.map_cursor_n, c.want_n);
        EXPECT_EQ(g_views.map_cursor_p, c.want_p);
    }
}

// Space switches between the 2D and 3D graph views, and Alt+E turns the editor off. After that,
// every key comes back unhandled. In autotune mode Alt+E and Space are returned untouched.
TEST_F(MapEditor, AltEAndSpace) {
    EXPECT_EQ(press(kSpace), Key{});
    EXPECT_EQ(g_views.map_view_mode, ViewGraph3D);
    press(kSpace);
    EXPECT_EQ(g_views.map_view_mode, ViewGraph2D);
    EXPECT_EQ(press(kAltE), Key{});
    EXPECT_FALSE(g_views.map_editor_on);
    // With the editor off nothing is handled.
    EXPECT_EQ(press(kRight), kRight);
    EXPECT_EQ(g_views.map_cursor_n, 3);
    // In autotune mode Alt-E and Space stay with the main dispatch.
    g_views.map_editor_on = true;
    pass.autotune.active = true;
    EXPECT_EQ(press(kAltE), kAltE);
    EXPECT_EQ(press(kSpace), kSpace);
    EXPECT_TRUE(g_views.map_editor_on);
}

// Once a scan has finished, each step key only sets the message and changes no cell. Del changes
// nothing and sets no message, while the cursor keys keep working.
TEST_F(MapEditor, AfterAScanOnlyTheMessage) {
    pass.scan_finished = true;
    const float before = igl();
    for (Key k : {kPlus, kEq, kMinus, kUnder, kAltEq, kAltMinus}) {
        g_ui.message_text.clear();
        press(k);
        EXPECT_EQ(g_ui.message_text,
                  "Map editing is not allowed during tweaking session - [X] export or [Q] reload to "
                  "enable Map editing");
    }
    EXPECT_EQ(igl(), before);
    EXPECT_FALSE(g_views.map_edits_pending);
    igl() = 1;
    g_ui.message_text.clear();
    press(kDel);
    EXPECT_EQ(igl(), 1);
    EXPECT_EQ(g_ui.message_text, "");
    press(kRight);
    EXPECT_EQ(g_views.map_cursor_n, 4) << "the cursor still moves";
}

// Each gate blocks the plus step on its own. IGL rising by exactly 1 at the end shows that none of
// the earlier presses took effect.
TEST_F(MapEditor, GatesOfThePass) {
    const float before = igl();
    pass.scan_running = true;
    press(kPlus);
    pass.scan_running = false;
    pass.tweak_view = true;
    press(kPlus);
    pass.tweak_view = false;
    pass.config_editing = true;
    press(kPlus);
    pass.config_editing = false;
    // Autotune mode waiting for its run: no edits.
    pass.autotune.active = true;
    press(kPlus);
    EXPECT_EQ(igl(), before);
    pass.autotune.tuned = true;
    press(kPlus);
    EXPECT_EQ(igl(), before + 1);
}

// Pending is cleared before Del, so the final check shows that Del restores the loaded values
// without marking an edit. Page 1 restores both ignition maps, page 2 only IGT, and pages 3 and 4
// both fuel maps.
TEST_F(MapEditor, DelRestoresFromTheLoadedCopiesWithoutPending) {
    const DataFileState& d = g_datafile;
    press(kPlus);
    press(kPlus);
    ASSERT_TRUE(g_views.map_edits_pending);
    g_views.map_edits_pending = false;  // as after an export of other edits
    press(kDel);
    EXPECT_EQ(igl(), d.igl_map_loaded(3, 4));
    EXPECT_EQ(igt(), d.igt_map_loaded(3, 4));
    EXPECT_FALSE(g_views.map_edits_pending);

    // Page 2 restores IGT only.
    pass.current_page = 2;
    igl() += 3;
    igt() += 3;
    press(kDel);
    EXPECT_EQ(igl(), d.igl_map_loaded(3, 4) + 3);
    EXPECT_EQ(igt(), d.igt_map_loaded(3, 4));

    // Pages 3 and 4 restore base and correction.
    for (int page : {3, 4}) {
        pass.current_page = page;
        base() = 7;
        corr() = 0.75f;
        press(kDel);
        EXPECT_EQ(base(), d.base_fuel_map_loaded(3, 4));
        EXPECT_EQ(corr(), d.injector_correction_map_loaded(3, 4));
    }
}

// Ins needs autotune to be both active and tuned. It then copies `tuned_base_map[3][4]` (indexed n
// then p) into the base and resets the correction to its loaded value, without setting pending.
TEST_F(MapEditor, InsRetunesFromTheAutotunedMapAfterTheRun) {
    pass.current_page = 4;
    WorkGrid tuned{};
    tuned[3][4] = 9.5f;
    pass.autotune.tuned_base_map = &tuned;
    corr() = 0.8f;
    press(kIns);
    EXPECT_NE(base(), 9.5f) << "outside autotune mode Ins does nothing";
    pass.autotune.active = true;
    press(kIns);
    EXPECT_NE(base(), 9.5f) << "not before the autotune has run";
    pass.autotune.tuned = true;
    press(kIns);
    EXPECT_EQ(base(), 9.5f);
    EXPECT_EQ(corr(), g_datafile.injector_correction_map_loaded(3, 4));
    EXPECT_FALSE(g_views.map_edits_pending);
}

}  // namespace
