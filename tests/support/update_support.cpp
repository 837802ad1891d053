/*
 * Gives the update tests a real HTTP server, a controlled environment and ELF program images.
 * LoopbackServer writes a Python script and an empty request log to a side folder, spawns python3
 * on it with stdout piped back, and learns the port from the first line the script prints; stop()
 * and the destructor end and reap it. The image helpers read real files (/bin/true, the stub
 * binary, this program) and edit ELF header fields or single bytes in place, keeping every length
 * so offsets stay valid.
 */
#include "update_support.h"

#include <arpa/inet.h>
#include <elf.h>
#include <link.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawnp so the server inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace updtest {

namespace {

// Binds port 0 so the system picks a free port, prints that port as the first line of stdout, and
// silences per-request logging. Each GET appends its path to the log before answering; the query
// is dropped before the file is looked up under root.
const char* kServerScript = R"PY(
import functools, http.server, os, sys, time
root, log = sys.argv[1], sys.argv[2]

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.path + "\n")
        path = os.path.join(root, self.path.split("?")[0].lstrip("/"))
        if os.path.isfile(path) and os.path.isfile(path + ".trickle"):
            with open(path, "rb") as f:
                data = f.read()
            with open(path + ".trickle") as f:
                rate = float(f.read().strip())
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.flush()
            try:
                for b in data:
                    self.wfile.write(bytes([b]))
                    self.wfile.flush()
                    time.sleep(1.0 / rate)
            except OSError:
                pass
            self.close_connection = True
            return
        if os.path.isfile(path) and os.path.isfile(path + ".claim"):
            with open(path, "rb") as f:
                data = f.read()
            with open(path + ".claim") as f:
                claim = f.read().strip()
            self.send_response(200)
            if claim != "none":
                self.send_header("Content-Length", claim)
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        super().do_GET()

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

std::string make_temp_folder(const char* stem) {
    std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp replaces the trailing six Xs in place, which is why the string's own buffer is
    // passed.
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    return t;
}

}  // namespace

LoopbackServer::LoopbackServer(std::string root_folder) : root(std::move(root_folder)) {
    // Script and log live beside root rather than inside it, so the served tree holds only what
    // the test put there, and the log exists empty before the first request.
    const std::string side = make_temp_folder("qv-update-server");
    log_path = side + "/requests.log";
    script_path = side + "/serve.py";
    write_file(script_path, kServerScript);
    write_file(log_path, "");

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child drops the read end.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string prog = "python3";
    std::vector<char*> argv = {prog.data(), script_path.data(), root.data(), log_path.data(), nullptr};
    int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is already closed, so the read loop below sees end of file if the
    // server exits; a failed spawn leaves pid at -1 so stop() signals nothing.
    if (rc != 0) {
        ::close(out[0]);
        pid = -1;
        throw std::runtime_error("cannot start python3");
    }
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // Reads until a newline arrives, each wait lasting up to 10 seconds; end of file or an error
    // stops early.
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buf[64];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    ::close(out[0]);
    // atoi takes the leading digits: "43117" and a newline give 43117, while empty output gives 0
    // and the server is stopped before throwing.
    port = std::atoi(line.c_str());
    if (port <= 0) {
        stop();
        throw std::runtime_error("the server did not report its port");
    }
}

LoopbackServer::~LoopbackServer() {
    stop();
    std::error_code ec;
    // Removes the side folder holding script and log; root is left to its owner.
    fs::remove_all(fs::path(log_path).parent_path(), ec);
}

void LoopbackServer::stop() {
    // pid is -1 after a failed start or an earlier stop, so repeated calls do nothing.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

std::string LoopbackServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// Reads the log afresh on each call: one path per line, in the order the server wrote them.
std::vector<std::string> LoopbackServer::requests() const {
    std::vector<std::string> out;
    std::istringstream in(read_file(log_path));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

void set_update_base(const std::string& base) {
    // Both spellings of every proxy variable are cleared, so no proxy setting of the environment
    // applies to the tests' requests.
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                          "NO_PROXY", "no_proxy"})
        ::unsetenv(v);
    if (base.empty())
        ::unsetenv("QUORVANE_UPDATE_BASE_URL");
    else
        ::setenv("QUORVANE_UPDATE_BASE_URL", base.c_str(), 1);
}

int closed_port() {
    // Binding to port 0 lets the system pick a free loopback port, which getsockname then reports.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);  // bound but never listening: closed again, nothing answers there
    return ntohs(a.sin_port);
}

