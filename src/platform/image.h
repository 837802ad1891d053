// JPEG (and other stb_image formats) pictures drawn onto the canvas.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB
    bool valid() const { return width > 0 && height > 0; }
};

// Decode a picture; a file that is missing or fails to decode gives an invalid image.
// Decoded pictures are cached by path, modification time and size.
Image image_load(const std::string& path);

// Unscaled at (x, y), clipped. Raises 258 for an invalid image.
void image_put(const Image& img, int x, int y);
// Stretched over the whole canvas (nearest neighbour). Raises 258 for an invalid image.
void image_put_stretched(const Image& img);

void image_cache_clear();

}  // namespace plat
