#include "platform/keys.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/x11_shared.h"

namespace plat {

namespace {

// A queued key, and whether it is a repeat of a held key.
struct Queued {
    Key key;
    bool repeat = false;
};

// A fixed ring: pushing and reading never allocate.
constexpr size_t kQueueSize = 256;
std::array<Queued, kQueueSize> g_queue;
size_t g_head = 0, g_count = 0;
uint64_t g_pushes = 0;

// Physical keys (see physical_key_of_char) pressed and not let go since.
constexpr int kPhysicalKeys = 1024;
std::array<bool, kPhysicalKeys> g_held{};

// Headless key script: keys with the time (platform clock) at which pump() delivers them.
std::vector<std::pair<double, Key>> g_script;
size_t g_script_next = 0;

// How long a headless wait_key() waits when no key can ever come.
constexpr double kHeadlessWaitBound = 3.0;

// Scan codes of the letter keys, by letter.
constexpr uint8_t kLetterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

void push(Key k, bool repeat) {
    if (k.none()) return;
    ++g_pushes;
    if (g_count == kQueueSize) return;  // a full queue drops the new key
    g_queue[(g_head + g_count) % kQueueSize] = {k, repeat};
    ++g_count;
}

// The X key code that makes `sym` on the window's display; 0 without a window
// or when no key makes it.
int key_code_of(KeySym sym) {
    if (sym == NoSymbol || screen_headless()) return 0;
    Display* d = detail::x11_display();
    return d ? int(XKeysymToKeycode(d, sym)) : 0;
}

// A character event's physical key, the same for its press and its release
// whatever modifiers changed between them: the X key code that makes the
// character, or without a window the character with Ctrl-letters and capitals
// folded to lower-case letters (256 up).
int physical_key_of_char(unsigned char c) {
    int f = c;
    if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) f = 'a' + (c - 1);  // Ctrl with a letter
    if (f >= 'A' && f <= 'Z') f += 'a' - 'A';
    KeySym sym = NoSymbol;
    switch (f) {
        case 8: sym = XK_BackSpace; break;
        case 9: sym = XK_Tab; break;
        case 13: sym = XK_Return; break;
        case 27: sym = XK_Escape; break;
        case 127: sym = XK_Delete; break;
        default:
            if ((f >= 0x20 && f <= 0x7E) || f >= 0xA0) sym = KeySym(f);  // Latin-1 keysyms are the character
    }
    const int code = key_code_of(sym);
    return code > 0 && code < 256 ? code : 256 + f;
}

// The same for a special key event: its key code, else 512 up.
int physical_key_of_special(int glut_key) {
    KeySym sym = NoSymbol;
    switch (glut_key) {
        case GLUT_KEY_UP: sym = XK_Up; break;
        case GLUT_KEY_DOWN: sym = XK_Down; break;
        case GLUT_KEY_LEFT: sym = XK_Left; break;
        case GLUT_KEY_RIGHT: sym = XK_Right; break;
        case GLUT_KEY_PAGE_UP: sym = XK_Page_Up; break;
        case GLUT_KEY_PAGE_DOWN: sym = XK_Page_Down; break;
        case GLUT_KEY_HOME: sym = XK_Home; break;
        case GLUT_KEY_END: sym = XK_End; break;
        case GLUT_KEY_INSERT: sym = XK_Insert; break;
        case GLUT_KEY_DELETE: sym = XK_Delete; break;
        default:
            if (glut_key >= GLUT_KEY_F1 && glut_key <= GLUT_KEY_F12) sym = XK_F1 + KeySym(glut_key - GLUT_KEY_F1);
    }
    const int code = key_code_of(sym);
    if (code > 0 && code < 256) return code;
    return 512 + std::clamp(glut_key, 0, kPhysicalKeys - 513);
}

void key_event(Key k, int physical, bool pressed) {
    bool& held = g_held[size_t(physical)];
    if (!pressed) {
        held = false;
        return;
    }
    push(k, held);
    held = true;
}

}  // namespace

void key_push(Key k) { push(k, false); }

Key inkey() {
    // Callers that poll tens of thousands of times a second must stay cheap:
    // the window needs serving about once a millisecond, not on every call.
    if (detail::real_seconds() - detail::last_pump_seconds() >= 0.001) pump();
    if (g_count == 0) return Key{};
    Key k = g_queue[g_head].key;
    g_head = (g_head + 1) % kQueueSize;
    --g_count;
    return k;
}

void clear_keys() {
    g_head = 0;
    g_count = 0;
}

