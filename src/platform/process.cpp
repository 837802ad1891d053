#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/x11_shared.h"

extern char** environ;

namespace plat {

namespace {
// Children we started; only these are ever waited for.
std::vector<pid_t> g_children;

// Every descriptor from `first` on is closed by the next exec.
void mark_close_on_exec_from(int first) {
    if (::close_range(unsigned(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Kernels without that call: each descriptor listed for this process.
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const int fd = std::atoi(e->d_name);
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || fd < first || fd == ::dirfd(d)) continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(d);
}

// The words as exec takes them, ended by a null pointer.
std::vector<char*> argument_vector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

void open_document(const std::string& path) {
    std::string doc = resolve_case(path);
    if (!file_exists(doc)) return;
    if (doc[0] == '-') doc = "./" + doc;  // never read as an option

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return;
    // The viewer lives on its own: own session, default signal handling, nothing blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#else
    flags |= POSIX_SPAWN_SETPGROUP;
#endif
    posix_spawnattr_setflags(&attr, flags);
    // Only 0, 1 and 2 reach it: no file, window connection or descriptor we
    // inherited without close-on-exec.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        return;
    }
    if (posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0) {
        char program[] = "xdg-open";
        char* argv[] = {program, doc.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, program, &actions, &attr, argv, environ) == 0) g_children.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
}

namespace detail {
bool children_running() { return !g_children.empty(); }
}  // namespace detail

void reap_children() {
    for (size_t i = 0; i < g_children.size();) {
        int status = 0;
        pid_t r = ::waitpid(g_children[i], &status, WNOHANG);
        if (r == g_children[i] || (r < 0 && errno == ECHILD)) {
            g_children[i] = g_children.back();
            g_children.pop_back();
        } else {
            ++i;
        }
    }
}

void exec_program(const std::string& path, const std::vector<std::string>& args) {
    // The new program starts clean: the audio device is free for it, and no
    // descriptor of ours (X connections, files, what libraries hold, what we
    // inherited) reaches it; only 0, 1 and 2 stay.
    sound_close_device();
    mark_close_on_exec_from(3);
    std::vector<std::string> words = {path};
    words.insert(words.end(), args.begin(), args.end());
    ::execv(path.c_str(), argument_vector(words).data());
}

ProgramAnswer run_for_answer(const std::string& path, const std::vector<std::string>& args, double limit_seconds,
                             size_t max_output) {
    ProgramAnswer answer;
    std::vector<std::string> words = {path.find('/') == std::string::npos ? "./" + path : path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = argument_vector(words);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return answer;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attr) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return answer;
    }
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        ::close(out[0]);
        ::close(out[1]);
        return answer;
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    // Our environment without the display: a program that ignores its
    // arguments cannot open a window.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = 0;
    const bool prepared = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                          posix_spawn_file_actions_adddup2(&actions, out[1], 1) == 0 &&
                          posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
                          posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    answer.started = prepared && posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (!answer.started) {
        ::close(out[0]);
        return answer;
    }

    // Its output up to the end of the pipe, then its end, within the limit.
    // Its end is seen without reaping it: its process group keeps its number
    // while the leader is not reaped.
    const double deadline = detail::real_seconds() + limit_seconds;
    bool pipe_open = true, gone = false;
    int status = 0;
    for (;;) {
        if (!pipe_open) {
            siginfo_t info{};
            const int r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            answer.ended = r == 0 && info.si_pid == pid;
            gone = r < 0 && errno == ECHILD;
            if (answer.ended || gone) break;
        }
        const double left = deadline - detail::real_seconds();
        if (left <= 0) break;
        if (pipe_open) {
            pollfd p{out[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::min(left, 0.01) * 1000) + 1);
            if (ready > 0) {
                char buf[512];
                const ssize_t n = ::read(out[0], buf, sizeof buf);
                if (n > 0) {
                    const size_t room = max_output - std::min(max_output, answer.output.size());
                    answer.output.append(buf, std::min(room, size_t(n)));
                    if (size_t(n) > room) answer.output_cut = true;
                } else if (n == 0 || errno != EINTR) {
                    pipe_open = false;
                }
            }
        } else {
            detail::sleep_seconds(std::min(left, 0.002));
        }
        pump();
    }
    ::close(out[0]);
    if (!gone) {
        // Answered or over its time, nothing it started outlives it: the whole
        // group goes, then the leader is reaped (its exit status, when it had
        // ended, stays what it was).
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!answer.ended) return answer;
    if (WIFEXITED(status)) answer.exit_status = WEXITSTATUS(status);
    return answer;
}

}  // namespace plat
