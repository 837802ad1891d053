#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/golden.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/image.h"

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

TEST_F(ImageTest, DecodesJpegToOpaquePixels) {
    const std::string p = path("pic.jpg");
    ASSERT_TRUE(golden::write_jpg(p, 16, 8, blocks(16, 8, 0xFFC83214u, 0xFF1450C8u), 100));
    const Image img = image_load(p);
    ASSERT_TRUE(img.valid());
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 8);
    ASSERT_EQ(img.pixels.size(), 128u);
    EXPECT_TRUE(near(img.pixels[3 * 16 + 3], 0xFFC83214u)) << std::hex << img.pixels[3 * 16 + 3];
    EXPECT_TRUE(near(img.pixels[3 * 16 + 12], 0xFF1450C8u)) << std::hex << img.pixels[3 * 16 + 12];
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

// Only JPEG and PNG are read, no larger than the side cap, and a JPEG whose
// Huffman tables the decoder could not hold is refused before decoding.
TEST_F(ImageTest, OnlySoundJpegAndPngPicturesDecode) {
    const std::string jpg = path("own.jpg"), png = path("own.png");
    ASSERT_TRUE(golden::write_jpg(jpg, 16, 8, blocks(16, 8, 0xFFC83214u, 0xFF1450C8u), 90));
    ASSERT_TRUE(golden::write_png(png, 4, 4, std::vector<uint32_t>(16, 0xFF102030u)));
    const std::string own = read_file(jpg);
    const size_t dht = own.find("\xFF\xC4"), sof = own.find("\xFF\xC0"), sos = own.find("\xFF\xDA");
    ASSERT_NE(dht, std::string::npos);
    ASSERT_NE(sof, std::string::npos);
    ASSERT_NE(sos, std::string::npos);
    ASSERT_EQ(own[dht + 4], '\x00');  // the segment opens with the first DC table
    auto patched = [&](size_t at, std::string bytes) { return std::string(own).replace(at, bytes.size(), bytes); };

    struct Case {
        const char* name;
        std::string bytes;
        bool valid, tables_sound;
    };
    const Case cases[] = {
        {"own JPEG", own, true, true},
        {"own PNG", read_file(png), true, true},
        {"DHT counts over 256", patched(dht + 5, std::string(16, '\xFF')), false, false},
        {"DC difference 16 bits wide", patched(dht + 5, '\x01' + std::string(15, '\0') + '\x10'), false, false},
        {"DHT of class 2", patched(dht + 4, "\x20"), false, false},
        {"scan using tables never defined", patched(sos + 6, "\x22"), false, false},
        {"fill before the start marker", "\xFF" + patched(dht + 5, std::string(16, '\xFF')), false, false},
        {"wider than the cap", patched(sof + 7, "\x20\x01"), false, true},  // 8193
        {"BMP", "BM" + std::string(52, '\0'), false, true},
        {"GIF", "GIF89a" + std::string(20, '\0'), false, true},
    };
    for (const Case& c : cases) {
        std::ofstream(path("pic.jpg"), std::ios::binary | std::ios::trunc) << c.bytes;
        image_cache_clear();
        EXPECT_EQ(image_load(path("pic.jpg")).valid(), c.valid) << c.name;
        EXPECT_EQ(image_decode(c.bytes).valid(), c.valid) << c.name;
        EXPECT_EQ(jpeg_tables_sound(c.bytes), c.tables_sound) << c.name;
    }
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
