// Writes the program's own sample data file and its datalog into a folder:
//   make_sample_data <folder> [file name]   (default name "Sample-FC3S.dat")
// The datalog takes the data file's name with ".txt", fits the file's axes
// and fuel maps, and is written around the target map the program generates
// for the sample car.
#include <cstdio>
#include <cstring>
#include <string>

#include "autotune/autotune.h"
#include "config/config_state.h"
#include "config/file_car_config.h"
#include "datafile/sample_file.h"
#include "datalog/datalog.h"
#include "datalog/log_generator.h"
#include "platform/files.h"
#include "shell/shell_state.h"

namespace {

bool write(const char* program, const std::string& path, const std::string& text) {
    int err = 0;
    if (plat::write_file_atomic(path, text, &err)) return true;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path.c_str(), std::strerror(err));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <folder> [file name]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string name = argc == 3 ? argv[2] : "Sample-FC3S.dat";
    const std::string text = sample_data_file_text();
    if (!write(argv[0], folder + name, text)) return 1;

    // The datalog is made from the file as the program decodes it.
    prog_clear_variables();
    g_datafile.data_file_name = name;
    if (!open_data_file_bytes(text)) {
        std::fprintf(stderr, "%s: the sample data file does not read back\n", argv[0]);
        return 1;
    }
    const std::string base = name.substr(0, name.rfind('.'));
    const DatalogSetup setup = datalog_setup(g_datafile, g_config.car_config);
    // Around the target map a first start generates for the sample car.
    const MapGrid target{generated_target_map(g_datafile.rpm_axis, g_datafile.pim_axis, g_config.car_config,
                                              g_config.session_options)};
    return write(argv[0], folder + base + ".txt", sample_datalog_text(setup, target)) ? 0 : 1;
}
