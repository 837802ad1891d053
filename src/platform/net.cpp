/*
 * Downloads a link into a local file, either through libcurl in this process or through a spawned
 * `curl` program. Both routes pass the same scheme check, write into an exclusive temporary file
 * beside the target, and rename it over the target only on success. The libcurl route runs its
 * write and progress callbacks over one shared Sink holding the descriptor, the byte cap, the
 * bytes so far and a failure flag. The program route instead polls the child with waitpid while
 * watching the file's size and the user's stop request. Both read the file-wide low-speed limit
 * when a transfer starts.
 */
#include "platform/net.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/x11_shared.h"

// posix_spawnp gets this so the child inherits the program's environment.
extern char** environ;

// The build sets it (CMake cache variable QV_UPDATE_BASE_URL).
#ifndef QV_UPDATE_BASE_URL
#define QV_UPDATE_BASE_URL ""
#endif

namespace plat {

const char* const kUpdateBaseUrl = QV_UPDATE_BASE_URL;

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kMaxRedirects = 10;
// How often a running transfer lets the window be served.
constexpr double kPumpPeriod = 0.01;

// Starts with the struct's defaults (1024 bytes over 30 s); set_low_speed_limit({}) restores them,
// and each transfer reads it when it starts.
LowSpeedLimit g_low_speed;


// Host of an "http://" link; empty when the link carries user information.
std::string http_host(std::string_view url) {
    std::string_view rest = url.substr(7);
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // An empty host matches no loopback name, so user information in the base link refuses plain
    // http.
    if (authority.find('@') != std::string_view::npos) return {};
    std::string_view host;
    // A bracketed IPv6 host: "[::1]:8080" gives "::1".
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    std::string out;
    for (char c : host) out += ascii_lower(c);
    return out;
}

// Any https link passes; plain_out tells transfer() to let curl speak http for the first request.
bool scheme_allowed(std::string_view url, bool* plain_out) {
    *plain_out = false;
    if (starts_with_nocase(url, "https://")) return true;
    if (starts_with_nocase(url, "http://") && plain_http_allowed(url)) {
        *plain_out = true;
        return true;
    }
    return false;
}

// "a.txt" gives ".", "/a" gives "/", "d/a" gives "d".
std::string parent_folder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A fresh empty file beside `target`; -1 when none can be made.
int make_temp_beside(const std::string& target, std::string* temp_out) {
    // The pid and counter keep names apart, and O_EXCL ensures an existing file is never reused;
    // any error but EEXIST stops at once.
    static unsigned counter = 0;
    const std::string folder = parent_folder(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = folder + "/.qv-fetch-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++counter) + ".part";
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *temp_out = temp;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Move the finished temporary file over the target with the mode of a new
// file (it was made readable by its owner alone); the temporary never stays.
bool finish_temp(const std::string& temp, const std::string& target, bool ok) {
    // The mode is set before the rename, so the target name never shows a file readable by its
    // owner alone. The rename stays within one folder.
    if (ok) ok = ::chmod(temp.c_str(), new_file_mode()) == 0;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // This makes the rename itself durable; its result does not change the answer.
    sync_path(parent_folder(target));
    return true;
}

struct Sink {
    int fd = -1;
    uint64_t max_bytes = 0;
    uint64_t written = 0;
    bool failed = false;
    double last_pump = 0;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    size_t total = size * count, done = 0;
    // A body larger than the file may be ends the transfer as a failed one.
    if (total > sink->max_bytes - sink->written) {
        sink->failed = true;
        return 0;
    }
    sink->written += total;
    while (done < total) {
        ssize_t n = ::write(sink->fd, data + done, total - done);
        // A write of zero bytes counts as failure so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->failed = true;
            return 0;  // curl aborts the transfer
        }
        done += size_t(n);
    }
    // Any other count makes curl end with a write error.
    return total;
}

// Serves the window; a non-zero answer ends the transfer as a failed one.
int serve_window(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    Sink* sink = static_cast<Sink*>(user);
    const double now = detail::real_seconds();
    // Pumps at most every 10 ms; fetch sets last_pump just before the transfer.
    if (now - sink->last_pump >= kPumpPeriod) {
        sink->last_pump = now;
        pump();
    }
    // The stop request is checked on every call, not only when the window was served.
    return transfer_stop_asked() ? 1 : 0;
}

void curl_init_once() {
    static std::once_flag once;
    // call_once runs the global init a single time even if fetches start on several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool transfer(const std::string& url, bool plain, Sink* sink) {
    curl_init_once();
    CURL* h = curl_easy_init();
    if (!h) return false;
    // One failed option leaves ok false and skips the transfer. Redirects may only go to https
    // even when the first link is plain http. Loopback bypasses proxies. The size option rejects
    // announced sizes early; write_body enforces the rest. NOPROGRESS 0 is what makes curl call
    // serve_window.
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, plain ? "http,https" : "https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, g_low_speed.bytes) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, g_low_speed.seconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink->max_bytes)) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, sink) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, serve_window) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_XFERINFODATA, sink) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    // sink->failed catches a body that write_body refused.
    if (ok) ok = curl_easy_perform(h) == CURLE_OK && !sink->failed;
    if (ok) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // Only a 2xx final status counts as success.
        ok = status >= 200 && status < 300;
    }
    curl_easy_cleanup(h);
    return ok;
}

}  // namespace

