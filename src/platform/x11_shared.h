// Internals shared by the window, keyboard, clock and clipboard services: the
// second X connection (desktop queries, opacity, clipboard), the wall clock
// that waits run on, and the keyboard hooks the pump drives.
#pragma once
#include <cstdint>

typedef struct _XDisplay Display;

namespace plat::detail {

// Our own connection to the X server, opened on first use; nullptr when there is
// no display. Never the connection GLUT draws through.
Display* x11_display();

// Monotonic seconds of the real clock, never replaced by the fake one: for how
// often the window is served and for waits on other programs.
double real_seconds();
// Sleep for about `seconds` (no pumping).
void sleep_seconds(double seconds);

// The fake clock is in use (tests); moving it never goes backwards.
bool clock_is_fake();
void clock_advance_to(double t);

// Sleep until the platform clock reaches `until` (+infinity: no end of its own),
// or sooner when something needs serving: input on an X connection, the message
// timer, a scripted key, automatic presentation of a changed canvas, children
// to reap, closed sounds to release. Does not pump: callers pump after it. On
// the fake clock it moves the clock to that moment instead of sleeping.
void idle_until(double until);

// Events wait to be read on this connection: already queued, or on the socket.
// One system call, where reading an idle connection costs several; events that
// Xlib has taken off the socket without queueing them are found by idle_until(),
// which reads every connection before it sleeps.
bool x_input_waiting(Display* d);

// When the message timer next runs; +infinity when it is off or held.
double timer_due();
// When the next scripted key is due; +infinity when none is left.
double keys_script_due();
// When the scripted close request is due; +infinity when none is left.
double close_script_due();
// Our connection once it serves the desktop's clipboard (its events are then
// read by clipboard_pump()); nullptr before that.
Display* clipboard_display();
// Children not yet reaped; closed sounds still playing.
bool children_running();
bool sounds_closing();

// Keys pushed so far (also counts keys the full queue had to drop).
uint64_t keys_push_count();
// Deliver the scripted keys that are due (called from pump()).
void keys_deliver_scripted();
bool keys_script_pending();

// Installed as GLUT's keyboard and special-key callbacks (presses and
// releases) by the screen.
void keys_on_glut_char(unsigned char c, int x, int y);
void keys_on_glut_char_up(unsigned char c, int x, int y);
void keys_on_glut_special(int key, int x, int y);
void keys_on_glut_special_up(int key, int x, int y);

// Real seconds of the last pump() (for callers that pump at most every ~1 ms).
double last_pump_seconds();

}  // namespace plat::detail
