/*
 * Holds the shared second X connection, opened lazily, along with the real monotonic clock and a
 * plain sleep.
 */
#include "platform/x11_shared.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat::detail {

// Tried only once; a failed open stays nullptr for the rest of the run. XOpenDisplay(nullptr)
// reads DISPLAY itself.
Display* x11_display() {
    static bool tried = false;
    static Display* dpy = nullptr;
    if (!tried) {
        tried = true;
        const char* name = std::getenv("DISPLAY");
        if (name && *name) dpy = XOpenDisplay(nullptr);
    }
    return dpy;
}

double real_seconds() {
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleep_seconds(double seconds) {
    if (seconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace plat::detail
