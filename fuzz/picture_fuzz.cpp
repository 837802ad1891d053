// Fuzz target for the picture decoder: the car pictures, the background and
// the user's own mycar.jpg go through plat::image_decode.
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
    const plat::Image img = plat::image_decode(bytes);
    if (!img.valid()) return 0;
    if (img.width > plat::kMaxPictureSide || img.height > plat::kMaxPictureSide) std::abort();
    if (img.pixels.size() != size_t(img.width) * size_t(img.height)) std::abort();
    // Every pixel opaque: the decoder's buffer was read in full.
    for (uint32_t px : img.pixels)
        if ((px >> 24) != 0xFF) std::abort();
    // A JPEG the table check refuses never decodes.
    if (!plat::jpeg_tables_sound(bytes)) std::abort();
    return 0;
}
