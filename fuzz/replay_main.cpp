// The main of the corpus replay programs: an ordinary program that runs
// LLVMFuzzerTestOneInput once for each file given, or for each file of each
// folder given. CTest runs it on the seed corpora under ASan and UBSan, so a
// saved finding stays fixed without libFuzzer.
//
// A first argument -timeout=<seconds> bounds each input's time, as libFuzzer's
// flag of that name does: an input that takes longer ends the replay with
// status 70 and its name on the error output.
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The message the time bound writes, made before each input: a signal
// handler may only write it.
std::string g_timeout_message;

void on_timeout(int) {
    const ssize_t written = ::write(STDERR_FILENO, g_timeout_message.data(), g_timeout_message.size());
    (void)written;
    ::_exit(70);
}

int replay_file(const std::filesystem::path& p, unsigned timeout) {
    std::ifstream f(p, std::ios::binary);
    if (!f) {
        std::cerr << "cannot read " << p << "\n";
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    g_timeout_message = "timeout: " + p.string() + " took more than " + std::to_string(timeout) + " s\n";
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ::alarm(0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned timeout = 0;  // none
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "-timeout=", 9) == 0) {
        timeout = unsigned(std::strtoul(argv[1] + 9, nullptr, 10));
        first = 2;
        std::signal(SIGALRM, on_timeout);
    }
    int failures = 0, count = 0;
    for (int i = first; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) {
                    failures += replay_file(e.path(), timeout);
                    ++count;
                }
        } else {
            failures += replay_file(p, timeout);
            ++count;
        }
    }
    std::cout << "replayed " << count << " inputs\n";
    return failures || count == 0 ? 1 : 0;
}
