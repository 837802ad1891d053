// Fuzz target for the picture decoders (libjpeg-turbo and libpng behind
// plat::image_decode): the car pictures, the background, the window icon and
// the user's own mycar.jpg go through it.
//
// fuzz/build_fuzzer.sh picture builds it with libFuzzer (clang) and runs it;
// linked with fuzz/replay_main.cpp it replays corpus files. Both builds run
// under AddressSanitizer, whose allocation hooks count the memory a picture
// costs, and hold each picture to 10 seconds (-timeout=10): a picture takes
// time for its pixels alone, and the largest takes about one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/image.h"

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

// Heap bytes taken since counting began, and the most at any moment.
struct HeapCount {
    bool on = false;
    int64_t live = 0, peak = 0;
};
HeapCount g_heap;

void count_malloc(const volatile void*, size_t size) {
    if (!g_heap.on) return;
    g_heap.live += int64_t(size);
    g_heap.peak = std::max(g_heap.peak, g_heap.live);
}

void count_free(const volatile void* p) {
    if (g_heap.on) g_heap.live -= int64_t(__sanitizer_get_allocated_size(p));
}

// A picture costs its pixels (4 bytes each) and a small constant; a JPEG that
// keeps its coefficients while it reads (progressive, CMYK at full
// resolution) at most twice its pixels more.
constexpr int64_t kWorkingBytes = 8 << 20;

int64_t heap_bound(std::string_view bytes, plat::PictureSize header) {
    const bool decodable = header.known() && header.width <= plat::kMaxPictureSide &&
                           header.height <= plat::kMaxPictureSide;
    const int64_t pixels = decodable ? int64_t(header.width) * header.height * 4 : 0;
    const bool jpeg = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xD8';
    return (jpeg ? 3 : 1) * pixels + kWorkingBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int hooked = __sanitizer_install_malloc_and_free_hooks(count_malloc, count_free);
    if (!hooked) std::abort();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both ways out of the decoder: opaque pixels (pictures) and kept alpha (the icon).
    const plat::Alpha alpha = size % 2 ? plat::Alpha::Kept : plat::Alpha::Opaque;
    g_heap = {.on = true};
    plat::PictureSize header;
    const plat::Image img = plat::image_decode(bytes, alpha, nullptr, &header);
    g_heap.on = false;
    if (g_heap.peak > heap_bound(bytes, header)) std::abort();
    // Measuring alone finds the size the decode found on its way.
    if (plat::image_size(bytes) != header) std::abort();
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