void drop_key_repeats() {
    pump();  // repeats still waiting on the connection go too
    size_t kept = 0;
    for (size_t i = 0; i < g_count; ++i) {
        const Queued q = g_queue[(g_head + i) % kQueueSize];
        if (!q.repeat) g_queue[(g_head + kept++) % kQueueSize] = q;
    }
    g_count = kept;
}

bool keys_pending() { return g_count != 0; }

bool key_queued(Key k) {
    for (size_t i = 0; i < g_count; ++i)
        if (g_queue[(g_head + i) % kQueueSize].key == k) return true;
    return false;
}

void wait_key() {
    const uint64_t start = g_pushes, closes = close_request_count();
    const double began = now_seconds();
    for (;;) {
        pump();
        if (g_pushes != start || close_request_count() != closes) return;
        // Without a window only a script (or a handler run by the pump) can push a
        // key; never hang a test run when nothing is coming.
        double until = std::numeric_limits<double>::infinity();
        if (screen_headless() && !detail::keys_script_pending() && std::isinf(detail::close_script_due())) {
            until = began + kHeadlessWaitBound;
            if (now_seconds() >= until) return;
        }
        detail::idle_until(until);
    }
}

void keys_script(const std::vector<std::pair<double, Key>>& script) {
    const double now = now_seconds();
    g_script.clear();
    for (const auto& [at, k] : script) g_script.push_back({now + at, k});
    std::stable_sort(g_script.begin(), g_script.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    g_script_next = 0;
}

Key translate_char(unsigned char c, bool alt) {
    if (c == 127) return Key::ext(scan::Del);
    if (alt) {
        if (c >= 'a' && c <= 'z') return Key::ext(kLetterScan[c - 'a']);
        if (c >= 'A' && c <= 'Z') return Key::ext(kLetterScan[c - 'A']);
        if (c >= '1' && c <= '9') return Key::ext(uint8_t(120 + (c - '1')));
        if (c == '0') return Key::ext(129);
        if (c == '-') return Key::ext(scan::AltMinus);
        if (c == '=') return Key::ext(scan::AltEquals);
    }
    return Key::ch(c);
}

Key translate_special(int glut_key, bool alt) {
    switch (glut_key) {
        case GLUT_KEY_UP: return Key::ext(alt ? scan::AltUp : scan::Up);
        case GLUT_KEY_DOWN: return Key::ext(alt ? scan::AltDown : scan::Down);
        case GLUT_KEY_LEFT: return Key::ext(alt ? scan::AltLeft : scan::Left);
        case GLUT_KEY_RIGHT: return Key::ext(alt ? scan::AltRight : scan::Right);
        case GLUT_KEY_PAGE_UP: return Key::ext(scan::PgUp);
        case GLUT_KEY_PAGE_DOWN: return Key::ext(scan::PgDn);
        case GLUT_KEY_HOME: return Key::ext(scan::Home);
        case GLUT_KEY_END: return Key::ext(scan::End);
        case GLUT_KEY_INSERT: return Key::ext(scan::Ins);
        case GLUT_KEY_DELETE: return Key::ext(scan::Del);
        default: break;
    }
    if (glut_key >= GLUT_KEY_F1 && glut_key <= GLUT_KEY_F10)
        return Key::ext(uint8_t(scan::F1 + (glut_key - GLUT_KEY_F1)));
    return Key{};  // modifiers alone, F11/F12, Num Lock and the like: no key
}

void key_char_event(unsigned char c, bool alt, bool pressed) {
    key_event(translate_char(c, alt), physical_key_of_char(c), pressed);
}

void key_special_event(int glut_key, bool alt, bool pressed) {
    key_event(translate_special(glut_key, alt), physical_key_of_special(glut_key), pressed);
}

namespace detail {

uint64_t keys_push_count() { return g_pushes; }

void keys_deliver_scripted() {
    if (g_script_next == g_script.size()) return;
    const double now = now_seconds();
    while (g_script_next < g_script.size() && g_script[g_script_next].first <= now)
        key_push(g_script[g_script_next++].second);
}

bool keys_script_pending() { return g_script_next < g_script.size(); }

double keys_script_due() {
    return keys_script_pending() ? g_script[g_script_next].first : std::numeric_limits<double>::infinity();
}

void keys_on_glut_char(unsigned char c, int, int) {
    key_char_event(c, (glutGetModifiers() & GLUT_ACTIVE_ALT) != 0, true);
}

void keys_on_glut_char_up(unsigned char c, int, int) { key_char_event(c, false, false); }

void keys_on_glut_special(int key, int, int) {
    key_special_event(key, (glutGetModifiers() & GLUT_ACTIVE_ALT) != 0, true);
}

void keys_on_glut_special_up(int key, int, int) { key_special_event(key, false, false); }

}  // namespace detail

}  // namespace plat
