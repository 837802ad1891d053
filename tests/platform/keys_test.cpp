/*
 * Checks how GLUT keyboard input becomes Key values and how the platform key queue behaves.
 * translate_char and translate_special turn raw input into either a plain character key (Key::ch)
 * or a scan-coded key (Key::ext), and Key::upper changes only the first kind. The KeyQueue fixture
 * resets the queue and the key script before each test, because both are global state. Those tests
 * push keys, read them with inkey, wait with wait_key, and let drop_key_repeats prune what queued
 * during a pass.
 */
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"

using namespace plat;

// Plain characters, control codes included, come back as Key::ch of the same byte. Alt with a
// letter, a digit, '-' or '=' gives a Key::ext instead, while Alt with '/' or Enter leaves the
// character as it was. Byte 127 gives the same ext key with or without Alt.
TEST(KeyTranslation, Characters) {
    struct Case { unsigned char c; bool alt; Key want; } cases[] = {
        {'a', false, Key::ch('a')},        {'Q', false, Key::ch('Q')},
        {'5', false, Key::ch('5')},        {'-', false, Key::ch('-')},
        {3, false, Key::ch(3)},            // Ctrl-C
        {22, false, Key::ch(22)},          // Ctrl-V
        {8, false, Key::ch(8)},            {9, false, Key::ch(9)},
        {13, false, Key::ch(13)},          {27, false, Key::ch(27)},
        {127, false, Key::ext(83)},        {127, true, Key::ext(83)},  // Delete
        // Alt with a letter gives the letter key's scan code, either case.
        {'u', true, Key::ext(22)},         {'U', true, Key::ext(22)},
        {'q', true, Key::ext(16)},         {'p', true, Key::ext(25)},
        {'a', true, Key::ext(30)},         {'l', true, Key::ext(38)},
        {'z', true, Key::ext(44)},         {'m', true, Key::ext(50)},
        {'b', true, Key::ext(48)},         {'c', true, Key::ext(46)},
        {'d', true, Key::ext(32)},         {'e', true, Key::ext(18)},
        {'x', true, Key::ext(45)},
        {'1', true, Key::ext(120)},        {'9', true, Key::ext(128)},
        {'0', true, Key::ext(129)},
        {'-', true, Key::ext(130)},        {'=', true, Key::ext(131)},
        {'/', true, Key::ch('/')},         {13, true, Key::ch(13)},
    };
    for (const Case& k : cases) {
        Key got = translate_char(k.c, k.alt);
        // Code and scan are printed as numbers so a failure shows both halves of the Key, not just
        // that the two differ.
        EXPECT_EQ(got, k.want) << "char " << int(k.c) << " alt " << k.alt << ": got " << int(got.code)
                               << "+" << int(got.scan);
    }
    // Ctrl-V and Alt-U stay two different keys.
    EXPECT_NE(translate_char(22, false), translate_char('u', true));
}

// Arrows, paging keys, Home, End, Insert and function keys come back as ext keys. Alt moves the
// arrows to other scan codes but leaves Page Up and Home unchanged, and a modifier pressed alone
// yields the empty Key{}.
TEST(KeyTranslation, SpecialKeys) {
    struct Case { int key; bool alt; Key want; } cases[] = {
        {GLUT_KEY_UP, false, Key::ext(72)},     {GLUT_KEY_DOWN, false, Key::ext(80)},
        {GLUT_KEY_LEFT, false, Key::ext(75)},   {GLUT_KEY_RIGHT, false, Key::ext(77)},
        {GLUT_KEY_PAGE_UP, false, Key::ext(73)}, {GLUT_KEY_PAGE_DOWN, false, Key::ext(81)},
        {GLUT_KEY_HOME, false, Key::ext(71)},   {GLUT_KEY_END, false, Key::ext(79)},
        {GLUT_KEY_INSERT, false, Key::ext(82)}, {GLUT_KEY_F1, false, Key::ext(59)},
        {GLUT_KEY_F10, false, Key::ext(68)},
        {GLUT_KEY_UP, true, Key::ext(152)},     {GLUT_KEY_LEFT, true, Key::ext(155)},
        {GLUT_KEY_RIGHT, true, Key::ext(157)},  {GLUT_KEY_DOWN, true, Key::ext(160)},
        {GLUT_KEY_PAGE_UP, true, Key::ext(73)}, {GLUT_KEY_HOME, true, Key::ext(71)},
        // Modifiers alone are no key.
        {GLUT_KEY_SHIFT_L, false, Key{}},       {GLUT_KEY_CTRL_R, false, Key{}},
        {GLUT_KEY_ALT_L, true, Key{}},
    };
    for (const Case& k : cases) EXPECT_EQ(translate_special(k.key, k.alt), k.want) << "key " << k.key;
}

