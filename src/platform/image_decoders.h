// The JPEG and PNG decoders behind plat::image_decode: libjpeg-turbo and
// libpng, each with its failures turned into a plain false.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/image.h"

namespace plat::detail {

// The size in a JPEG's or PNG's header; unknown for anything else.
PictureSize decoder_header(std::string_view bytes);

// Decode the picture whose header gave `size` into `out` (size.width x
// size.height pixels, 0xAARRGGBB; 0xFF where the picture has no alpha).
// False for damaged data, a header that disagrees with `size`, a colour
// layout the program does not draw, or a picture the decoder's memory or scan
// limits refuse; `out` then holds no meaning. A PNG is read up to its last
// row and no further: `png_bytes_read`, when given, receives how many of its
// bytes the library took.
bool decoder_pixels(std::string_view bytes, PictureSize size, uint32_t* out, size_t* png_bytes_read = nullptr);

}  // namespace plat::detail
