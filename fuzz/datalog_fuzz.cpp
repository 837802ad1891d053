// Fuzz target for the datalog reader, binning and verdict, with the field
// reader checked against the text-to-number rule.
//
// Built with libFuzzer (clang) as fuzz/build_fuzzer.sh builds its target.
// Compiled with QV_FUZZ_REPLAY it is an ordinary program that replays corpus
// files or folders given as arguments (CI runs it under the sanitizers).
#include <cstddef>
#include <cstdint>

#include "datalog/datalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return datalog_fuzz_one(data, size);
}

#ifdef QV_FUZZ_REPLAY
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {
int replay_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) {
        std::cerr << "cannot read " << p << "\n";
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int failures = 0, count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) { failures += replay_file(e.path()); ++count; }
        } else {
            failures += replay_file(p);
            ++count;
        }
    }
    std::cout << "replayed " << count << " inputs\n";
    return failures ? 1 : 0;
}
#endif
