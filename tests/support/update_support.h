// Test helpers of the update: a fresh working folder, a real HTTP server on
// loopback, and program images made from real programs of this machine.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace updtest {

// A fresh temporary folder that is the working folder while the object lives.
struct TempWorkdir {
    TempFolder folder;
    std::string path = folder.path().string(), previous = folder.previous().string();
};

// Python's http.server on 127.0.0.1 at a free port, serving `root`. A file X
// with a companion X.claim is sent with the Content-Length the companion holds
// (so a longer claim cuts the transfer short), or without any length when the
// companion holds "none" (the body ends as the connection closes). A file X
// with a companion X.trickle is sent with its length but one byte at a time,
// as many a second as the companion holds. Every request path is logged.
struct LoopbackServer {
    std::string root, log_path, script_path;
    pid_t pid = -1;
    int port = 0;
    explicit LoopbackServer(std::string root_folder);
    ~LoopbackServer();
    void stop();
    std::string base_url() const;
    std::vector<std::string> requests() const;
};

// Proxy variables unset; the update base link pointed at `base` (empty: unset).
void set_update_base(const std::string& base);
// A port on 127.0.0.1 where nothing listens.
int closed_port();

void write_file(const std::string& path, const std::string& data);
std::string read_file(const std::string& path);
// Every entry under `folder` (relative paths): file content, or "<dir>".
std::map<std::string, std::string> listing(const std::string& folder);

// This test program's own file, whole.
std::string whole_program_file();
// Where the last loadable segment of an ELF file of this machine ends.
size_t loadable_end(const std::string& file);
// Program images for this machine: /bin/true's loadable part (up to the end
// of its last loadable segment, no section headers); its header alone; the
// same for another machine.
std::string program_image();
std::string program_image_cut();
std::string program_image_foreign();

// The stand-in program image of tests/support/update_image_stub.cpp, asked
// for its version: 'p' answers "Quorvane " + `version` (four characters as
// the descriptor has them, " 9.5" answering "9.5"), 's' ends silently, 'h'
// never ends, 'e' answers and ends with status 3.
std::string answering_program(char behaviour, const std::string& version);
// That image answering 32.6, its program interpreter renamed to one that
// does not exist.
std::string program_without_interpreter();
// Where the C library this process runs with lies.
std::string c_library_path();

}  // namespace updtest
