// What the data-file writer gets of the pages, the car configuration and the
// autotune, and what the pages and the session take back once it has written.
#pragma once
#include "datafile/datafile.h"

// The writer's requests as the pages, the car configuration and the autotune
// stand now (with the fuel map certified when `certify`).
WriterRequests current_writer_requests(bool certify = false);
// What a write left of the pages' requests and the session's switches, back
// into their state (the autotune's flags are the caller's).
void take_page_requests(const WriterRequests& after);
// The same into `p` and `t`.
struct PagesState;
struct SessionToggles;
void take_page_requests(const WriterRequests& after, PagesState& p, SessionToggles& t);
