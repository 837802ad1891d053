// JPEG and PNG pictures drawn onto the canvas.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB
    bool valid() const { return width > 0 && height > 0; }
};

// Decode a JPEG or PNG picture of at most kMaxPictureSide pixels a side; any
// other or malformed content gives an invalid image.
inline constexpr int kMaxPictureSide = 8192;
Image image_decode(std::string_view bytes);
// False for a JPEG whose Huffman tables the decoder cannot hold or use: more
// than 256 codes in a table, a DC table with a difference wider than 15 bits,
// a table of an unknown class or slot, or a scan that uses a table not defined
// before it. Anything else (not a JPEG) passes.
bool jpeg_tables_sound(std::string_view bytes);

// Decode a picture file (as image_decode); a file that is missing or fails to decode gives an invalid image.
// The outcome, decoded or not, is cached by path, modification time and size.
Image image_load(const std::string& path);

// Unscaled at (x, y), clipped. Raises 258 for an invalid image.
void image_put(const Image& img, int x, int y);
// Stretched over the whole canvas (nearest neighbour). Raises 258 for an invalid image.
void image_put_stretched(const Image& img);

void image_cache_clear();

}  // namespace plat
