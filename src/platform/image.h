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
// pixels (also when it exceeds kMaxPictureSide); unknown for anything else, a
// header that cannot be read, or a broken picture (see image_decode).
PictureSize image_size(std::string_view bytes);

// Which declared sizes a caller has decoded (within kMaxPictureSide, which
// holds for every caller).
using SizeRule = bool (*)(PictureSize size);

// Decode a JPEG or PNG picture in one pass over its file: the size is read
// from its header, and only a picture of at most kMaxPictureSide pixels a side
// (and of a size `rule` takes, when given) has its pixels decoded; any other
// is refused before them. `declared`, when given, receives the size the
// header declares, as image_size gives it. Any other or damaged content gives
// an invalid image, and so does a broken picture: more than 1,000 pieces
// before its image data (a PNG's chunks, a JPEG's markers), which is refused
// after those pieces. Pixels are opaque unless the picture's alpha is kept.
enum class Alpha { Opaque, Kept };
Image image_decode(std::string_view bytes, Alpha alpha = Alpha::Opaque, SizeRule rule = nullptr,
                   PictureSize* declared = nullptr);

// Decode a picture file (as image_decode, opaque); a file that is missing or
// fails to decode gives an invalid image. The outcome, decoded, refused for
// its size or failed, is cached by path, modification time and size.
Image image_load(const std::string& path, SizeRule rule = nullptr, PictureSize* declared = nullptr);

// Unscaled at (x, y), clipped. Raises 258 for an invalid image.
void image_put(const Image& img, int x, int y);
// Stretched over the whole canvas (nearest neighbour). Raises 258 for an invalid image.
void image_put_stretched(const Image& img);

void image_cache_clear();

}  // namespace plat
