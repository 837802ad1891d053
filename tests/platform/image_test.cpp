#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/golden.h"
#include "picture_files.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/image_decoders.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// A picture of w x h pixels whose value tells where it came from.
Image numbered(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.pixels.push_back(0xFF000000u | uint32_t(y << 12) | uint32_t(x));
    return img;
}

// Solid 8 x 8 blocks survive JPEG coding almost exactly.
std::vector<uint32_t> blocks(int w, int h, uint32_t a, uint32_t b) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = ((x / 8 + y / 8) % 2) ? b : a;
    return px;
}

bool near(uint32_t got, uint32_t want, int tol = 6) {
    if ((got >> 24) != 0xFF) return false;
    for (int shift : {0, 8, 16}) {
        const int d = int((got >> shift) & 255) - int((want >> shift) & 255);
        if (std::abs(d) > tol) return false;
    }
    return true;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv_image_test_" + std::to_string(getpid()));
        fs::create_directories(dir);
        image_cache_clear();
    }
    void TearDown() override {
        image_cache_clear();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

}  // namespace

// Every JPEG layout the program meets comes out as opaque RGB: colour
// (baseline and progressive), grey, and CMYK as Adobe writes it.
TEST_F(ImageTest, DecodesJpegLayoutsToOpaquePixels) {
    using picture_files::JpegColour;
    const uint32_t a = 0xFFC83214u, b = 0xFF1450C8u, grey_a = 0xFF5F5F5Fu, grey_b = 0xFF474747u;
    struct Case {
        const char* name;
        picture_files::JpegOptions options;
        uint32_t want_a, want_b;
    };
    const Case cases[] = {
        {"colour", {.quality = 100}, a, b},
        {"progressive", {.quality = 100, .progressive = true}, a, b},
        {"grey", {.quality = 100, .colour = JpegColour::Grey}, grey_a, grey_b},
        {"Adobe CMYK", {.quality = 100, .colour = JpegColour::AdobeCmyk}, a, b},
    };
    for (const Case& c : cases) {
        const std::string p = path("pic.jpg");
        ASSERT_TRUE(picture_files::write_jpg(p, 16, 8, blocks(16, 8, a, b), c.options)) << c.name;
        image_cache_clear();
        PictureSize declared;
        const Image img = image_load(p, nullptr, &declared);
        ASSERT_TRUE(img.valid()) << c.name;
        EXPECT_EQ(declared, (PictureSize{16, 8})) << c.name;
        EXPECT_EQ(img.width, 16);
        EXPECT_EQ(img.height, 8);
        ASSERT_EQ(img.pixels.size(), 128u);
        EXPECT_TRUE(near(img.pixels[3 * 16 + 3], c.want_a)) << c.name << " " << std::hex << img.pixels[3 * 16 + 3];
        EXPECT_TRUE(near(img.pixels[3 * 16 + 12], c.want_b)) << c.name << " " << std::hex << img.pixels[3 * 16 + 12];
    }
}

// PNG is exact in every layout: opaque for the pictures, with its alpha kept
// for the window icon (a layout without alpha is opaque).
TEST_F(ImageTest, DecodesPngLayoutsExactly) {
    using picture_files::PngLayout;
    const std::vector<uint32_t> colour = {0xFF102030u, 0x80C0FF01u, 0x00ABCDEFu, 0xFE000000u,
                                          0xFFFFFFFFu, 0x7F010203u};
    const std::vector<uint32_t> grey = {0xFF101010u, 0x80C0C0C0u, 0x00ABABABu, 0xFE000000u,
                                        0xFFFFFFFFu, 0x7F020202u};
    struct Case {
        const char* name;
        picture_files::PngOptions options;
        const std::vector<uint32_t>& pixels;
        bool has_alpha;
    };
    const Case cases[] = {
        {"RGBA", {}, colour, true},
        {"RGBA 16 bits, interlaced", {.bit_depth = 16, .interlaced = true}, colour, true},
        {"RGB", {.layout = PngLayout::Rgb}, colour, false},
        {"grey", {.layout = PngLayout::Grey}, grey, false},
        {"grey with alpha, 16 bits", {.layout = PngLayout::GreyAlpha, .bit_depth = 16}, grey, true},
        {"palette with transparency", {.layout = PngLayout::Palette}, colour, true},
    };
    for (const Case& c : cases) {
        const std::string p = path("pic.png");
        ASSERT_TRUE(picture_files::write_png(p, 3, 2, c.pixels, c.options)) << c.name;
        const std::string bytes = read_file(p);
        EXPECT_EQ(image_size(bytes), (PictureSize{3, 2})) << c.name;
        const Image opaque = image_decode(bytes), kept = image_decode(bytes, Alpha::Kept);
        ASSERT_TRUE(opaque.valid() && kept.valid()) << c.name;
        ASSERT_EQ(opaque.pixels.size(), 6u);
        ASSERT_EQ(kept.pixels.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(opaque.pixels[i], c.pixels[i] | 0xFF000000u) << c.name << " pixel " << i;
            EXPECT_EQ(kept.pixels[i], c.has_alpha ? c.pixels[i] : c.pixels[i] | 0xFF000000u) << c.name << " pixel " << i;
        }
    }
}

