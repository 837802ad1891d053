// JPEG and PNG pictures drawn onto the canvas.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB (0xAARRGGBB where the alpha is kept)
    bool valid() const { return width > 0 && height > 0; }
};

// The size a picture declares in its header.
struct PictureSize {
    int width = 0, height = 0;
    bool known() const { return width > 0 && height > 0; }
    bool operator==(const PictureSize&) const = default;
};

// No picture wider or taller than this is decoded.
inline constexpr int kMaxPictureSide = 4096;

// The size a JPEG or PNG declares, read from its header without decoding its
// pixels (also when it exceeds kMaxPictureSide); unknown for anything else or
// a header that cannot be read.
PictureSize image_size(std::string_view bytes);

// Decode a JPEG or PNG picture of at most kMaxPictureSide pixels a side; a
// larger one is refused before decoding, and any other or damaged content
// gives an invalid image. Pixels are opaque unless the picture's alpha is kept.
enum class Alpha { Opaque, Kept };
Image image_decode(std::string_view bytes, Alpha alpha = Alpha::Opaque);

// Decode a picture file (as image_decode); a file that is missing or fails to decode gives an invalid image.
// The outcome, decoded or not, is cached by path, modification time and size.
Image image_load(const std::string& path);
// The size a picture file declares (as image_size), cached as image_load is.
PictureSize image_load_size(const std::string& path);

// Unscaled at (x, y), clipped. Raises 258 for an invalid image.
void image_put(const Image& img, int x, int y);
// Stretched over the whole canvas (nearest neighbour). Raises 258 for an invalid image.
void image_put_stretched(const Image& img);

void image_cache_clear();

}  // namespace plat
