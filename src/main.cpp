// Quorvane: the program starts here, in its own folder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "shell/shell_state.h"
#include "shell/start_up.h"
#include "update/update.h"

namespace {

// Every path of the program is relative to the folder that holds the executable.
void enter_program_folder(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    if (!ec && exe.has_parent_path()) std::filesystem::current_path(exe.parent_path(), ec);
}

}  // namespace

int main(int argc, char** argv) {
    // Asked for its version (the update checks a new program so): one line,
    // before any display, folder or file is touched.
    if (argc == 2 && std::strcmp(argv[1], kPrintVersionArgument) == 0) {
        const std::string line = program_version_line(kProgramVersionText) + "\n";
        const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
        return std::fflush(stdout) == 0 && written ? 0 : 1;
    }
    const bool earlier_version_restored = argc == 2 && std::strcmp(argv[1], kEarlierVersionRestoredArgument) == 0;
    enter_program_folder(argv[0]);
    start_up_first_half();
    run_program(earlier_version_restored);
    return 0;
}
