// Makes the program's own resource files: the background picture, the two
// sounds, the three car pictures of the car configuration page and the window
// icon. Run by the build with the Resources folder as its argument.
#include "picture_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// RGB bytes, row by row, as a JPEG of quality 90.
bool write_rgb_jpg(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    std::vector<uint32_t> argb(size_t(w) * size_t(h));
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return picture_files::write_jpg(path, w, h, argb);
}

// A dark blue-grey gradient with a faint diagonal grid: quiet behind text.
bool write_background(const std::string& path) {
    const int w = 1200, h = 768;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double t = double(y) / (h - 1);
            double r = 18 + 14 * t, g = 24 + 18 * t, b = 38 + 30 * t;
            double vignette = 1.0 - 0.35 * std::pow(std::hypot((x - w / 2.0) / w, (y - h / 2.0) / h) * 1.6, 2.0);
            bool grid = ((x + y) % 48 == 0) || ((x - y + 4800) % 48 == 0);
            double lift = grid ? 7 : 0;
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(std::clamp((r + lift) * vignette, 0.0, 255.0));
            p[1] = uint8_t(std::clamp((g + lift) * vignette, 0.0, 255.0));
            p[2] = uint8_t(std::clamp((b + lift) * vignette, 0.0, 255.0));
        }
    }
    return write_rgb_jpg(path, w, h, rgb);
}

void put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(x & 255); v.push_back((x >> 8) & 255); }
void put32(std::vector<uint8_t>& v, uint32_t x) { put16(v, x & 0xFFFF); put16(v, x >> 16); }

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    std::vector<uint8_t> f;
    auto tag = [&](const char* s) { f.insert(f.end(), s, s + 4); };
    uint32_t data_bytes = uint32_t(samples.size() * 2);
    tag("RIFF"); put32(f, 36 + data_bytes); tag("WAVE");
    tag("fmt "); put32(f, 16); put16(f, 1); put16(f, 1); put32(f, rate); put32(f, rate * 2);
    put16(f, 2); put16(f, 16);
    tag("data"); put32(f, data_bytes);
    for (int16_t s : samples) put16(f, uint16_t(s));
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    return std::fclose(out) == 0 && ok;
}

// Tones one after another, each with a short attack and an exponential decay.
std::vector<int16_t> tones(const std::vector<std::pair<double, double>>& notes, int rate, double level) {
    std::vector<int16_t> out;
    for (auto [freq, seconds] : notes) {
        int n = int(seconds * rate);
        for (int i = 0; i < n; ++i) {
            double t = double(i) / rate;
            double env = std::min(1.0, t / 0.005) * std::exp(-t * 6.0 / seconds);
            double s = freq > 0 ? std::sin(2 * kPi * freq * t) + 0.25 * std::sin(4 * kPi * freq * t) : 0;
            out.push_back(int16_t(std::lround(s * env * level * 32767 / 1.25)));
        }
    }
    return out;
}


// ---- Car pictures: flat drawings of our own, 547 x 226, on the page's grey.

struct Picture {
    int w, h;
    std::vector<uint8_t> rgb;
    Picture(int w_, int h_) : w(w_), h(h_), rgb(size_t(w_) * h_ * 3) {}
    void put(int x, int y, int r, int g, int b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = uint8_t(r); p[1] = uint8_t(g); p[2] = uint8_t(b);
    }
};

struct Pt { double x, y; };

// Even-odd scanline fill of a closed polygon.
void fill_polygon(Picture& pic, const std::vector<Pt>& pts, int r, int g, int b) {
    for (int y = 0; y < pic.h; ++y) {
        double yc = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            Pt a = pts[i], c = pts[(i + 1) % pts.size()];
            if ((a.y <= yc && c.y > yc) || (c.y <= yc && a.y > yc))
                xs.push_back(a.x + (yc - a.y) * (c.x - a.x) / (c.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x < int(std::ceil(xs[i + 1] - 0.5)); ++x) pic.put(x, y, r, g, b);
    }
}

void fill_ellipse(Picture& pic, double cx, double cy, double rx, double ry, int r, int g, int b) {
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1) pic.put(x, y, r, g, b);
        }
}

void wheel(Picture& pic, double cx, double cy, double radius) {
    fill_ellipse(pic, cx, cy, radius, radius, 24, 24, 26);
    fill_ellipse(pic, cx, cy, radius * 0.62, radius * 0.62, 150, 152, 158);
    fill_ellipse(pic, cx, cy, radius * 0.18, radius * 0.18, 70, 72, 76);
}

Picture grey_backdrop() {
    Picture pic(547, 226);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            int v = 96 + (y * 40) / pic.h;
            pic.put(x, y, v, v, v + 4);
        }
    // The floor line and a soft shadow under the car.
    fill_ellipse(pic, 273, 196, 230, 12, 70, 70, 74);
    return pic;
}

// A low, rounded coupe side view.
Picture rounded_coupe() {
    Picture pic = grey_backdrop();
    fill_polygon(pic, {{40, 170}, {44, 140}, {70, 128}, {170, 112}, {235, 74}, {330, 66},
                       {400, 84}, {470, 112}, {505, 126}, {512, 168}},
                 182, 30, 34);
    fill_polygon(pic, {{245, 80}, {325, 72}, {385, 88}, {400, 110}, {215, 112}}, 40, 46, 58);
    wheel(pic, 128, 170, 30);
    wheel(pic, 424, 170, 30);
    return pic;
}