LowSpeedLimit low_speed_limit() { return g_low_speed; }
void set_low_speed_limit(LowSpeedLimit limit) { g_low_speed = limit; }

// key_queued leaves Esc in the queue, so the caller still sees it afterwards.
bool transfer_stop_asked() { return close_requested() || key_queued(Key::ch(chr::Esc)); }

std::string update_base_url() {
    const char* env = std::getenv(kUpdateBaseUrlVariable);
    std::string base = (env && *env) ? env : kUpdateBaseUrl;
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

std::string update_link(std::string_view remote_name) {
    const std::string base = update_base_url();
    return base.empty() ? base : base + std::string(remote_name);
}

bool plain_http_allowed(std::string_view url) {
    const char* env = std::getenv(kUpdateBaseUrlVariable);
    // Only the environment variable enables plain http; the build's setting never does.
    if (!env || !*env) return false;
    std::string base = env;
    if (base.back() != '/') base += '/';
    if (!starts_with_nocase(base, "http://") || !starts_with_nocase(url, base)) return false;
    const std::string host = http_host(base);
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

bool fetch(const std::string& url, const std::string& local_name, uint64_t max_bytes) {
    bool plain = false;
    // A name ending in '/' names a folder, not a file.
    if (local_name.empty() || local_name.back() == '/' || !scheme_allowed(url, &plain)) return false;
    // Pumping first lets an Esc or close request made just now be seen.
    pump();
    if (transfer_stop_asked()) return false;
    std::string temp;
    Sink sink;
    sink.max_bytes = max_bytes;
    sink.fd = make_temp_beside(local_name, &temp);
    if (sink.fd < 0) return false;
    sink.last_pump = detail::real_seconds();
    bool ok = transfer(url, plain, &sink);
    // Syncing before close puts the data on disk before the rename makes it visible.
    if (ok) ok = ::fsync(sink.fd) == 0;
    if (::close(sink.fd) != 0) ok = false;
    return finish_temp(temp, local_name, ok);
}

bool fetch_with_curl_program(const std::string& url, const std::string& local_name, uint64_t max_bytes) {
    bool plain = false;
    if (local_name.empty() || local_name.back() == '/' || !scheme_allowed(url, &plain)) return false;
    pump();
    if (transfer_stop_asked()) return false;
    std::string temp;
    // The file is made and closed only to reserve a name; the program opens it by path.
    int fd = make_temp_beside(local_name, &temp);
    if (fd < 0) return false;
    ::close(fd);

    // --disable must come first: no configuration file may switch a rule off.
    std::vector<std::string> args = {
        "curl",
        "--disable",
        "--silent",
        "--fail",
        "--location",
        "--max-redirs", std::to_string(kMaxRedirects),
        "--proto", plain ? "=http,https" : "=https",
        "--proto-redir", "=https",
        "--noproxy", "localhost,127.0.0.1,::1",
        "--connect-timeout", std::to_string(kConnectTimeoutSeconds),
        "--speed-limit", std::to_string(g_low_speed.bytes),
        "--speed-time", std::to_string(g_low_speed.seconds),
        "--max-filesize", std::to_string(max_bytes),
        "--globoff",
        "--output", temp,
        "--url", url,
    };
    // argv points into the strings of args, which must outlive the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing of ours beyond those three reaches it.
    pid_t pid = 0;
    // If the close-from action or the spawn fails, ok is false and finish_temp removes the
    // reserved file.
    bool ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
              posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);

    // The program's own limit holds only where the size is announced: the file
    // is watched as it grows, and the program stopped once it is too large.
    const auto too_large = [&] {
        struct stat st;
        return ::stat(temp.c_str(), &st) == 0 && uint64_t(st.st_size) > max_bytes;
    };
    if (ok) {
        int status = 0;
        bool stopped = false;
        for (;;) {
            // WNOHANG returns 0 while the child still runs; EINTR just polls again.
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            if (r < 0 && errno != EINTR) {
                status = -1;
                break;
            }
            if (!stopped && (too_large() || transfer_stop_asked())) {
                ::kill(pid, SIGKILL);
                stopped = true;
            }
            pump();
            ::usleep(2000);
        }
        // The last size check catches growth past the cap between the final poll and the exit.
        ok = !stopped && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !too_large();
    }
    // With no descriptor of its own, the file is synced by path before the rename.
    if (ok) ok = sync_path(temp);
    return finish_temp(temp, local_name, ok);
}

}  // namespace plat
