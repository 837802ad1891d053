// Quorvane: the program starts here, in its own folder.
#include <filesystem>

#include "shell/start_up.h"

namespace {

// Every path of the program is relative to the folder that holds the executable.
void enter_program_folder(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    if (!ec && exe.has_parent_path()) std::filesystem::current_path(exe.parent_path(), ec);
}

}  // namespace

int main(int, char** argv) {
    enter_program_folder(argv[0]);
    start_up_first_half();
    run_program();
    return 0;
}