// upper() raises only plain character letters; ext keys and control codes such as 22 come back
// unchanged.
TEST(KeyTranslation, UpperCaseNeverChangesAScanCode) {
    EXPECT_EQ(Key::ext(72).upper(), Key::ext(72));  // Up, whose scan code is 'H'
    EXPECT_EQ(Key::ext(22).upper(), Key::ext(22));
    EXPECT_EQ(Key::ch('h').upper(), Key::ch('H'));
    EXPECT_EQ(Key::ch(22).upper(), Key::ch(22));
}

class KeyQueue : public ::testing::Test {
protected:
    // Each test starts from a headless 64x32 screen with no pending and no scripted keys, since
    // both outlive a test; TearDown empties the queue again so nothing leaks into the next one.
    void SetUp() override {
        screen_open(ScreenMode::Headless, 64, 32);
        clear_keys();
        keys_script({});
    }
    void TearDown() override { clear_keys(); }
};

// Read order is push order even when pushes and reads interleave: 'b', pushed after two reads,
// comes out behind the 22 that was already waiting.
TEST_F(KeyQueue, FirstInFirstOutAndClear) {
    EXPECT_TRUE(inkey().none());
    key_push(Key::ch('a'));
    key_push(Key::ext(72));
    key_push(Key::ch(22));
    EXPECT_TRUE(keys_pending());
    EXPECT_EQ(inkey(), Key::ch('a'));
    EXPECT_EQ(inkey(), Key::ext(72));
    key_push(Key::ch('b'));
    EXPECT_EQ(inkey(), Key::ch(22));
    EXPECT_EQ(inkey(), Key::ch('b'));
    EXPECT_TRUE(inkey().none());

    key_push(Key::ch('x'));
    key_push(Key::ch('y'));
    clear_keys();
    EXPECT_FALSE(keys_pending());
    EXPECT_TRUE(inkey().none());
}

// wait_key takes nothing off the queue, so the stale 's' is still read before the scripted 'n'.
// The 1e-9 tolerance means the elapsed time must equal the scripted 0.05 s exactly.
TEST_F(KeyQueue, WaitKeyWaitsForANewKeyAndLeavesItQueued) {
    key_push(Key::ch('s'));  // stale: pressed before the wait began
    keys_script({{0.05, Key::ch('n')}});
    double t0 = now_seconds();
    wait_key();
    EXPECT_NEAR(now_seconds() - t0, 0.05, 1e-9);
    EXPECT_EQ(inkey(), Key::ch('s'));
    EXPECT_EQ(inkey(), Key::ch('n'));

    // Without a window and with no key to come, it gives up after 3 seconds.
    t0 = now_seconds();
    wait_key();
    EXPECT_NEAR(now_seconds() - t0, 3.0, 1e-9);
    EXPECT_FALSE(keys_pending());
}

