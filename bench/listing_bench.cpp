// The data-file listing over generated folders: one reading of the folder,
// the listing file, and every data file paired with its datalog.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

#include "../tests/support/data_folder_maker.h"
#include "shell/data_file_selector.h"
#include "shell/shell_state.h"

namespace {

void BM_ListDataFolder(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    const fs::path folder = fs::temp_directory_path() / ("qv_bench_listing_" + std::to_string(state.range(0)));
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "DATFILES");
    folder_maker::make_data_folder((folder / "DATFILES").string(), int(state.range(0)));
    fs::current_path(folder);
    for (auto _ : state) {
        list_data_files();
        benchmark::DoNotOptimize(g_shell.data_file_count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::current_path(previous, ec);
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_ListDataFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
