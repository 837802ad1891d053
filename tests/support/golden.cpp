/*
 * Compares a region of the canvas with a PNG stored in the source tree, or rewrites that PNG when
 * QV_UPDATE_GOLDEN is "1". The two matches overloads fill in the whole canvas or the default
 * folder and pass on to matches_in, which does all the work. It reads the canvas pixels, decodes
 * the expected file with the program's own decoder, and on a mismatch writes actual and diff PNGs
 * into golden_failures. The PNG and JPEG writers only pass on to picture_files.
 */
#include "golden.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/canvas.h"

#include "picture_files.h"
#include "platform/files.h"
#include "platform/image.h"

namespace fs = std::filesystem;

namespace golden {

namespace {

// Prints "0x" and eight uppercase hex digits, so 0xFF00FF00 prints as "0xFF00FF00"; the 16-byte
// buffer holds those ten characters and the terminator.
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

fs::path failure_dir() {
    std::error_code ec;
    // On Linux this link names the running executable; if it can't be read, the folder goes under
    // the current directory instead. A failure to create the folder is ignored through ec.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path dir = (ec ? fs::current_path() : exe.parent_path()) / "golden_failures";
    fs::create_directories(dir, ec);
    return dir;
}

}  // namespace

bool write_png(const std::string& path, int w, int h, const std::vector<uint32_t>& argb) {
    return picture_files::write_png(path, w, h, argb);
}

bool write_jpg(const std::string& path, int w, int h, const std::vector<uint32_t>& argb,
               int quality) {
    return picture_files::write_jpg(path, w, h, argb, {.quality = quality});
}

::testing::AssertionResult matches(const std::string& name) {
    return matches(name, 0, 0, plat::canvas().width, plat::canvas().height);
}

::testing::AssertionResult matches(const std::string& name, int x, int y, int w, int h) {
    return matches_in("tests/platform/golden", name, x, y, w, h);
}

::testing::AssertionResult matches_in(const std::string& folder, const std::string& name, int x,
                                      int y, int w, int h) {
    // Row-major like the PNG: canvas pixel (x+i, y+j) lands at index j*w+i. The size_t casts keep
    // w*h from overflowing int.
    std::vector<uint32_t> actual(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) actual[size_t(j) * size_t(w) + size_t(i)] = plat::get_pixel(x + i, y + j);

    const fs::path expected_path = fs::path(QV_SOURCE_DIR) / folder / (name + ".png");
    const char* update = std::getenv("QV_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the file, and it then succeeds without comparing anything.
    if (update && std::string(update) == "1") {
        if (!write_png(expected_path.string(), w, h, actual))
            return ::testing::AssertionFailure() << "could not write " << expected_path;
        return ::testing::AssertionSuccess() << "rewrote " << expected_path;
    }

    const fs::path out = failure_dir();
    const std::string actual_path = (out / (name + ".actual.png")).string();
    // Read with the program's own decoder, alpha and all.
    std::string bytes;
    // Reads at most 64 MiB (64u << 20). A file that can't be read leaves bytes empty, the decode
    // gives an invalid image, and the next branch fails.
    plat::read_regular_file(expected_path.string(), 64u << 20, bytes);  // missing: no bytes
    const plat::Image expected = plat::image_decode(bytes, plat::Alpha::Kept);
    const int ew = expected.width, eh = expected.height;
    if (!expected.valid()) {
        write_png(actual_path, w, h, actual);
        return ::testing::AssertionFailure()
               << name << ": no expected image " << expected_path << " (actual written to "
               << actual_path << "; run with QV_UPDATE_GOLDEN=1 to create it)";
    }
    // Has to come before the loop, which indexes expected.pixels with actual's indices.
    if (ew != w || eh != h) {
        write_png(actual_path, w, h, actual);
        return ::testing::AssertionFailure() << name << ": expected " << ew << "x" << eh
                                             << ", rendered " << w << "x" << h;
    }

    std::vector<uint32_t> diff(actual.size());
    size_t bad = 0;
    int first_x = -1, first_y = -1;
    uint32_t first_want = 0, first_got = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const uint32_t want = expected.pixels[i];
        // Example of the dimming: 0xFF8040C0 >> 2 is 0x3FE01030. The mask drops bits shifted in
        // from the next channel, leaving 0xFF201030.
        if (want == actual[i]) {
            // Matching pixels: the expected image at a quarter of its brightness.
            diff[i] = 0xFF000000u | ((want >> 2) & 0x003F3F3Fu);
        } else {
            diff[i] = 0xFFFF0000u;
            // True only for the first mismatch, so the earliest differing pixel is reported; i=25
            // with w=10 gives (5, 2).
            if (bad++ == 0) {
                first_x = int(i % size_t(w));
                first_y = int(i / size_t(w));
                first_want = want;
                first_got = actual[i];
            }
        }
    }
    const std::string diff_path = (out / (name + ".diff.png")).string();
    if (bad == 0) {
        // Leftovers of an earlier failure would only mislead.
        std::error_code ec;
        fs::remove(actual_path, ec);
        fs::remove(diff_path, ec);
        return ::testing::AssertionSuccess();
    }

    // Write failures are ignored here, and the assertion fails either way.
    write_png(actual_path, w, h, actual);
    write_png(diff_path, w, h, diff);
    return ::testing::AssertionFailure()
           << name << ": " << bad << " pixel(s) differ; first at (" << first_x << ", " << first_y
           << ") expected " << hex(first_want) << " got " << hex(first_got) << "; see "
           << actual_path << " and " << diff_path;
}

}  // namespace golden
