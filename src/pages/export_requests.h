// What the data-file writer gets of the pages, the car configuration and the
// autotune, and what the pages and the session take back once it has written.
#pragma once
#include "datafile/datafile.h"

// The writer's requests as the pages, the car configuration and the autotune
// stand now (with the fuel map certified when `certify`).
WriterRequests current_writer_requests(bool certify = false);
// The same for the pages' state `p` and the setup `g` (with the autotune's
// flags as they stand).
struct PagesState;
struct ConfigState;
WriterRequests writer_requests(const PagesState& p, const ConfigState& g, bool certify = false);
// What a write left of the pages' requests and the session's switches, back
// into their state (the autotune's flags are the caller's).
void take_page_requests(const WriterRequests& after);
// The same into `p` and `t`.
struct SessionToggles;
void take_page_requests(const WriterRequests& after, PagesState& p, SessionToggles& t);
