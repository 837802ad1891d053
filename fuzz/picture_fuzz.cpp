// Fuzz target for the picture decoders (libjpeg-turbo and libpng behind
// plat::image_decode): the car pictures, the background, the window icon and
// the user's own mycar.jpg go through it.
//
// fuzz/build_fuzzer.sh picture builds it with libFuzzer (clang) and runs it;
// linked with fuzz/replay_main.cpp it replays corpus files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both ways out of the decoder: opaque pixels (pictures) and kept alpha (the icon).
    const plat::Alpha alpha = size % 2 ? plat::Alpha::Kept : plat::Alpha::Opaque;
    const plat::Image img = plat::image_decode(bytes, alpha);
    const plat::PictureSize header = plat::image_size(bytes);
    if (!img.valid()) return 0;
    // A decoded picture is the size its header declares, within the limit.
    if (header != plat::PictureSize{img.width, img.height}) std::abort();
    if (img.width > plat::kMaxPictureSide || img.height > plat::kMaxPictureSide) std::abort();
    if (img.pixels.size() != size_t(img.width) * size_t(img.height)) std::abort();
    // Every pixel written in full: opaque where no alpha is kept, and read
    // (the sanitizer sees any uninitialised or out-of-bounds read).
    uint32_t all = 0;
    for (uint32_t px : img.pixels) {
        if (alpha == plat::Alpha::Opaque && (px >> 24) != 0xFF) std::abort();
        all ^= px;
    }
    volatile uint32_t keep = all;
    (void)keep;
    return 0;
}