// The end of a pass drops the repeats of a held key that queued meanwhile and
// keeps every separate press, in order: a press is separate when its key was
// let go since its last press, whatever modifiers changed in between.
TEST_F(KeyQueue, APassDropsTheRepeatsOfHeldKeysAndKeepsSeparatePresses) {
    // One raw input event: a nonzero special goes to key_special_event, zero sends c to
    // key_char_event, and pressed false is a release.
    struct Event {
        int special;        // GLUT special key, or 0 for the character
        unsigned char c;
        bool alt, pressed;
    };
    // down and up make special-key presses and releases without Alt; ch makes a character event,
    // with Alt off unless asked for.
    auto down = [](int special) { return Event{special, 0, false, true}; };
    auto up = [](int special) { return Event{special, 0, false, false}; };
    auto ch = [](unsigned char c, bool pressed, bool alt = false) { return Event{0, c, alt, pressed}; };
    const Key right = Key::ext(scan::Right), downkey = Key::ext(scan::Down);
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<Key> kept;
    } cases[] = {
        {"fifteen Rights typed during a pass", {}, std::vector<Key>(15, right)},
        {"a held Right: its repeats go",
         {down(GLUT_KEY_RIGHT), down(GLUT_KEY_RIGHT), down(GLUT_KEY_RIGHT), down(GLUT_KEY_RIGHT), up(GLUT_KEY_RIGHT)},
         {right}},
        {"let go and pressed again while repeats wait",
         {down(GLUT_KEY_RIGHT), down(GLUT_KEY_RIGHT), up(GLUT_KEY_RIGHT), down(GLUT_KEY_RIGHT), up(GLUT_KEY_RIGHT)},
         {right, right}},
        {"a key typed while another is held",
         {down(GLUT_KEY_DOWN), down(GLUT_KEY_DOWN), ch('s', true), down(GLUT_KEY_DOWN), ch('s', false),
          down(GLUT_KEY_DOWN), up(GLUT_KEY_DOWN)},
         {downkey, Key::ch('s')}},
        {"a held letter", {ch('t', true), ch('t', true), ch('t', true), ch('t', false)}, {Key::ch('t')}},
        {"Shift let go before the letter",
         {ch('T', true), ch('t', false), ch('T', true), ch('T', false)}, {Key::ch('T'), Key::ch('T')}},
        {"Ctrl let go before the V",
         {ch(22, true), ch('v', false), ch(22, true), ch(22, false)}, {Key::ch(22), Key::ch(22)}},
        {"Alt let go before the U",
         {ch('u', true, true), ch('u', false), ch('u', true, true), ch('u', false)},
         {Key::ext(scan::AltU), Key::ext(scan::AltU)}},
    };
    // The first case's events are built here: 15 press-release pairs of Right, where each release
    // makes the next press separate, so all 15 stay.
    for (int i = 0; i < 15; ++i) {
        cases[0].events.push_back(down(GLUT_KEY_RIGHT));
        cases[0].events.push_back(up(GLUT_KEY_RIGHT));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_keys();
        for (const Event& e : c.events) {
            if (e.special)
                key_special_event(e.special, e.alt, e.pressed);
            else
                key_char_event(e.c, e.alt, e.pressed);
        }
        // Repeats are judged only here, after every event of the case has queued, as at the end of
        // a pass.
        drop_key_repeats();
        std::vector<Key> got;
        for (Key k = inkey(); !k.none(); k = inkey()) got.push_back(k);
        EXPECT_EQ(got, c.kept);
    }

    // A repeat that arrives while the loop waits is a key like any other; only
    // what queued during a pass goes.
    key_special_event(GLUT_KEY_UP, false, true);
    EXPECT_EQ(inkey(), Key::ext(scan::Up));
    key_special_event(GLUT_KEY_UP, false, true);
    EXPECT_EQ(inkey(), Key::ext(scan::Up));
    key_special_event(GLUT_KEY_UP, false, true);
    key_special_event(GLUT_KEY_UP, false, false);
    drop_key_repeats();
    EXPECT_FALSE(keys_pending());

    // Emptying the queue drops separate presses too.
    key_push(Key::ch('y'));
    clear_keys();
    EXPECT_FALSE(keys_pending());
}