TEST_F(ImageTest, MissingOrUndecodableFilesGiveInvalidPictures) {
    EXPECT_FALSE(image_load(path("absent.jpg")).valid());
    std::ofstream(path("text.jpg")) << "not a picture at all";
    EXPECT_FALSE(image_load(path("text.jpg")).valid());
    fs::create_directories(dir / "folder.jpg");
    EXPECT_FALSE(image_load(path("folder.jpg")).valid());

    // A failed decode is remembered only while the file stays as it was.
    EXPECT_FALSE(image_load(path("text.jpg")).valid());
    ASSERT_TRUE(golden::write_jpg(path("text.jpg"), 16, 8, blocks(16, 8, 0xFFC83214u, 0xFF1450C8u), 90));
    EXPECT_TRUE(image_load(path("text.jpg")).valid());
}

// Only JPEG and PNG are read; damaged data of either fails as a whole (no
// picture), including the two hostile files of the fuzz corpus: a JPEG whose
// Huffman data shifts by 33 bits and a PNG that declares a 1 GiB data chunk.
TEST_F(ImageTest, DamagedOrForeignPicturesDoNotDecode) {
    const std::string jpg = path("own.jpg"), png = path("own.png");
    ASSERT_TRUE(golden::write_jpg(jpg, 16, 8, blocks(16, 8, 0xFFC83214u, 0xFF1450C8u), 90));
    ASSERT_TRUE(golden::write_png(png, 4, 4, std::vector<uint32_t>(16, 0xFF102030u)));
    const std::string own_jpg = read_file(jpg), own_png = read_file(png);
    const size_t dht = own_jpg.find("\xFF\xC4"), idat = own_png.find("IDAT");
    ASSERT_NE(dht, std::string::npos);
    ASSERT_NE(idat, std::string::npos);
    const auto patched = [](std::string bytes, size_t at, const std::string& with) {
        return bytes.replace(at, with.size(), with);
    };
    const std::string corpus = QV_SOURCE_DIR "/fuzz/corpus/picture/";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"JPEG cut short", own_jpg.substr(0, own_jpg.size() - 40)},
        {"JPEG with Huffman counts over 256", patched(own_jpg, dht + 5, std::string(16, '\xFF'))},
        {"JPEG of a 33-bit shift", read_file(corpus + "jpeg-shift33.jpg")},
        {"PNG cut short", own_png.substr(0, idat + 10)},
        {"PNG with a damaged data chunk", patched(own_png, idat + 6, "\x55")},
        {"PNG declaring a 1 GiB data chunk", read_file(corpus + "png-idat-1g.png")},
        {"BMP", "BM" + std::string(52, '\0')},
        {"GIF", "GIF89a" + std::string(20, '\0')},
    };
    for (const Case& c : cases) {
        std::ofstream(path("pic.jpg"), std::ios::binary | std::ios::trunc) << c.bytes;
        image_cache_clear();
        EXPECT_FALSE(image_load(path("pic.jpg")).valid()) << c.name;
        EXPECT_FALSE(image_decode(c.bytes).valid()) << c.name;
    }
}

