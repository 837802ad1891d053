// Drawing primitives on the canvas: points, styled lines, boxes, circles and
// ellipses, flood fill and the turtle language.
//
// Every coordinate is rounded to the nearest pixel, ties to even, and then held
// within +-2^29 so that the integer arithmetic below cannot overflow; nothing
// that far out is ever on the canvas.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "platform/canvas.h"
#include "platform/numbers.h"

namespace plat {

namespace {

constexpr int64_t kCoordLimit = int64_t(1) << 29;
// Radii beyond this draw nothing (keeps the ellipse arithmetic inside 64 bits
// and the outline loop short); they are far larger than any canvas.
constexpr int64_t kRadiusLimit = int64_t(1) << 14;

int64_t coord(double v) { return std::clamp(round_even(v), -kCoordLimit, kCoordLimit); }

inline bool style_bit(uint16_t style, int64_t index) {
    return (style >> (15 - (index & 15))) & 1u;
}

inline void plot(int64_t x, int64_t y, Color c) {
    // Callers keep x and y within the coordinate limit, so they fit an int.
    put_pixel(int(x), int(y), c);
}

// One straight line between integer end points, both included. Pixel t of the
// major axis (t = 0..n, counted from the end point with the smaller major
// coordinate) sits at minor offset floor((2 t m + n) / 2n), so a line covers
// the same pixels whichever way it is drawn. The style index counts from
// (x1, y1). The visible part is found first, so a line from far outside the
// canvas costs no more than its visible pixels.
void raster_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Color c, uint16_t style) {
    const Canvas& cv = canvas();
    if (cv.width <= 0 || cv.height <= 0 || style == 0) return;
    const bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
    int64_t a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
    int64_t a2 = steep ? y2 : x2, b2 = steep ? x2 : y2;
    const int64_t amax = (steep ? cv.height : cv.width) - 1;
    const int64_t bmax = (steep ? cv.width : cv.height) - 1;
    const bool reversed = a2 < a1;
    if (reversed) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int64_t n = a2 - a1;
    const int64_t sb = b2 < b1 ? -1 : 1;
    const int64_t m = std::llabs(b2 - b1);  // m <= n

    int64_t tlo = std::max<int64_t>(0, -a1);
    int64_t thi = std::min<int64_t>(n, amax - a1);
    if (tlo > thi) return;
    // Offsets that keep the minor coordinate on the canvas.
    const int64_t klo = sb > 0 ? -b1 : b1 - bmax;
    const int64_t khi = sb > 0 ? bmax - b1 : b1;
    if (khi < 0 || klo > khi) return;
    if (m == 0) {
        if (klo > 0) return;
    } else {
        // First t whose offset is at least k.
        auto first_at_least = [&](int64_t k) -> int64_t {
            if (k <= 0) return 0;
            int64_t num = 2 * n * k - n;
            return (num + 2 * m - 1) / (2 * m);
        };
        tlo = std::max(tlo, first_at_least(klo));
        thi = std::min(thi, first_at_least(khi + 1) - 1);
        if (tlo > thi) return;
    }

    const int64_t den = 2 * n;
    int64_t off = 0, rem = 0;
    if (n > 0) {
        const int64_t num = 2 * tlo * m + n;
        off = num / den;
        rem = num % den;
    }
    for (int64_t t = tlo; t <= thi; ++t) {
        const int64_t index = reversed ? n - t : t;
        if (style_bit(style, index)) {
            const int64_t a = a1 + t, b = b1 + sb * off;
            if (steep) plot(b, a, c);
            else plot(a, b, c);
        }
        rem += 2 * m;
        if (rem >= den) {
            rem -= den;
            ++off;
        }
    }
}

void fill_rect(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Color c) {
    Canvas& cv = canvas();
    const int64_t l = std::max<int64_t>(std::min(x1, x2), 0);
    const int64_t r = std::min<int64_t>(std::max(x1, x2), cv.width - 1);
    const int64_t t = std::max<int64_t>(std::min(y1, y2), 0);
    const int64_t b = std::min<int64_t>(std::max(y1, y2), cv.height - 1);
    if (l > r || t > b) return;
    // An opaque colour (or no blending) replaces the pixels: whole rows at once.
    if (!cv.blend || (c >> 24) == 255) {
        for (int64_t y = t; y <= b; ++y) {
            uint32_t* row = cv.pixels.data() + size_t(y) * size_t(cv.width);
            std::fill(row + l, row + r + 1, c);
        }
        return;
    }
    for (int64_t y = t; y <= b; ++y)
        for (int64_t x = l; x <= r; ++x) plot(x, y, c);
}

// The four mirror images of a quadrant point, each pixel once.
void plot4(int64_t cx, int64_t cy, int64_t x, int64_t y, Color c) {
    if (x == 0) {
        plot(cx, cy + y, c);
        if (y != 0) plot(cx, cy - y, c);
    } else if (y == 0) {
        plot(cx + x, cy, c);
        plot(cx - x, cy, c);
    } else {
        plot(cx + x, cy + y, c);
        plot(cx - x, cy + y, c);
        plot(cx + x, cy - y, c);
        plot(cx - x, cy - y, c);
    }
}

// Midpoint circle: octant points (x <= y) mirrored eight ways, each pixel once.
// Consecutive points differ by at most one step on each axis, so the outline
// is closed and 8-connected and a 4-connected fill from inside cannot leak.
void raster_circle(int64_t cx, int64_t cy, int64_t r, Color c) {
    int64_t x = 0, y = r, d = 1 - r;
    while (x <= y) {
        if (x == 0) {
            plot(cx, cy + y, c);
            plot(cx, cy - y, c);
            plot(cx + y, cy, c);
            plot(cx - y, cy, c);
        } else if (x == y) {
            plot4(cx, cy, x, y, c);
        } else {
            plot4(cx, cy, x, y, c);
            plot4(cx, cy, y, x, c);
        }
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
}

// Midpoint ellipse in two regions, decisions scaled by 4 to stay integral.
// Region 1 steps x and region 2 steps y, one pixel at a time, so the outline is
// 8-connected; the last row is carried out to x = rx so flat ellipses keep
// their tips.
void raster_ellipse(int64_t cx, int64_t cy, int64_t rx, int64_t ry, Color c) {
    const int64_t rx2 = rx * rx, ry2 = ry * ry;
    int64_t x = 0, y = ry;
    int64_t px = 0, py = 2 * rx2 * y;
    int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
    while (px < py) {
        plot4(cx, cy, x, y, c);
        ++x;
        px += 2 * ry2;
        if (p < 0) {
            p += 4 * (ry2 + px);
        } else {
            --y;
            py -= 2 * rx2;
            p += 4 * (ry2 + px - py);
        }
    }
    p = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
    while (y >= 0) {
        plot4(cx, cy, x, y, c);
        if (y == 0) break;
        --y;
        py -= 2 * rx2;
        if (p > 0) {
            p += 4 * (rx2 - py);
        } else {
            ++x;
            px += 2 * ry2;
            p += 4 * (rx2 - py + px);
        }
    }
    while (x < rx) plot4(cx, cy, ++x, 0, c);
}

}  // namespace

void pset(double x, double y, Color c) {
    Canvas& cv = canvas();
    plot(coord(x), coord(y), c);
    cv.cursor_x = x;
    cv.cursor_y = y;
    canvas_touch();
}

void line(double x1, double y1, double x2, double y2, Color c, uint16_t style) {
    Canvas& cv = canvas();
    raster_line(coord(x1), coord(y1), coord(x2), coord(y2), c, style);
    cv.cursor_x = x2;
    cv.cursor_y = y2;
    canvas_touch();
}

void box(double x1, double y1, double x2, double y2, Color c, bool filled, uint16_t style) {
    Canvas& cv = canvas();
    const int64_t ax = coord(x1), ay = coord(y1), bx = coord(x2), by = coord(y2);
    if (filled) {
        fill_rect(ax, ay, bx, by, c);
    } else {
        const int64_t l = std::min(ax, bx), r = std::max(ax, bx);
        const int64_t t = std::min(ay, by), b = std::max(ay, by);
        // Each edge runs left to right or top to bottom and restarts the style.
        raster_line(l, t, r, t, c, style);
        raster_line(l, b, r, b, c, style);
        raster_line(l, t, l, b, c, style);
        raster_line(r, t, r, b, c, style);
    }
    cv.cursor_x = x2;
    cv.cursor_y = y2;
    canvas_touch();
}

void circle(double cx, double cy, double r, Color c, double aspect) {
    Canvas& cv = canvas();
    const int64_t x0 = coord(cx), y0 = coord(cy);
    // A negative radius or aspect draws as its magnitude.
    const int64_t rx = round_even(std::fabs(r));
    const int64_t ry = round_even(std::fabs(r * aspect));
    cv.cursor_x = cx;
    cv.cursor_y = cy;
    const bool visible = rx <= kRadiusLimit && ry <= kRadiusLimit && x0 + rx >= 0 &&
                         x0 - rx < cv.width && y0 + ry >= 0 && y0 - ry < cv.height;
    if (visible) {
        if (rx == 0 && ry == 0) plot(x0, y0, c);
        else if (rx == ry) raster_circle(x0, y0, rx, c);
        else if (rx == 0 || ry == 0) raster_line(x0 - rx, y0 - ry, x0 + rx, y0 + ry, c, 0xFFFF);
        else raster_ellipse(x0, y0, rx, ry, c);
    }
    canvas_touch();
}

// Scanline fill with an explicit stack and a visited map kept between calls
// (stamped with a pass number, so nothing is cleared or allocated per call once
// the canvas size is known). Border pixels are compared without their alpha
// byte: canvas pixels are opaque, and a border given as a translucent colour
// still means that colour.
void paint(double x, double y, Color fill, Color border) {
    struct Seed { int x, y; };
    static std::vector<uint32_t> visited;
    static uint32_t pass = 0;
    static std::vector<Seed> stack;

    Canvas& cv = canvas();
    canvas_touch();
    const int64_t sx = coord(x), sy = coord(y);
    if (sx < 0 || sy < 0 || sx >= cv.width || sy >= cv.height) return;
    const uint32_t want = border | 0xFF000000u;
    const size_t w = size_t(cv.width), h = size_t(cv.height);
    if ((cv.pixels[size_t(sy) * w + size_t(sx)] | 0xFF000000u) == want) return;

    if (visited.size() != w * h) {
        visited.assign(w * h, 0);
        pass = 0;
    }
    if (++pass == 0) {
        std::fill(visited.begin(), visited.end(), 0);
        pass = 1;
    }
    auto open = [&](size_t i) {
        return visited[i] != pass && (cv.pixels[i] | 0xFF000000u) != want;
    };

    stack.clear();
    stack.push_back({int(sx), int(sy)});
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        const size_t row = size_t(s.y) * w;
        if (!open(row + size_t(s.x))) continue;
        int l = s.x, r = s.x;
        while (l > 0 && open(row + size_t(l - 1))) --l;
        while (r + 1 < cv.width && open(row + size_t(r + 1))) ++r;
        for (int i = l; i <= r; ++i) {
            visited[row + size_t(i)] = pass;
            put_pixel(i, s.y, fill);
        }
        for (int ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= cv.height) continue;
            const size_t nrow = size_t(ny) * w;
            bool in_run = false;
            for (int i = l; i <= r; ++i) {
                if (open(nrow + size_t(i))) {
                    if (!in_run) stack.push_back({i, ny});
                    in_run = true;
                } else {
                    in_run = false;
                }
            }
        }
    }
}

