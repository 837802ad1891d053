// What the calling thread did while a test measured real time, from the
// kernel's own counts: nanoseconds on a processor and waiting for one
// (/proc/thread-self/schedstat), and the times it went to sleep of its own
// accord (voluntary context switches). On a loaded machine the time waiting
// for a processor is the machine's, not the code's.
#pragma once
#include <sys/resource.h>

#include <cstdio>

struct ThreadTimes {
    double running = 0, waiting = 0;  // seconds
    long sleeps = 0;
};

inline ThreadTimes thread_times() {
    ThreadTimes t;
    unsigned long long run_ns = 0, wait_ns = 0;
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(f, "%llu %llu", &run_ns, &wait_ns) != 2) run_ns = wait_ns = 0;
        std::fclose(f);
    }
    t.running = double(run_ns) * 1e-9;
    t.waiting = double(wait_ns) * 1e-9;
    rusage u{};
    if (getrusage(RUSAGE_THREAD, &u) == 0) t.sleeps = u.ru_nvcsw;
    return t;
}