// Texts, profiles, suggested palettes, calibrations and Exif data are skipped,
// never held: a picture carrying each of them, one text of 5 MiB, measures and
// decodes as it does without them. (What such chunks cost when they declare
// 2 GiB is bounded by the picture fuzzer's corpus replay.)
TEST_F(ImageTest, PngSideChunksAreSkippedNotHeld) {
    const std::vector<uint32_t> px = {0xFF102030u, 0xFFC0FF01u, 0xFFABCDEFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF010203u};
    ASSERT_TRUE(picture_files::write_png(path("plain.png"), 3, 2, px));
    const std::string plain = read_file(path("plain.png"));
    const auto chunk = [](const std::string& type, const std::string& data) {
        const std::string typed = type + data;
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : typed) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        const auto be = [](uint32_t v) {
            return std::string{char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
        };
        return be(uint32_t(data.size())) + typed + be(~crc);
    };
    // A literal's bytes, its zeros included.
    const auto raw = []<size_t n>(const char (&text)[n]) { return std::string(text, n - 1); };
    const std::string side = chunk("tEXt", raw("Comment\0") + std::string(5u << 20, 'x')) +
                             chunk("zTXt", raw("Comment\0\0x\x9c\x03\0\0\0\0\x01")) +
                             chunk("iTXt", raw("Comment\0\0\0en\0Comment\0text")) +
                             chunk("iCCP", raw("profile\0\0x\x9c\x03\0\0\0\0\x01")) +
                             chunk("sPLT", raw("palette\0\x08") + std::string(6 * 300, '\x7F')) +
                             chunk("pCAL", raw("cal\0\0\0\0\0\0\0\xFF\xFF\0\x02unit\0" "0\0" "1")) +
                             chunk("eXIf", raw("MM\0\x2A\0\0\0\x08\0\0"));
    const size_t after_header = 8 + 25;  // the signature, then the 25 bytes of IHDR
    const std::string carrying = plain.substr(0, after_header) + side + plain.substr(after_header);
    EXPECT_EQ(image_size(carrying), (PictureSize{3, 2}));
    const Image img = image_decode(carrying);
    ASSERT_TRUE(img.valid());
    EXPECT_EQ(img.pixels, px);
}

// A PNG is read up to its last row (of its last pass) and no further: image
// data that runs on after the rows, here 64 MiB of zeros in the same zlib
// stream (some 64 KB of the file), is neither inflated nor checked. The
// library is handed about what the picture alone takes, the pixels are whole,
// and the file may even end in the middle of what follows its rows.
TEST_F(ImageTest, PngReadingStopsAtTheLastRow) {
    using picture_files::PngLayout;
    const auto pattern = [](int w, int h, bool opaque) {
        std::vector<uint32_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.push_back((opaque ? 0xFF000000u : uint32_t((x * 7 + y) & 255) << 24) | uint32_t(x * 6) << 16 |
                             uint32_t(y * 13) << 8 | uint32_t((x ^ y) * 3));
        return px;
    };
    struct Case {
        const char* name;
        int w, h;
        picture_files::PngOptions options;
        bool opaque;
    };
    // Odd sizes: the last row of an interlaced picture is one its last pass skips.
    const Case cases[] = {
        {"RGB", 40, 20, {.layout = PngLayout::Rgb}, true},
        {"RGBA 16 bits, interlaced", 37, 19, {.bit_depth = 16, .interlaced = true}, false},
        {"palette with transparency", 16, 15, {.layout = PngLayout::Palette}, false},
    };
    for (Case c : cases) {
        const std::vector<uint32_t> px = pattern(c.w, c.h, c.opaque);
        const std::string plain = picture_files::png_bytes(c.w, c.h, px, c.options);
        c.options.zeros_after_rows = 64u << 20;
        const std::string padded = picture_files::png_bytes(c.w, c.h, px, c.options);
        ASSERT_FALSE(plain.empty()) << c.name;
        ASSERT_GT(padded.size(), 2 * plain.size() + 60000) << c.name;
        const std::string cut = padded.substr(0, padded.size() / 2);
        for (const std::string* bytes : {&padded, &cut}) {
            const char* which = bytes == &cut ? " cut off after its rows" : "";
            std::vector<uint32_t> out(px.size());
            const auto into_out = [](void* out, PictureSize) noexcept {
                return static_cast<std::vector<uint32_t>*>(out)->data();
            };
            size_t handed = 0;
            const detail::DecodeOutcome got = detail::decoder_read(*bytes, {into_out, &out}, &handed);
            ASSERT_EQ(got.size, (PictureSize{c.w, c.h})) << c.name << which;
            ASSERT_TRUE(got.decoded) << c.name << which;
            EXPECT_EQ(out, px) << c.name << which;
            EXPECT_LT(handed, plain.size() + 4096) << c.name << which;
            EXPECT_EQ(image_decode(*bytes, Alpha::Kept).pixels, px) << c.name << which;
        }
    }
}

