// Golden-image checks for drawing tests: a canvas region compared with a PNG
// committed under tests/platform/golden/ (or another folder, matches_in).
//
// On a mismatch the actual image and a diff image (matching pixels dimmed,
// differing ones red) are written to golden_failures/ beside the test
// executable and the check fails. With QV_UPDATE_GOLDEN=1 in the environment
// the expected PNGs are rewritten in the source tree instead.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

// Region (x, y, w, h) of the canvas against golden/<name>.png.
::testing::AssertionResult matches(const std::string& name, int x, int y, int w, int h);
// The whole canvas.
::testing::AssertionResult matches(const std::string& name);
// Region against <folder>/<name>.png, folder relative to the source tree
// (for example "tests/views/golden").
::testing::AssertionResult matches_in(const std::string& folder, const std::string& name, int x,
                                      int y, int w, int h);

// Pixels are 0xAARRGGBB, row-major. Return false when the file cannot be written.
bool write_png(const std::string& path, int w, int h, const std::vector<uint32_t>& argb);
bool write_jpg(const std::string& path, int w, int h, const std::vector<uint32_t>& argb,
               int quality);

}  // namespace golden
