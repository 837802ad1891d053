// Data files for the tests, built from the record format (sample_file.h), and
// the clean state and scratch folder the tests run in.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/file_car_config.h"
#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "shell/shell_state.h"
#include "temp_folder.h"
#include "views/views_state.h"

namespace dftest {

inline std::string hex2(int v) { return hex_byte_text(v); }

using FileBuilder = DataFileBuilder;

// The state of a restart, with the map view options off: the tests of the views
// and the pages assume no split view, no markers and the base pulse table, where
// a start without Options.bin would switch the first two on and show the
// effective pulse.
inline void views_options_off() {
    g_views.igt_split_view = false;
    g_views.graph_markers = false;
    g_views.fuel_table_mode = FuelTableMode::BasePulse;
}

inline void fresh_state() {
    prog_clear_variables();
    views_options_off();
}

// Loads a built file as the selector would: fresh state, then the reader and
// the car configuration the file carries.
inline bool load(const std::string& bytes, const std::string& name = "mymap.dat") {
    fresh_state();
    g_datafile.data_file_name = name;
    return open_data_file_bytes(bytes);
}

// A scratch program folder (DATFILES/ and Resources/) for the tests that write files.
class WorkFolder : public ::testing::Test {
protected:
    std::optional<TempFolder> folder_;
    std::filesystem::path dir;
    void SetUp() override {
        folder_.emplace();
        dir = folder_->path();
        std::filesystem::create_directory(dir / "DATFILES");
        std::filesystem::create_directory(dir / "Resources");
    }
    void TearDown() override { folder_.reset(); }
    static std::string slurp(const std::filesystem::path& p) {
        FILE* f = std::fopen(p.c_str(), "rb");
        if (!f) return "<missing>";
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    }
};

}  // namespace dftest
