// Drawing-layer figures: a full screen of text, the stretched background, an
// idle pass in which nothing changed, and reading pictures.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "frame_support.h"
#include "picture_files.h"
#include "platform/image.h"

namespace {

// A 547 x 226 picture, the size of a car picture: soft gradients with a grain.
std::vector<uint32_t> car_sized_picture() {
    constexpr int w = 547, h = 226;
    std::vector<uint32_t> px(size_t(w) * h);
    uint32_t noise = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const uint32_t grain = noise >> 28;
            px[size_t(y) * w + size_t(x)] = 0xFF000000u | (uint32_t(x * 240 / w) + grain) << 16 |
                                            (uint32_t(y * 240 / h) + grain) << 8 | (128 + grain);
        }
    return px;
}

using benchframe::open_screen;

void BM_FullScreenText(benchmark::State& state) {
    open_screen();
    plat::font_select(14);
    char line[151];
    for (int i = 0; i < 150; ++i) line[i] = char(33 + (i * 7) % 90);
    line[150] = 0;
    const plat::Color colours[] = {plat::rgb(255, 255, 255), plat::rgb(255, 200, 0),
                                   plat::rgb(0, 200, 255), plat::rgb(120, 255, 120)};
    for (auto _ : state) {
        plat::cls(plat::rgb(0, 0, 0));
        for (int row = 1; row <= 54; ++row) {
            plat::color(colours[row % 4]);
            plat::locate(row, 1);
            plat::print(std::string_view(line, 150));
        }
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}
BENCHMARK(BM_FullScreenText)->Unit(benchmark::kMillisecond);

void BM_StretchBackground(benchmark::State& state) {
    open_screen();
    plat::Image back = plat::image_load(QV_APP_DIR "/Resources/backscreen.jpg");
    for (auto _ : state) {
        plat::image_put_stretched(back);
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}
BENCHMARK(BM_StretchBackground)->Unit(benchmark::kMillisecond);

// Reading a 547 x 226 RGB PNG, the size of a car picture: as written (0), and
// with its image data running on after the rows for 600 MiB of zeros (a file
// of about 600 KB) or 10 GiB (about 10 MB). The reading stops at the last
// row, so all three take about the same time.
void BM_ReadPng(benchmark::State& state) {
    const std::string png = picture_files::png_bytes(
        547, 226, car_sized_picture(),
        {.layout = picture_files::PngLayout::Rgb, .zeros_after_rows = uint64_t(state.range(0)) << 20});
    for (auto _ : state) {
        const plat::Image img = plat::image_decode(png);
        if (!img.valid()) state.SkipWithError("the picture did not decode");
        benchmark::DoNotOptimize(img.pixels.data());
    }
    state.counters["file_KB"] = double(png.size()) / 1000;
}
BENCHMARK(BM_ReadPng)->Arg(0)->Arg(600)->Arg(10 << 10)->Unit(benchmark::kMillisecond);

// The car-sized picture as a PNG (kind 0) or a JPEG (kind 1), plain or with
// tiny pieces before its image data, each about 60 MB: 5 M empty private
// chunks after the PNG's header, 15.7 M empty comment markers after the
// JPEG's start marker. Made once for each kind and count.
const std::string& many_piece_picture(int64_t kind, bool many) {
    static std::string made[2][2];
    std::string& bytes = made[kind != 0][many];
    if (bytes.empty()) {
        bytes = kind == 0 ? picture_files::png_bytes(547, 226, car_sized_picture(),
                                                     {.layout = picture_files::PngLayout::Rgb,
                                                      .empty_chunks_before_data = many ? 5000000u : 0u})
                          : picture_files::jpg_bytes(547, 226, car_sized_picture(),
                                                     {.empty_comments_after_start = many ? 15700000u : 0u});
    }
    return bytes;
}

// Reading such a picture (/kind/many): more than 1,000 pieces before the
// image data make it a broken picture, refused after those pieces.
void BM_ReadManyPieces(benchmark::State& state) {
    const std::string& bytes = many_piece_picture(state.range(0), state.range(1) != 0);
    bool decoded = false;
    for (auto _ : state) {
        const plat::Image img = plat::image_decode(bytes);
        decoded = img.valid();
        benchmark::DoNotOptimize(img.pixels.data());
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["decoded"] = decoded;
}
BENCHMARK(BM_ReadManyPieces)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same pictures as the user's own car picture (mycar.jpg, whatever its
// content): page 0 redrawn with the picture read from its file each time,
// as after the file changed. The program's folder is stood in for by a
// scratch folder with the program's resources and mycar.jpg.
void BM_MyCarManyPieces(benchmark::State& state) {
    namespace fs = std::filesystem;
    benchframe::load_sample();
    const fs::path folder = fs::temp_directory_path() / ("qv_bench_mycar_" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    fs::create_directory_symlink(QV_APP_DIR "/Resources", folder / "Resources");
    {
        const std::string& bytes = many_piece_picture(state.range(0), state.range(1) != 0);
        std::ofstream(folder / "mycar.jpg", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    fs::current_path(folder);
    g_main.current_page = 0;
    for (auto _ : state) {
        plat::image_cache_clear();
        redraw_main_screen();
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
    fs::current_path(QV_APP_DIR);
    plat::image_cache_clear();
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_MyCarManyPieces)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_IdlePass(benchmark::State& state) {
    open_screen();
    plat::present();
    for (auto _ : state) {
        plat::pump();
        plat::present();
    }
    state.counters["uploads"] = double(plat::present_upload_count());
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

// Lines and a circle of absurd size are clipped to the canvas before they are
// walked: they take microseconds, not a walk over 1e12 points.
void BM_AbsurdLines(benchmark::State& state) {
    plat::canvas_init(50, 10);
    for (auto _ : state) {
        plat::line(-1e12, 5, 1e12, 5, plat::rgb(255, 255, 255));
        plat::line(-1e9, -1e9, 1e9, -5, plat::rgb(255, 0, 0));
        plat::line(1e15, 1e15, -1e15, -1e15, plat::rgb(255, 255, 0), 0x3333);
        plat::circle(25, 5, 1e9, plat::rgb(255, 0, 0));
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}
BENCHMARK(BM_AbsurdLines)->Unit(benchmark::kMicrosecond);

// One frame limiter pass at the real clock: the time per pass should be the
// period, 10 ms at 100 passes a second and 25 us at the dial sweep's 40,000.
void BM_LimitPass(benchmark::State& state) {
    open_screen();
    const int rate = int(state.range(0));
    plat::limit(rate);
    for (auto _ : state) plat::limit(rate);
}
BENCHMARK(BM_LimitPass)->Arg(100)->Arg(40000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
