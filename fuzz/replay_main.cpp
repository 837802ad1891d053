// The main of the corpus replay programs: an ordinary program that runs
// LLVMFuzzerTestOneInput once for each file given, or for each file of each
// folder given. CTest runs it on the seed corpora under ASan and UBSan, so a
// saved finding stays fixed without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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
                if (e.is_regular_file()) {
                    failures += replay_file(e.path());
                    ++count;
                }
        } else {
            failures += replay_file(p);
            ++count;
        }
    }
    std::cout << "replayed " << count << " inputs\n";
    return failures || count == 0 ? 1 : 0;
}