// A picture is refused as broken after more than 1,000 pieces before its
// image data, whatever they are: empty private chunks in a PNG, empty
// comments or empty quantisation tables in a JPEG (which the JPEG library
// accepts one by one). A few hundred of them still load, and a PNG of exactly
// 1,000 chunks before its data (the header and 999) loads too. The refusal
// comes after those pieces: the library is handed a little more than 1,000
// chunks' worth of the PNG.
TEST_F(ImageTest, PicturesOfManyPiecesBeforeTheirDataAreRefused) {
    const std::vector<uint32_t> px = blocks(24, 16, 0xFFC83214u, 0xFF1450C8u);
    const auto empty_tables = [&](uint64_t count) {
        std::string jpg = picture_files::jpg_bytes(24, 16, px, {.quality = 100});
        std::string tables;
        for (uint64_t i = 0; i < count; ++i) tables += std::string("\xFF\xDB\x00\x02", 4);
        return jpg.insert(2, tables);
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"PNG, 300 empty private chunks", picture_files::png_bytes(24, 16, px, {.empty_chunks_before_data = 300}), true},
        {"PNG, 999 empty private chunks", picture_files::png_bytes(24, 16, px, {.empty_chunks_before_data = 999}), true},
        {"PNG, 1000 empty private chunks", picture_files::png_bytes(24, 16, px, {.empty_chunks_before_data = 1000}),
         false},
        {"PNG, 5000 empty private chunks", picture_files::png_bytes(24, 16, px, {.empty_chunks_before_data = 5000}),
         false},
        {"JPEG, 300 empty comments", picture_files::jpg_bytes(24, 16, px, {.quality = 100, .empty_comments_after_start = 300}), true},
        {"JPEG, 5000 empty comments", picture_files::jpg_bytes(24, 16, px, {.quality = 100, .empty_comments_after_start = 5000}),
         false},
        {"JPEG, 300 empty quantisation tables", empty_tables(300), true},
        {"JPEG, 5000 empty quantisation tables", empty_tables(5000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureSize declared;
        const Image img = image_decode(c.bytes, Alpha::Opaque, nullptr, &declared);
        EXPECT_EQ(img.valid(), c.loads);
        EXPECT_EQ(declared, (c.loads ? PictureSize{24, 16} : PictureSize{}));
        EXPECT_EQ(image_size(c.bytes), declared);
        if (c.loads) {
            EXPECT_TRUE(near(img.pixels[3 * 24 + 3], 0xFFC83214u));
        }
    }
    size_t handed = 0;
    const std::string many = picture_files::png_bytes(24, 16, px, {.empty_chunks_before_data = 5000});
    EXPECT_FALSE(detail::decoder_read(many, {}, &handed).size.known());
    EXPECT_LT(handed, 1002u * 12 + 100);
}

// The size is read from the header and anything above 4096 pixels a side is
// refused before decoding; its header still tells the size.
TEST_F(ImageTest, PicturesAbove4096PixelsASideAreRefused) {
    struct Case {
        int w, h;
        bool decodes;
    };
    for (const Case& c : {Case{4096, 1, true}, Case{4097, 1, false}, Case{1, 4097, false}}) {
        const std::vector<uint32_t> px(size_t(c.w) * size_t(c.h), 0xFF808080u);
        ASSERT_TRUE(golden::write_jpg(path("big.jpg"), c.w, c.h, px, 90));
        ASSERT_TRUE(golden::write_png(path("big.png"), c.w, c.h, px));
        for (const char* name : {"big.jpg", "big.png"}) {
            const std::string bytes = read_file(path(name));
            EXPECT_EQ(image_size(bytes), (PictureSize{c.w, c.h})) << name << " " << c.w << "x" << c.h;
            const Image img = image_decode(bytes);
            EXPECT_EQ(img.valid(), c.decodes) << name << " " << c.w << "x" << c.h;
            EXPECT_EQ(img.pixels.size(), c.decodes ? size_t(c.w) * size_t(c.h) : 0u);
        }
    }
    // A header alone that declares 60000 x 60000: its size, no pixels and no
    // attempt to hold them.
    std::string jpg = read_file(path("big.jpg"));
    const size_t sof = jpg.find("\xFF\xC0"), sos = jpg.find("\xFF\xDA");
    ASSERT_NE(sof, std::string::npos);
    ASSERT_NE(sos, std::string::npos);
    jpg.replace(sof + 5, 4, "\xEA\x60\xEA\x60");
    jpg.resize(sos + 2 + size_t(uint8_t(jpg[sos + 2]) << 8 | uint8_t(jpg[sos + 3])));
    EXPECT_EQ(image_size(jpg), (PictureSize{60000, 60000}));
    EXPECT_FALSE(image_decode(jpg).valid());
}

TEST_F(ImageTest, UsingAnInvalidPictureRaises258) {
    canvas_init(8, 8);
    const Image bad = image_load(path("absent.jpg"));
    Image short_buffer;  // claims a size its pixels do not have
    short_buffer.width = 4;
    short_buffer.height = 4;
    short_buffer.pixels.resize(3);
    for (const Image* img : {&bad, static_cast<const Image*>(&short_buffer)}) {
        try {
            image_put(*img, 0, 0);
            ADD_FAILURE() << "image_put did not raise";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code, 258);
        }
        try {
            image_put_stretched(*img);
            ADD_FAILURE() << "image_put_stretched did not raise";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code, 258);
        }
    }
}

