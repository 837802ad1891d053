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

// Fetch `url` into the file `local_name` (a relative or absolute Linux path).
// The transfer goes to a temporary file beside it that is renamed over
// `local_name` only when the whole body arrived with a success status and is
// at most `max_bytes` long; on any failure (a larger body included) no file of
// this transfer is left and an older file stays as it was. Connect timeout
// 30 s; aborted when less than 1 byte a second arrives for 60 s.
bool fetch(const std::string& url, const std::string& local_name, uint64_t max_bytes);

// The same through the `curl` program (found on PATH), run with an argument
// vector, its output discarded, and waited for; stopped once its output grows
// past `max_bytes`.
bool fetch_with_curl_program(const std::string& url, const std::string& local_name, uint64_t max_bytes);

}  // namespace plat
