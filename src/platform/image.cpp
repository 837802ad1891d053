// Pictures: decoding (libjpeg-turbo and libpng, see image_decoders.cpp) with a
// cache, and drawing them onto the canvas unscaled or stretched over it.
#include "platform/image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/image_decoders.h"

namespace plat {

namespace {

struct CacheEntry {
    int64_t mtime_ns = 0;
    int64_t size = 0;
    bool measured = false;  // the header read
    bool decoded = false;   // the pixels decoded, or failed to
    PictureSize header;
    Image image;
};

std::unordered_map<std::string, CacheEntry> g_cache;

// An image whose pixel buffer does not match its size is as unusable as an
// invalid one: drawing it would read past the buffer.
void require_valid(const Image& img) {
    if (!img.valid() || img.pixels.size() < size_t(img.width) * size_t(img.height))
        raise_error(err::InvalidHandle);
}

// The largest picture file read; far above any picture the program draws.
constexpr size_t kMaxPictureFileBytes = 64u << 20;

bool fits(PictureSize size, SizeRule rule) {
    return size.known() && size.width <= kMaxPictureSide && size.height <= kMaxPictureSide && (!rule || rule(size));
}

// The image a decode fills: its pixels are made once the header is read, for
// a size the rule takes. A failed allocation ends the decode and is raised
// after it, as one outside it would be.
struct ImageTarget {
    SizeRule rule;
    Image* image;
    bool out_of_memory;
};

uint32_t* image_buffer(void* context, PictureSize size) noexcept {
    auto* t = static_cast<ImageTarget*>(context);
    if (!fits(size, t->rule)) return nullptr;
    try {
        t->image->pixels.resize(size_t(size.width) * size_t(size.height));
    } catch (const std::bad_alloc&) {
        t->out_of_memory = true;
        return nullptr;
    }
    return t->image->pixels.data();
}

}  // namespace

PictureSize image_size(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxPictureFileBytes) return {};
    return detail::decoder_read(bytes).size;
}

Image image_decode(std::string_view bytes, Alpha alpha, SizeRule rule, PictureSize* declared) {
    if (declared) *declared = {};
    if (bytes.empty() || bytes.size() > kMaxPictureFileBytes) return {};
    Image img;
    ImageTarget target{rule, &img, false};
    const detail::DecodeOutcome got = detail::decoder_read(bytes, {image_buffer, &target});
    if (target.out_of_memory) throw std::bad_alloc();
    if (declared) *declared = got.size;
    if (!got.decoded) return {};
    if (alpha == Alpha::Opaque)
        for (uint32_t& px : img.pixels) px |= 0xFF000000u;
    img.width = got.size.width;
    img.height = got.size.height;
    return img;
}

namespace {

// Opens the file once and takes its identity (modification time and size) and
// its content from that one open file. The cached entry serves while the
// identity stays; `fill` brings a fresh or stale entry up to date from the
// content. A missing or unreadable file drops its entry and gives null.
template <typename Fill>
const CacheEntry* cached(const std::string& path, Fill fill) {
    FILE* f = std::fopen(path.c_str(), "rbe");  // closed at exec
    if (!f) {
        g_cache.erase(path);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        g_cache.erase(path);
        return nullptr;
    }
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const int64_t size = int64_t(st.st_size);
    CacheEntry& entry = g_cache[path];
    if (entry.mtime_ns != mtime || entry.size != size) {
        entry = CacheEntry{};
        entry.mtime_ns = mtime;
        entry.size = size;
    }
    if (!fill(entry, nullptr)) {
        std::string bytes;
        if (size <= int64_t(kMaxPictureFileBytes)) {
            bytes.assign(size_t(size), '\0');
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        }
        fill(entry, &bytes);
    }
    std::fclose(f);
    return &entry;
}

}  // namespace

// A file that does not decode, or whose size a caller does not take, is
// remembered too, so that a screen drawn again and again does not read it
// again until it changes.
Image image_load(const std::string& path, SizeRule rule, PictureSize* declared) {
    const CacheEntry* entry = cached(path, [rule](CacheEntry& e, const std::string* bytes) {
        if (e.decoded || (e.measured && !fits(e.header, rule))) return true;
        if (!bytes) return false;
        e.image = image_decode(*bytes, Alpha::Opaque, rule, &e.header);
        e.measured = true;
        e.decoded = fits(e.header, rule);
        return true;
    });
    if (declared) *declared = entry ? entry->header : PictureSize{};
    return entry && fits(entry->header, rule) ? entry->image : Image{};
}

void image_put(const Image& img, int x, int y) {
    require_valid(img);
    Canvas& cv = canvas();
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + img.width, cv.width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t(y) + img.height, cv.height);
    if (x0 < x1) {
        for (int64_t cy = y0; cy < y1; ++cy) {
            const uint32_t* src = img.pixels.data() + size_t(cy - y) * size_t(img.width) + size_t(x0 - x);
            uint32_t* dst = cv.pixels.data() + size_t(cy) * size_t(cv.width) + size_t(x0);
            std::memcpy(dst, src, size_t(x1 - x0) * sizeof(uint32_t));
        }
    }
    canvas_touch();
}

// Nearest neighbour, sampling each canvas pixel's centre. The column table is
// built once per (picture width, canvas width) pair and kept; rows that map to
// the same picture row are copied from the row above.
void image_put_stretched(const Image& img) {
    static std::vector<uint32_t> columns;
    static int columns_src = -1, columns_dst = -1;

    require_valid(img);
    Canvas& cv = canvas();
    const int W = cv.width, H = cv.height;
    if (W > 0 && H > 0) {
        if (columns_src != img.width || columns_dst != W) {
            columns.resize(size_t(W));
            for (int dx = 0; dx < W; ++dx)
                columns[size_t(dx)] = uint32_t((2 * int64_t(dx) + 1) * img.width / (2 * int64_t(W)));
            columns_src = img.width;
            columns_dst = W;
        }
        const uint32_t* col = columns.data();
        int64_t prev_sy = -1;
        for (int dy = 0; dy < H; ++dy) {
            const int64_t sy = (2 * int64_t(dy) + 1) * img.height / (2 * int64_t(H));
            uint32_t* dst = cv.pixels.data() + size_t(dy) * size_t(W);
            if (sy == prev_sy) {
                std::memcpy(dst, dst - W, size_t(W) * sizeof(uint32_t));
                continue;
            }
            const uint32_t* src = img.pixels.data() + size_t(sy) * size_t(img.width);
            for (int dx = 0; dx < W; ++dx) dst[dx] = src[col[dx]];
            prev_sy = sy;
        }
    }
    canvas_touch();
}

void image_cache_clear() { g_cache.clear(); }

}  // namespace plat
