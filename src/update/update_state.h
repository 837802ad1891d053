// The software update's state: the flags the update run and the title screen
// share, and the values of one run.
#pragma once
#include <cstdint>
#include <string>

struct UpdateState {
    int download_via_shell = 0;      // -1: fetch with the curl program (Alt+U)
    // Shared with the title screen; kept from run to run until the wipe.
    float update_failed = 0;         // 0: a newer program was installed; -1: nothing was
    float update_failure_count = 0;  // failed runs since the start or the restart point

    // Values of one run: fresh at the start of every run.
    float program_version = 0;  // the running version the run compares with
    float up_to_date = 0;       // -1 when the descriptor offers nothing newer
    float offered_version = 0;
    int16_t fetch_missing = 0;  // 1 when the last fetched file is not there
    std::string descriptor_field;
};

extern UpdateState g_update;
