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

// The largest picture file read; far above any picture the program draws.
constexpr uint64_t kMaxPictureFileBytes = 64ull << 20;

}  // namespace

// The decoder reads every byte of a Huffman table definition as its tables
// take them, also past the segment's stated end (zeros past the end of the
// data), so the walk below reads them the same way.
bool jpeg_tables_sound(std::string_view bytes) {
    size_t pos = 0;
    const auto byte_at = [&](size_t i) -> unsigned { return i < bytes.size() ? uint8_t(bytes[i]) : 0u; };
    const auto next = [&]() -> unsigned { return byte_at(pos++); };
    // A marker: 0xFF, any further 0xFF fill bytes, then its code.
    const auto marker_code = [&]() -> unsigned {
        unsigned m = next();
        while (m == 0xFF && pos < bytes.size()) m = next();
        return m;
    };
    // Not a JPEG to the decoder either (no start-of-image marker): nothing to check.
    if (next() != 0xFF || marker_code() != 0xD8) return true;
    bool defined[2][4] = {};  // DC and AC tables defined so far
    bool progressive = false;
    while (pos < bytes.size()) {
        // Bytes between segments are skipped up to a marker.
        if (next() != 0xFF) continue;
        const unsigned m = marker_code();
        if (m == 0xD9) return true;                                   // end of picture
        if (m == 0x00 || m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        const size_t start = pos;
        const unsigned length_high = next(), length_low = next();
        const int length = int(length_high << 8 | length_low);
        if (m == 0xC4) {
            int left = length - 2;
            while (left > 0) {
                const unsigned q = next();
                const unsigned table_class = q >> 4;
                if (table_class > 1 || (q & 15) > 3) return false;
                defined[table_class][q & 15] = true;
                unsigned count = 0;
                for (int i = 0; i < 16; ++i) count += next();
                if (count > 256) return false;
                // A DC difference is at most 15 bits wide.
                for (unsigned i = 0; i < count; ++i)
                    if (next() > 15 && table_class == 0) return false;
                left -= 17 + int(count);
            }
        }
        if (length < 2) return false;
        if (m == 0xC2) progressive = true;
        if (m == 0xDA) {
            // Each component of a scan decodes with tables defined before it (a
            // progressive scan with its DC or its AC table only).
            const unsigned components = byte_at(start + 2);
            const bool dc_scan = byte_at(start + 3 + 2 * components) == 0;
            for (unsigned k = 0; k < components; ++k) {
                const unsigned selectors = byte_at(start + 4 + 2 * k);
                const unsigned dc = selectors >> 4, ac = selectors & 15;
                if (dc > 3 || ac > 3) return false;
                if ((!progressive || dc_scan) && !defined[0][dc]) return false;
                if ((!progressive || !dc_scan) && !defined[1][ac]) return false;
            }
        }
        pos = start + size_t(length);
        if (m == 0xDA) {
            // Coded data up to the next marker: 0xFF 0x00 is a data byte, 0xFF 0xD0-0xD7
            // a restart, runs of 0xFF fill.
            while (pos < bytes.size()) {
                if (next() != 0xFF) continue;
                const unsigned c = marker_code();
                if (c != 0x00 && !(c >= 0xD0 && c <= 0xD7)) {
                    pos -= 2;  // back onto the marker (0xFF, code)
                    break;
                }
            }
        }
    }
    return true;
}

Image image_decode(std::string_view bytes) {
    Image img;
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX) || !jpeg_tables_sound(bytes)) return img;
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                int(bytes.size()), &w, &h, &channels, 4);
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

// The file is opened once and both its identity (modification time and size)
// and its content are taken from that one open file. The outcome is cached,
// a file that fails to decode as well, until the file's identity changes.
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
    Image img;
    if (size <= int64_t(kMaxPictureFileBytes)) {
        std::string bytes(size_t(size), '\0');
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        bytes.resize(got);
        img = image_decode(bytes);
    }
    std::fclose(f);
    // A file that does not decode is remembered too, so that a screen drawn
    // again and again does not read and check it again until it changes.
    g_cache[path] = CacheEntry{mtime, size, img};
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
