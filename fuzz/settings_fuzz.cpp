// Fuzz target for the two settings files, Myconfig.bin and Options.bin: the
// same bytes go through both readers. Whatever they hold, what the program
// then saves reads back to the very same values, and so to the same file text
// (the date of the last check stays on one line).
//
// fuzz/build_fuzzer.sh settings builds it with libFuzzer (clang) and runs it;
// linked with fuzz/replay_main.cpp it replays corpus files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_state.h"
#include "config/settings_files.h"
#include "update/update_status.h"
#include "views/views_state.h"

namespace {

// Start values of everything the two files hold (the shell's state is large
// and they hold only its date of the last update check).
void fresh_settings() {
    g_config = {};
    g_views = {};
    g_update_status.last_update_check = "Never";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    fresh_settings();
    read_car_config_text(bytes);
    const std::string config = car_config_file_text();
    read_car_config_text(config);
    if (g_config.config_fields_read != 16 || car_config_file_text() != config) std::abort();

    fresh_settings();
    read_session_options_text(bytes);
    const std::string options = session_options_file_text();
    if (std::count(options.begin(), options.end(), '\n') != 1) std::abort();
    read_session_options_text(options);
    if (session_options_file_text() != options) std::abort();
    return 0;
}
