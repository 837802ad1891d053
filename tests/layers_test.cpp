// The subsystems are layered: no file includes a header of a subsystem above
// its own. The order is the README's (Layout), top to bottom.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 11> kLayersTopDown = {
    "shell", "mainloop", "pages", "autotune", "datalog", "config",
    "views", "datafile", "update", "ui",     "platform"};

// Height of a subsystem (the platform 0), -1 for a folder that is none.
int height(const std::string& subsystem) {
    for (size_t i = 0; i < kLayersTopDown.size(); ++i)
        if (subsystem == kLayersTopDown[i]) return int(kLayersTopDown.size() - 1 - i);
    return -1;
}

TEST(Layers, NoFileIncludesASubsystemAboveItsOwn) {
    const fs::path src = fs::path(QV_SOURCE_DIR) / "src";
    const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/)");
    int files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), src);
        if (rel.begin() == rel.end() || std::next(rel.begin()) == rel.end()) continue;  // main.cpp
        const std::string own = rel.begin()->string();
        ASSERT_GE(height(own), 0) << own << " is not a subsystem of the layer order";
        ++files;
        std::ifstream in(e.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const int included = height(m[1]);
            if (included < 0) continue;  // a library's header
            EXPECT_LE(included, height(own)) << rel.string() << ":" << number << ": " << line;
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