void write_file(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::map<std::string, std::string> listing(const std::string& folder) {
    std::map<std::string, std::string> out;
    // Keys are paths relative to folder and the map is sorted, so two listings compare with ==.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        out[rel] = e.is_directory() ? "<dir>" : read_file(e.path().string());
    }
    return out;
}

std::string whole_program_file() {
    static const std::string file = read_file("/proc/self/exe");
    return file;
}

size_t loadable_end(const std::string& file) {
    ElfW(Ehdr) h;
    std::memcpy(&h, file.data(), sizeof h);
    size_t end = 0;
    // Each program header is copied out at e_phoff + k * sizeof(Phdr); the furthest p_offset +
    // p_filesz among PT_LOAD segments wins, so segments ending at 0x1000 and 0x3a50 give 0x3a50.
    for (size_t k = 0; k < h.e_phnum; ++k) {
        ElfW(Phdr) ph;
        std::memcpy(&ph, file.data() + h.e_phoff + k * sizeof ph, sizeof ph);
        if (ph.p_type == PT_LOAD) end = std::max(end, size_t(ph.p_offset + ph.p_filesz));
    }
    return end;
}

std::string program_image() {
    static const std::string image = [] {
        // A small program of the system up to the end of its last loadable
        // segment, without the section header table behind it: a complete
        // image the loader can run, far below the update's size cap (this test
        // program is not, in a sanitizer build).
        std::string file = read_file("/bin/true");
        const size_t end = loadable_end(file);
        ElfW(Ehdr) h;
        std::memcpy(&h, file.data(), sizeof h);
        // The section header table is cut off, so its offset, count and string index are zeroed
        // and the header points at nothing past the end.
        h.e_shoff = 0;
        h.e_shnum = 0;
        h.e_shstrndx = 0;
        std::memcpy(file.data(), &h, sizeof h);
        file.resize(end);
        return file;
    }();
    return image;
}

std::string program_image_cut() { return program_image().substr(0, sizeof(ElfW(Ehdr))); }

std::string program_image_foreign() {
    std::string image = program_image();
    ElfW(Ehdr) h;
    std::memcpy(&h, image.data(), sizeof h);
    // x86-64 becomes AArch64 and any other machine becomes x86-64, so the result always differs
    // from /bin/true's machine.
    h.e_machine = h.e_machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    std::memcpy(image.data(), &h, sizeof h);
    return image;
}

std::string answering_program(char behaviour, const std::string& version) {
    static const std::string stub = read_file(QV_UPDATE_IMAGE_STUB);
    const std::string marker = "QV-STUB-ANSWER:p:32.6;";
    std::string image = stub;
    // Offset 15 of the marker holds the behaviour and offsets 17 to 20 the version, so ('e', "
    // 9.5") gives QV-STUB-ANSWER:e: 9.5; and the stub, skipping the space, answers Quorvane 9.5. A
    // version that is not four characters long throws, so the file's length never changes.
    const size_t at = image.find(marker);
    if (at == std::string::npos || version.size() != 4) throw std::runtime_error("no answer marker in the stub");
    image[at + 15] = behaviour;
    image.replace(at + 17, 4, version);
    return image;
}

std::string program_without_interpreter() {
    std::string image = answering_program('p', "32.6");
    ElfW(Ehdr) h;
    std::memcpy(&h, image.data(), sizeof h);
    for (size_t k = 0; k < h.e_phnum; ++k) {
        ElfW(Phdr) ph;
        std::memcpy(&ph, image.data() + h.e_phoff + k * sizeof ph, sizeof ph);
        if (ph.p_type != PT_INTERP) continue;
        // "/lib64/ld-linux-x86-64.so.2" becomes "/lib64/qd-linux-x86-64.so.2".
        const size_t slash = image.rfind('/', ph.p_offset + ph.p_filesz - 1);
        if (slash == std::string::npos || slash < ph.p_offset) throw std::runtime_error("interpreter name");
        // One letter changes and the length stays, so the path still fits its segment.
        image[slash + 1] = 'q';
        return image;
    }
    throw std::runtime_error("the stub names no interpreter");
}

std::string c_library_path() {
    std::string path;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (fs::path(name).filename().string().rfind("libc.so", 0) != 0) return 0;
            *static_cast<std::string*>(out) = name;
            return 1;
        },
        &path);
    if (path.empty()) throw std::runtime_error("no C library");
    return path;
}

}  // namespace updtest