// A wedge-shaped coupe with a long flat roof and pop-up lamps.
Picture wedge_coupe() {
    Picture pic = grey_backdrop();
    fill_polygon(pic, {{38, 168}, {40, 132}, {60, 124}, {178, 112}, {250, 72}, {360, 70},
                       {440, 98}, {500, 108}, {508, 166}},
                 214, 214, 210);
    fill_polygon(pic, {{262, 78}, {352, 76}, {420, 100}, {230, 108}}, 40, 46, 58);
    fill_polygon(pic, {{60, 124}, {120, 116}, {120, 124}, {62, 130}}, 60, 60, 64);
    wheel(pic, 126, 168, 29);
    wheel(pic, 420, 168, 29);
    return pic;
}

// A drag car: nose down, big rear slicks and a wheelie bar.
Picture drag_car() {
    Picture pic = grey_backdrop();
    fill_polygon(pic, {{470, 160}, {532, 164}, {532, 170}, {470, 170}}, 40, 40, 44);
    fill_polygon(pic, {{30, 170}, {34, 146}, {80, 134}, {190, 118}, {255, 78}, {350, 70},
                       {420, 86}, {480, 96}, {496, 150}, {470, 170}},
                 92, 40, 150);
    fill_polygon(pic, {{266, 84}, {346, 78}, {404, 94}, {238, 112}}, 40, 46, 58);
    fill_polygon(pic, {{440, 90}, {500, 82}, {504, 92}, {444, 98}}, 40, 40, 44);
    wheel(pic, 110, 176, 22);
    wheel(pic, 410, 162, 42);
    return pic;
}

bool write_picture(const std::string& path, const Picture& pic) {
    return write_rgb_jpg(path, pic.w, pic.h, pic.rgb);
}

// ---- The window icon: a dial with its needle on a rounded dark square, 64 x 64
// with alpha, each pixel sampled 4 x 4 times for smooth edges.

// Coverage colour of one sample point (x, y in 0..64), or none outside the square.
bool icon_sample(double x, double y, double rgba[4]) {
    const double c = 32, corner = 12;
    // Rounded square: distance outside the inner rectangle against the corner radius.
    const double qx = std::max(std::abs(x - c) - (c - 2 - corner), 0.0);
    const double qy = std::max(std::abs(y - c) - (c - 2 - corner), 0.0);
    if (std::hypot(qx, qy) > corner) return false;
    const double r = std::hypot(x - c, y - c - 4);
    const double angle = std::atan2(-(y - c - 4), x - c);  // counter-clockwise from the right
    double red = 22 + 10 * y / 64, green = 30 + 14 * y / 64, blue = 48 + 22 * y / 64;
    // The dial's arc from 210 down to -30 degrees in the program's highlight blue,
    // its last 60 degrees in red.
    const bool gap = angle < -kPi / 6 && angle > -5 * kPi / 6;
    if (r >= 19 && r <= 24 && !gap) {
        const bool hot = std::abs(angle) < kPi / 6;
        red = hot ? 235 : 28, green = hot ? 64 : 183, blue = hot ? 52 : 227;
    }
    // The needle, from the hub towards 45 degrees, and the hub.
    const double ux = std::cos(kPi / 4), uy = -std::sin(kPi / 4);
    const double along = (x - c) * ux + (y - c - 4) * uy, across = std::abs(-(x - c) * uy + (y - c - 4) * ux);
    if ((along >= 0 && along <= 20 && across <= 1.6 - along * 0.05) || r <= 4) red = 240, green = 240, blue = 236;
    rgba[0] += red, rgba[1] += green, rgba[2] += blue, rgba[3] += 255;
    return true;
}

bool write_icon(const std::string& path) {
    const int size = 64, n = 4;
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0};
            int hits = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) hits += icon_sample(x + (i + 0.5) / n, y + (j + 0.5) / n, sum);
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = hits ? uint8_t(std::lround(sum[k] / hits)) : 0;
            p[3] = uint8_t(std::lround(sum[3] / (n * n)));
        }
    std::vector<uint32_t> argb(size_t(size) * size);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = uint32_t(px[4 * i + 3]) << 24 | uint32_t(px[4 * i]) << 16 | uint32_t(px[4 * i + 1]) << 8 | px[4 * i + 2];
    return picture_files::write_png(path, size, size, argb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources <Resources folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = write_background(dir + "/backscreen.jpg");
    ok = write_wav(dir + "/sound1.wav", tones({{880, 0.12}, {0, 0.05}, {880, 0.12}}, 22050, 0.6), 22050) && ok;
    ok = write_wav(dir + "/sound2.wav", tones({{660, 0.09}, {880, 0.09}, {1320, 0.25}}, 44100, 0.5), 44100) && ok;
    ok = write_picture(dir + "/carongrey93b.jpg", rounded_coupe()) && ok;
    ok = write_picture(dir + "/carongreyrx7fc3s.jpg", wedge_coupe()) && ok;
    ok = write_picture(dir + "/carongreydrag.jpg", drag_car()) && ok;
    ok = write_icon(dir + "/quorvane_icon.png") && ok;
    if (!ok) std::fprintf(stderr, "make_resources: could not write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
