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

// Monotonic seconds that waits, the frame limiter and automatic presentation use;
// never replaced by the fake clock (a fake clock would freeze every wait).
double real_seconds();
// Sleep for about `seconds` (no pumping).
void sleep_seconds(double seconds);

// Keys pushed so far (also counts keys the full queue had to drop).
uint64_t keys_push_count();
// Deliver the scripted keys that are due (called from pump()).
void keys_deliver_scripted();
bool keys_script_pending();

// Installed as GLUT's keyboard and special-key callbacks by the screen.
void keys_on_glut_char(unsigned char c, int x, int y);
void keys_on_glut_special(int key, int x, int y);

// Real seconds of the last pump() (for callers that pump at most every ~1 ms).
double last_pump_seconds();

}  // namespace plat::detail
