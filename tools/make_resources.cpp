// Makes the program's own resource files: the background picture and the two
// sounds. Run by the build with the Resources folder as its argument.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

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
    return stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 90) != 0;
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
    if (!ok) std::fprintf(stderr, "make_resources: could not write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
