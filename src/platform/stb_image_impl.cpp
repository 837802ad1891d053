// The one translation unit that compiles the picture decoder: only the formats
// the program reads (its JPEG pictures and its PNG window icon), and no picture
// wider or taller than kMaxPictureSide. The build compiles this file with
// wrapping signed arithmetic (-fwrapv): a malformed picture whose coefficients
// overflow decodes to wrong pixels instead of undefined behaviour.
#include <cstring>

#include "platform/image.h"

namespace {
// The decoder copies zero bytes from or to a null pointer on some malformed
// files (an empty first data chunk of a PNG); a copy of nothing does nothing.
inline void* copy_bytes(void* to, const void* from, size_t count) {
    return count == 0 ? to : std::memcpy(to, from, count);
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS plat::kMaxPictureSide
#define STB_IMAGE_IMPLEMENTATION
#define memcpy copy_bytes
#include <stb_image.h>
#undef memcpy
#pragma GCC diagnostic pop
