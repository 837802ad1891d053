// Number rounding and the number <-> text conventions of the program.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Nearest integer, ties to even (never truncated); saturates, NaN gives 0.
inline int64_t round_even(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    double r = std::nearbyint(v);  // default rounding mode: nearest, ties to even
    return int64_t(r);
}

// Smallest integer not below x, where x is meant to be a whole number worked
// out in single precision: within 1e-4 of an integer it is that integer, so
// 0.8 stored as 0.800000012 still gives 8 tenths when multiplied by 10.
inline double ceil_clean(double x) {
    const double r = std::nearbyint(x);
    return std::fabs(x - r) < 1e-4 ? r : std::ceil(x);
}

// Leading blank when not negative, at most 7 significant digits, no 0 before the
// point (" .9", "-.5"), exponent form from 1E+7 on (" 1E+07").
std::string number_text(double v);

// Blanks and TABs ignored, optional sign, digits with one point, optional exponent
// E or D, &H/&O/&B prefixes; the first other character ends it; no digits gives 0.
double text_number(std::string_view t);

// A text of decimal digits and nothing else, as the program's own records
// write counts and sizes: false when it is empty, holds another character or
// does not fit 64 bits.
bool decimal_number(std::string_view t, uint64_t& out);

// Picture formatting: "#" digit, "." point, leading "+" prints the sign, other
// characters literal; half away from zero; too wide: "%" followed by the number.
std::string format_picture(std::string_view picture, double v);

}  // namespace plat
