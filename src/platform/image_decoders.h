// The JPEG and PNG decoders behind plat::image_decode: libjpeg-turbo and
// libpng, each with its failures turned into a plain outcome.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/image.h"

namespace plat::detail {

// More pieces than this before the image data (a PNG's chunks before its
// first image data chunk, a JPEG's markers before its first scan, each counted
// from the file's start) make a broken picture; real ones have a handful.
inline constexpr int kMaxPiecesBeforeImage = 1000;

// Where a decode puts its pixels. Once the header is read, `buffer_for` gets
// the size it declares and answers with a buffer of width x height pixels,
// or with nullptr to read no further: the picture is then measured only. It
// is not asked for a picture of more than kMaxPictureSide pixels a side, and
// must not throw.
struct PixelTarget {
    uint32_t* (*buffer_for)(void* context, PictureSize size) = nullptr;
    void* context = nullptr;
};

struct DecodeOutcome {
    // The size the header declares; unknown for anything but a JPEG or PNG,
    // and for a header that cannot be read or is preceded by too many pieces.
    PictureSize size;
    // The target's buffer holds the whole picture (0xAARRGGBB; 0xFF where the
    // picture has no alpha). False for damaged data, a colour layout the
    // program does not draw, or a picture the decoder's memory or scan limits
    // refuse; the buffer then holds no meaning.
    bool decoded = false;
};

// Reads a JPEG or PNG in one pass over its pieces: the header, then, when the
// target gives a buffer, the pixels. A PNG is read up to its last row and no
// further: `png_bytes_read`, when given, receives how many of its bytes the
// library took.
DecodeOutcome decoder_read(std::string_view bytes, PixelTarget target = {}, size_t* png_bytes_read = nullptr);

}  // namespace plat::detail
