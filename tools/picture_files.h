// Writing JPEG and PNG files with libjpeg-turbo and libpng, for the resource
// maker, the tests (their fixtures and golden images) and the benchmarks.
// Pixels are 0xAARRGGBB, row by row. Each writer returns false when the file
// cannot be written, and then leaves no file behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace picture_files {

enum class PngLayout { Rgba, Rgb, Grey, GreyAlpha, Palette };

struct PngOptions {
    PngLayout layout = PngLayout::Rgba;
    int bit_depth = 8;        // 8, or 16 (samples v written as v * 257); a palette is always 8
    bool interlaced = false;  // Adam7
    // Zero bytes that the image data's one zlib stream carries on after the
    // last row (of the last pass): nothing a reader needs, about a thousandth
    // of its size in the file, and all of it to inflate for a reader that goes
    // on to the stream's end.
    uint64_t zeros_after_rows = 0;
    // Empty private chunks ("prIv", 12 bytes each) between the header and the
    // image data: nothing a reader needs, each one a piece it walks.
    uint64_t empty_chunks_before_data = 0;
};

// A palette picture takes at most 256 different pixels (alpha in a tRNS chunk).
bool write_png(const std::string& path, int w, int h, const std::vector<uint32_t>& argb, PngOptions options = {});
// The same file's bytes; empty when the picture cannot be written.
std::string png_bytes(int w, int h, const std::vector<uint32_t>& argb, PngOptions options = {});

enum class JpegColour { YCbCr, Grey, AdobeCmyk };

struct JpegOptions {
    int quality = 90;
    JpegColour colour = JpegColour::YCbCr;  // AdobeCmyk: the inks of RGB with no black, stored inverted
    bool progressive = false;
    // Empty comment markers (4 bytes each) right after the start marker:
    // nothing a reader needs, each one a piece it walks.
    uint64_t empty_comments_after_start = 0;
};

bool write_jpg(const std::string& path, int w, int h, const std::vector<uint32_t>& argb, JpegOptions options = {});
// The same file's bytes; empty when the picture cannot be written.
std::string jpg_bytes(int w, int h, const std::vector<uint32_t>& argb, JpegOptions options = {});

}  // namespace picture_files
