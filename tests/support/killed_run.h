// What the tests of a killed run look at: the files a folder holds, and the
// number of a process that has ended (whose leftovers a start may settle).
#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// The regular files of `folder`, by name, with their contents, and its
// symbolic links as "-> <target>".
inline std::map<std::string, std::string> files_in(const std::string& folder) {
    std::map<std::string, std::string> got;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.is_symlink()) {
            got[e.path().filename().string()] = "-> " + std::filesystem::read_symlink(e.path()).string();
            continue;
        }
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        got[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return got;
}

// A process number that no process has: a child's, once it has ended.
inline pid_t ended_process() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}
