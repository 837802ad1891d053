// Key-to-screen time of a running program: presses keys in its window with
// XTest and times each press to the first change of the window that XDamage
// reports. Between presses it waits for the window to stand still.
//
//   key_latency <window id> <presses> <max median ms> <key> [<key>...]
//
// The keys (X key names, as xdotool takes them) are pressed in turn, so a pair
// such as "Right Left" goes forward and back. Prints the median, the 90th
// percentile, the fastest and the slowest press; ends with an error when a
// press changed nothing within two seconds or the median is above the bound.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double kNoChangeAfter = 2.0;  // a press shown later than this counts as lost
constexpr double kStillFor = 0.15;      // the window stands still after this long unchanged
constexpr double kSettleAtMost = 3.0;

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Watch {
    Display* dpy = nullptr;
    int damage_event = 0;
    Damage damage = 0;

    // Takes the events read so far; true when one of them is a change of the window.
    bool drain() {
        bool changed = false;
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == damage_event + XDamageNotify) changed = true;
        }
        if (changed) XDamageSubtract(dpy, damage, None, None);
        return changed;
    }

    // Waits until the window changes or `until` passes; true on a change.
    bool wait_change(double until) {
        for (;;) {
            if (drain()) return true;
            const double rest = until - now();
            if (rest <= 0) return false;
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, std::max(1, int(std::ceil(rest * 1000))));
        }
    }

    void settle() {
        const double give_up = now() + kSettleAtMost;
        while (wait_change(std::min(now() + kStillFor, give_up)) && now() < give_up) {
        }
    }
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));  // nearest rank
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: key_latency <window id> <presses> <max median ms> <key>...\n");
        return 2;
    }
    const Window win = Window(std::strtoul(argv[1], nullptr, 0));
    const int presses = std::atoi(argv[2]);
    const double max_median = std::atof(argv[3]);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy || win == 0 || presses <= 0) {
        std::fprintf(stderr, "key_latency: no display, window or presses\n");
        return 2;
    }
    Watch w;
    w.dpy = dpy;
    int err_base = 0, test_events = 0, test_errors = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(dpy, &w.damage_event, &err_base) ||
        !XTestQueryExtension(dpy, &test_events, &test_errors, &major, &minor)) {
        std::fprintf(stderr, "key_latency: the display lacks XDamage or XTest\n");
        return 2;
    }
    w.damage = XDamageCreate(dpy, win, XDamageReportNonEmpty);

    std::vector<KeyCode> codes;
    for (int i = 4; i < argc; ++i) {
        const KeySym sym = XStringToKeysym(argv[i]);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
        if (code == 0) {
            std::fprintf(stderr, "key_latency: unknown key %s\n", argv[i]);
            return 2;
        }
        codes.push_back(code);
    }
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XSync(dpy, False);
    w.settle();

    std::vector<double> ms;
    for (int i = 0; i < presses; ++i) {
        const KeyCode code = codes[size_t(i) % codes.size()];
        w.drain();
        const double t0 = now();
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XFlush(dpy);
        if (!w.wait_change(t0 + kNoChangeAfter)) {
            std::fprintf(stderr, "key_latency: press %d (%s) changed nothing within %.0f s\n", i + 1,
                         argv[4 + size_t(i) % codes.size()], kNoChangeAfter);
            return 1;
        }
        ms.push_back((now() - t0) * 1000);
        w.settle();
    }
    const double med = median(ms), p90 = percentile(ms, 0.9);
    std::printf("median %.1f ms, 90th percentile %.1f ms, fastest %.1f ms, slowest %.1f ms (%d presses)\n", med,
                p90, *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), presses);
    if (med > max_median) {
        std::fprintf(stderr, "key_latency: median %.1f ms is above %.0f ms\n", med, max_median);
        return 1;
    }
    return 0;
}