TEST_F(ImageTest, CacheNoticesAChangedFile) {
    const std::string p = path("car.jpg");
    ASSERT_TRUE(golden::write_jpg(p, 16, 16, blocks(16, 16, 0xFFFF0000u, 0xFFFF0000u), 95));
    const Image first = image_load(p);
    ASSERT_TRUE(first.valid());
    EXPECT_TRUE(near(first.pixels[0], 0xFFFF0000u));
    EXPECT_EQ(image_load(p).pixels, first.pixels);

    // Same dimensions, other colour; the modification time is moved on explicitly
    // so the test does not depend on the file system's time resolution.
    ASSERT_TRUE(golden::write_jpg(p, 16, 16, blocks(16, 16, 0xFF0000FFu, 0xFF0000FFu), 95));
    struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    const Image second = image_load(p);
    ASSERT_TRUE(second.valid());
    EXPECT_TRUE(near(second.pixels[0], 0xFF0000FFu)) << std::hex << second.pixels[0];

    // A new size is noticed too, and a file that disappears is no longer served.
    ASSERT_TRUE(golden::write_jpg(p, 24, 8, blocks(24, 8, 0xFF00FF00u, 0xFF00FF00u), 95));
    EXPECT_EQ(image_load(p).width, 24);
    fs::remove(p);
    EXPECT_FALSE(image_load(p).valid());
}

TEST(ImagePut, UnscaledIsClippedAtEveryEdge) {
    const Image img = numbered(4, 3);
    struct Case { int x, y; } cases[] = {{-2, -1}, {4, 3}, {-1, 3}, {5, -2}, {2, 1}, {-100, 50}, {1000, 0}};
    for (const Case& c : cases) {
        canvas_init(6, 5);
        cls(0xFF123456u);
        image_put(img, c.x, c.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int ix = x - c.x, iy = y - c.y;
                const bool inside = ix >= 0 && iy >= 0 && ix < 4 && iy < 3;
                const uint32_t want = inside ? img.pixels[size_t(iy * 4 + ix)] : 0xFF123456u;
                EXPECT_EQ(get_pixel(x, y), want) << "at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
    }
}

TEST(ImagePut, StretchedCoversTheCanvasNearestNeighbour) {
    // 3 x 2 onto 12 x 8: every picture pixel becomes a 4 x 4 block.
    const Image img = numbered(3, 2);
    canvas_init(12, 8);
    const uint64_t gen = canvas().generation;
    image_put_stretched(img);
    EXPECT_EQ(canvas().generation, gen + 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(get_pixel(x, y), img.pixels[size_t((y / 4) * 3 + x / 4)]) << x << "," << y;

    // Shrinking 1200 x 768 onto 300 x 192 keeps the corners and samples block centres.
    const Image big = numbered(1200, 768);
    canvas_init(300, 192);
    image_put_stretched(big);
    EXPECT_EQ(get_pixel(0, 0), big.pixels[size_t(2 * 1200 + 2)]);
    EXPECT_EQ(get_pixel(299, 191), big.pixels[size_t(766 * 1200 + 1198)]);

    // An odd ratio still reaches both ends.
    const Image odd = numbered(5, 3);
    canvas_init(7, 11);
    image_put_stretched(odd);
    EXPECT_EQ(get_pixel(0, 0), odd.pixels[0]);
    EXPECT_EQ(get_pixel(6, 10), odd.pixels[14]);
}