// Turtle strings: U D L R E F G H with an optional count (default 1), prefixes
// B (move only) and N (pen returns after the stroke), and "TA n" for the angle
// of later moves in degrees, counter-clockwise on the screen. The angle starts
// at 0 on every call. Blanks and semicolons separate; other characters are
// skipped. The pen is kept in doubles and each vertex rounded.
void draw(std::string_view s, Color c) {
    Canvas& cv = canvas();
    double px = cv.cursor_x, py = cv.cursor_y;
    double cos_a = 1.0, sin_a = 0.0;
    bool no_draw = false, back = false;
    size_t i = 0;

    auto upper = [](char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch; };
    auto skip_blanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    auto number = [&](double fallback) {
        skip_blanks();
        size_t j = i;
        double sign = 1.0;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            if (s[j] == '-') sign = -1.0;
            ++j;
        }
        double v = 0.0, scale = 0.0;
        bool digits = false;
        for (; j < s.size(); ++j) {
            const char ch = s[j];
            if (ch >= '0' && ch <= '9') {
                digits = true;
                if (scale == 0.0) {
                    v = v * 10.0 + (ch - '0');
                } else {
                    v += (ch - '0') * scale;
                    scale /= 10.0;
                }
            } else if (ch == '.' && scale == 0.0) {
                scale = 0.1;
            } else {
                break;
            }
        }
        if (!digits) return fallback;
        i = j;
        return sign * v;
    };

    while (i < s.size()) {
        const char ch = upper(s[i++]);
        double ux = 0, uy = 0;
        switch (ch) {
            case 'B': no_draw = true; continue;
            case 'N': back = true; continue;
            case 'T': {
                skip_blanks();
                if (i < s.size() && upper(s[i]) == 'A') {
                    ++i;
                    const double a = number(0.0) * (std::numbers::pi / 180.0);
                    cos_a = std::cos(a);
                    sin_a = std::sin(a);
                }
                no_draw = back = false;
                continue;
            }
            case 'U': uy = -1; break;
            case 'D': uy = 1; break;
            case 'L': ux = -1; break;
            case 'R': ux = 1; break;
            case 'E': ux = 1; uy = -1; break;
            case 'F': ux = 1; uy = 1; break;
            case 'G': ux = -1; uy = 1; break;
            case 'H': ux = -1; uy = -1; break;
            default: continue;
        }
        const double k = number(1.0);
        const double dx = k * ux, dy = k * uy;
        // Counter-clockwise on a screen whose y axis points down.
        const double nx = px + dx * cos_a + dy * sin_a;
        const double ny = py - dx * sin_a + dy * cos_a;
        if (!no_draw) raster_line(coord(px), coord(py), coord(nx), coord(ny), c, 0xFFFF);
        if (!back) {
            px = nx;
            py = ny;
        }
        no_draw = back = false;
    }
    cv.cursor_x = px;
    cv.cursor_y = py;
    canvas_touch();
}

}  // namespace plat
