// The keyboard queue: keys as the program sees them, one character or a zero
// byte followed by a scan code. The window fills the queue; tests push into it.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace plat {

struct Key {
    uint8_t code = 0;  // the character, or 0 for a key without one
    uint8_t scan = 0;  // the scan code when code is 0
    static constexpr Key ch(uint8_t c) { return Key{c, 0}; }
    static constexpr Key ext(uint8_t s) { return Key{0, s}; }
    constexpr bool none() const { return code == 0 && scan == 0; }
    constexpr bool extended() const { return code == 0 && scan != 0; }
    // Upper-cases one-character keys only; a scan code never changes.
    constexpr Key upper() const {
        return (code >= 'a' && code <= 'z') ? Key{uint8_t(code - 32), 0} : *this;
    }
    constexpr bool operator==(const Key&) const = default;
};

// Scan codes of the keys without a character.
namespace scan {
inline constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77, PgUp = 73, PgDn = 81,
                         Home = 71, End = 79, Ins = 82, Del = 83, F1 = 59;
inline constexpr uint8_t AltMinus = 130, AltEquals = 131, AltUp = 152, AltLeft = 155,
                         AltRight = 157, AltDown = 160;
// Alt with a letter: the letter key's scan code.
inline constexpr uint8_t AltE = 18, AltU = 22, AltA = 30, AltD = 32, AltX = 45, AltC = 46,
                         AltB = 48;
}  // namespace scan

// Control characters of the keys the program names; every other key with a
// character is that character (upper-cased where it is read).
namespace chr {
inline constexpr uint8_t CtrlC = 3, Tab = 9, Enter = 13, CtrlV = 22, Esc = 27;
}  // namespace chr

// Queues a key as a separate press (scripts and tests push keys this way).
void key_push(Key k);
// Oldest key, or none; pumps window events first.
Key inkey();
// Empties the queue: for a question or a screen that only keys pressed after
// it was shown may answer.
void clear_keys();
// The end of a key loop's pass: serves the window, then drops the repeats of
// held keys that queued meanwhile, so that a key let go does not run on.
// Separate presses stay queued, in their order.
void drop_key_repeats();
bool keys_pending();
// The key waits in the queue (it stays there).
bool key_queued(Key k);
// Blocks until a key is pressed after the call began; the key stays queued.
// A close request made meanwhile ends it too (with no key; the request stays
// pending). Without a window, when no scripted key or close is left to come,
// it gives up after a few seconds rather than hang.
void wait_key();

// Tests without a window: keys that pump() pushes at the given number of seconds
// from now (replaces any earlier script).
void keys_script(const std::vector<std::pair<double, Key>>& script);

// Translation of window-system key events into keys (pure, for tests).
// A character event: `c` as delivered (control characters included), alt held or not.
Key translate_char(unsigned char c, bool alt);
// A special (non-character) key event, by GLUT special key number.
Key translate_special(int glut_key, bool alt);

// The window's key events as its callbacks deliver them (tests call them
// too): a character or a special key pressed (with alt held or not) or let
// go. A press queues its key. The press of a physical key that was not let go
// since its last press is a repeat of the held key, which drop_key_repeats()
// drops; any other press is a separate one. The window reports a held key's
// repeats as presses without releases.
void key_char_event(unsigned char c, bool alt, bool pressed);
void key_special_event(int glut_key, bool alt, bool pressed);

}  // namespace plat
