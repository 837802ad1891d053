// Time: a monotonic clock (replaceable by a fake one in tests), the program's
// one message timer, timed waits and the local date and time as text.
#pragma once
#include <functional>
#include <string>

namespace plat {

// The platform's clock: monotonic seconds, real or fake.
double now_seconds();
// Tests: make now_seconds() return *fake (nullptr restores the real clock). On
// the fake clock nothing sleeps: every wait below, wait_key() and the frame
// limiter move *fake forward to where the wait ends (or to the moment the
// message timer or a scripted key is due) and return at once.
void clock_use_fake(double* fake);

// The message timer: one period and one handler; runs only from pump() once its
// deadline has passed, never while a modal chooser is open. Created switched off;
// while on it runs again one period after each run.
void timer_create(double period_seconds, std::function<void()> handler);
void timer_on();    // (re)starts the period now
void timer_off();
bool timer_is_on();
// Run the handler if due (called by pump()); returns true when it ran.
bool timer_poll();
void timer_hold(bool held);  // modal choosers hold the timer back

// The waits sleep until they end or the window, the message timer or another
// program needs serving, never polling in between. They keep the window live.
// Timed wait; keys do not cut it short.
void delay(double seconds);
// Timed wait ended early by a key press (the key stays queued); true if a key ended it.
bool sleep_or_key(double seconds);

// Local date "mm-dd-yyyy" and time "hh:mm:ss".
std::string date_text();
std::string time_text();

}  // namespace plat
