// Target maps as the autotune's tests feed them in: a ramp of two-decimal
// targets and the text a spreadsheet puts on the clipboard for a map.
#pragma once
#include <cstdio>
#include <string>

#include "autotune/autotune.h"

namespace autotest {

// A map of two-decimal targets 10.00 + 0.05 N + 0.2 P (10.00 .. 14.75).
inline WorkGrid ramp_map() {
    WorkGrid m{};
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) m[size_t(n)][size_t(p)] = float((1000 + 5 * n + 20 * p) / 100.0);
    return m;
}

// 20 lines of the map's values as a spreadsheet copies them: five characters
// each ("12.50"), single TABs, each line ending CR LF.
inline std::string spreadsheet_text(const WorkGrid& m, const char* cell_format = "%05.2f") {
    std::string out;
    for (int p = 0; p < 20; ++p) {
        for (int n = 0; n < 20; ++n) {
            char buf[16];
            std::snprintf(buf, sizeof buf, cell_format, double(m[size_t(n)][size_t(p)]));
            if (n > 0) out += '\t';
            out += buf;
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace autotest
