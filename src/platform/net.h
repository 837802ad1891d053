// Downloads: one routine over libcurl and one over the `curl` program, both
// with the same rules (HTTPS with verification, no downgrade on redirects,
// HTTP errors are failures, a whole file or none).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Where the update files live: the build's setting QV_UPDATE_BASE_URL, empty
// when the build names none. The environment variable QUORVANE_UPDATE_BASE_URL,
// when set and not empty, replaces it.
extern const char* const kUpdateBaseUrl;
inline constexpr const char* kUpdateBaseUrlVariable = "QUORVANE_UPDATE_BASE_URL";

// The base link in force, ending in "/"; empty when there is none.
std::string update_base_url();
// The base link followed by the remote file name; empty when there is no base link.
std::string update_link(std::string_view remote_name);

// Plain http is refused except for a link under the environment's base link
// when that base link points at this machine's loopback address.
bool plain_http_allowed(std::string_view url);

// The slowest transfer that goes on: one that brings fewer than `bytes` a
// second on average over `seconds` ends as a failed one.
struct LowSpeedLimit {
    long bytes = 1024;
    long seconds = 30;
};
LowSpeedLimit low_speed_limit();
// Tests: another limit (a shorter time); {} puts the program's own back.
void set_low_speed_limit(LowSpeedLimit limit);

// The user asks the running transfer to stop: Esc waits in the keyboard queue
// (it stays there) or the window's close was requested (it stays pending).
bool transfer_stop_asked();

// Fetch `url` into the file `local_name` (a relative or absolute Linux path).
// The transfer goes to a temporary file beside it that is renamed over
// `local_name` only when the whole body arrived with a success status and is
// at most `max_bytes` long; on any failure (a larger body included) no file of
// this transfer is left and an older file stays as it was. Connect timeout
// 30 s; a transfer below the low-speed limit fails, and so does one the user
// asks to stop (none starts while that is asked). The window is served
// meanwhile.
bool fetch(const std::string& url, const std::string& local_name, uint64_t max_bytes);

// The same through the `curl` program (found on PATH), run with an argument
// vector, only descriptors 0 to 2 (on /dev/null), and waited for; stopped
// once its output grows past `max_bytes` or the user asks to stop.
bool fetch_with_curl_program(const std::string& url, const std::string& local_name, uint64_t max_bytes);

}  // namespace plat
