// Pictures: decoding through stb_image with a cache, and drawing them onto the
// canvas unscaled or stretched over it.
#include "platform/image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/canvas.h"
#include "platform/files.h"

#include <stb_image.h>

namespace plat {

namespace {

struct CacheEntry {
    int64_t mtime_ns = 0;
    int64_t size = 0;
    Image image;
};

std::unordered_map<std::string, CacheEntry> g_cache;

// An image whose pixel buffer does not match its size is as unusable as an
// invalid one: drawing it would read past the buffer.
void require_valid(const Image& img) {
    if (!img.valid() || img.pixels.size() < size_t(img.width) * size_t(img.height))
        raise_error(err::InvalidHandle);
}

Image decode(FILE* f) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_file(f, &w, &h, &channels, 4);
    Image img;
    if (!data) return img;
    if (w > 0 && h > 0) {
        const size_t count = size_t(w) * size_t(h);
        img.pixels.resize(count);
        const unsigned char* p = data;
        for (size_t i = 0; i < count; ++i, p += 4)
            img.pixels[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        img.width = w;
        img.height = h;
    }
    stbi_image_free(data);
    return img;
}

}  // namespace

// The file is opened once and both its identity (modification time and size)
// and its content are taken from that one open file. Only decoded pictures are
// cached; a file that fails to decode is tried again on the next load.
Image image_load(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rbe");  // closed at exec
    if (!f) {
        g_cache.erase(path);
        return {};
    }
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        g_cache.erase(path);
        return {};
    }
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const int64_t size = int64_t(st.st_size);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.mtime_ns == mtime && it->second.size == size) {
        std::fclose(f);
        return it->second.image;
    }
    Image img = decode(f);
    std::fclose(f);
    if (img.valid()) g_cache[path] = CacheEntry{mtime, size, img};
    else g_cache.erase(path);
    return img;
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
