/*
 * Supplies the program's clock, either the real monotonic one or a caller-owned fake value, along
 * with its single message timer, timed waits and the local date and time as text. timer_poll runs
 * the handler once its deadline has passed, but not while the timer is off, held or already
 * running. timer_due reports that same deadline so the waits know when to wake. delay and
 * sleep_or_key alternate pump() and idle_until() until their end time, and sleep_or_key also stops
 * when a new key is pushed.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>

#include "platform/screen.h"
#include "platform/x11_shared.h"

namespace plat {

namespace {

// Caller-owned fake time; null selects the real clock.
double* g_fake = nullptr;

struct MessageTimer {
    double period = 0;
    std::function<void()> handler;
    bool on = false;
    bool held = false;
    // Guards against re-entry when the handler itself pumps.
    bool running = false;  // inside the handler (a handler that waits pumps again)
    double deadline = 0;
};
MessageTimer g_timer;

std::tm local_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

double now_seconds() { return g_fake ? *g_fake : detail::real_seconds(); }

void clock_use_fake(double* fake) { g_fake = fake; }

namespace detail {

bool clock_is_fake() { return g_fake != nullptr; }

void clock_advance_to(double t) {
    // The fake clock only moves forward.
    if (g_fake && t > *g_fake) *g_fake = t;
}

double timer_due() {
    // Infinity tells waiters the timer needs no wake-up.
    if (!g_timer.on || g_timer.held || g_timer.running || !g_timer.handler)
        return std::numeric_limits<double>::infinity();
    return g_timer.deadline;
}

}  // namespace detail

void timer_create(double period_seconds, std::function<void()> handler) {
    g_timer.period = period_seconds;
    g_timer.handler = std::move(handler);
    // A new handler starts switched off; timer_on() must follow.
    g_timer.on = false;
}

void timer_on() {
    g_timer.on = true;
    g_timer.deadline = now_seconds() + g_timer.period;
}

void timer_off() { g_timer.on = false; }

bool timer_is_on() { return g_timer.on; }

bool timer_poll() {
    if (!g_timer.on || g_timer.held || g_timer.running || !g_timer.handler) return false;
    double now = now_seconds();
    if (now < g_timer.deadline) return false;
    // The next period starts now; the handler may switch the timer off or restart it.
    g_timer.deadline = now + g_timer.period;
    g_timer.running = true;
    g_timer.handler();
    g_timer.running = false;
    return true;
}

void timer_hold(bool held) { g_timer.held = held; }

void delay(double seconds) {
    const double until = now_seconds() + seconds;
    for (;;) {
        pump();
        if (now_seconds() >= until) return;
        detail::idle_until(until);
    }
}

bool sleep_or_key(double seconds) {
    const uint64_t start = detail::keys_push_count();
    const double until = now_seconds() + seconds;
    for (;;) {
        pump();
        // A changed push count means some key arrived during the wait.
        if (detail::keys_push_count() != start) return true;
        if (now_seconds() >= until) return false;
        detail::idle_until(until);
    }
}

std::string date_text() {
    std::tm tm = local_now();
    char buf[32];
    // tm_mon counts from 0 and tm_year from 1900.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return buf;
}

std::string time_text() {
    std::tm tm = local_now();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace plat
