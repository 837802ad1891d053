#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/x11_shared.h"

extern char** environ;

namespace plat {

namespace {
// Children we started; only these are ever waited for.
std::vector<pid_t> g_children;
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

    char program[] = "xdg-open";
    char* argv[] = {program, doc.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, &attr, argv, environ) == 0) g_children.push_back(pid);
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

void exec_program(const std::string& path) {
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    ::execv(path.c_str(), argv);
}

}  // namespace plat
