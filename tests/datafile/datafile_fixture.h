// Builds data files from the record format for the tests: every record at its
// id and expected size with chosen payloads, note lines and line ends.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "datafile/datafile.h"
#include "shell/reference_tables.h"
#include "shell/shell_state.h"

namespace dftest {

inline std::string hex2(int v) {
    char t[3];
    std::snprintf(t, sizeof t, "%02X", v & 255);
    return t;
}

struct FileBuilder {
    std::array<std::string, 61> rec;   // whole record lines by slot
    std::vector<std::string> notes;
    std::string eol = "\r\n";
    bool notes_first = false;

    FileBuilder() {
        for (int s = 1; s <= kRecordCount; ++s) {
            std::string& r = rec[s];
            r = record_id_table[s];
            int bytes = (record_size_table[s] - 2) / 2;
            for (int k = 0; k < bytes; ++k) r += hex2((s * 31 + k * 17) & 0x7F);
        }
        // Axes: PIM 1000, 2000, ... 20000; RPM 400 .. 8000.
        for (int x = 0; x < 20; ++x) {
            set_word("8A", 2 * x, 1000 * (x + 1));
            set_word("8A", 40 + 2 * x, 400 * (x + 1));
        }
        // Special-function switches: on, off, on, off, off; each switch byte agrees.
        const int sw[5] = {0x00, 0xFF, 0x00, 0xFF, 0xFF};
        for (int i = 0; i < 5; ++i) set_byte("D6", i, sw[i]);
        set_byte("AB", 0, sw[0]);
        set_byte("A8", 0, sw[1]);
        set_byte("A9", 0, sw[2]);
        set_byte("AA", 0, sw[3]);
        for (int k = 0; k < 10; ++k) set_byte("AC", k, 0);
        set_byte("CB", 0, 2);
        // Car cells: switch-box "A", "B", "C", then c1 c2 "~" c4 c5.
        set_text("AD", 0, "ABC");
        set_byte("AD", 3, 48 + 1);              // fc3s_model
        set_byte("AD", 4, 48 + 2 + 8 + 64);     // flywheel, ignition bit 1, certified
        set_byte("AD", 5, '~');
        set_byte("AD", 6, 48 + 5 + 8 * 1 + 32); // air flow 5, thermostat 1, boost limiter
        set_byte("AD", 7, 48 + 1 + 4 + 64);     // ISC, octane, water injection
        set_text("F3", 0, "13B-REW ");
        set_text("F5", 0, "5.07 ");
        set_byte("F4", 0, 0x01);
    }

    std::string& r(const char* id) { return rec[record_slot_of(id)]; }
    void set_byte(const char* id, int n, int v) { r(id).replace(2 + 2 * n, 2, hex2(v)); }
    void set_word(const char* id, int n, int v) {
        set_byte(id, n, v & 255);
        set_byte(id, n + 1, (v >> 8) & 255);
    }
    void set_text(const char* id, int n, const std::string& t) {
        for (size_t i = 0; i < t.size(); ++i) set_byte(id, n + int(i), (unsigned char)t[i]);
    }

    std::string text() const {
        std::string out;
        auto put_notes = [&] {
            for (const auto& n : notes) out += n + eol;
        };
        if (notes_first) put_notes();
        for (int s = 1; s <= kRecordCount; ++s)
            if (!rec[s].empty()) out += rec[s] + eol;
        if (!notes_first) put_notes();
        return out;
    }

    // The file the writer makes of this one with nothing changed: records in
    // ascending id order with CR LF, notes with CR CR LF, the last with CR LF.
    std::string written_text() const {
        std::vector<std::string> lines;
        for (int s = 1; s <= kRecordCount; ++s)
            if (!rec[s].empty()) {
                std::string u = rec[s];
                std::transform(u.begin(), u.end(), u.begin(), ::toupper);
                lines.push_back(u);
            }
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const auto& l : lines) out += l + "\r\n";
        for (size_t i = 0; i < notes.size(); ++i) out += notes[i] + (i + 1 < notes.size() ? "\r\r\n" : "\r\n");
        return out;
    }
};

inline void fresh_state() {
    g_datafile = {};
    prog_clear_variables();
    set_defaults();
    set_reference_tables();
}

// Loads a built file as the selector would: fresh state, then the reader.
inline bool load(const std::string& bytes, const std::string& name = "mymap.dat") {
    fresh_state();
    g_datafile.data_file_name = name;
    return read_data_file_bytes(bytes);
}

// A scratch working folder with DATFILES/ for the tests that write files.
class WorkFolder : public ::testing::Test {
protected:
    std::filesystem::path old_cwd, dir;
    void SetUp() override {
        old_cwd = std::filesystem::current_path();
        char tmpl[] = "/tmp/qv_datafile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::create_directory(dir / "DATFILES");
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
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
