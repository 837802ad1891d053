// Numbers as the program writes and reads them.
//
// number_text: the program's numbers are single precision, so a value shows at
// most 7 significant digits (rounded, ties to even on the exact binary value).
// Plain form is used below 1E+7 as long as it needs at most 7 places after the
// point (leading zeros included): .0000001 is the smallest number written plainly
// and .00001234567 reads 1.234567E-05. Everything else takes the exponent form
// with at least two exponent digits (" 1E+07", "-1.5E-08").
//
// format_picture: the first run of "#" (with an optional "." and a "+" right in
// front of it) is the number's field; every other character prints as it is.
// The value is first taken to 7 significant digits (more when its integer part
// has more), then rounded half away from zero to the field's decimals. A zero
// integer part prints as "0" when a "#" is free for it ("#.##" gives "0.50",
// but a negative "#.#" gives "-.5"). A number that does not fit prints "%" and
// the number in full in place of the field.
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

// Significant decimal digits of |v| (no trailing zeros removed) and the power of
// ten of the first one. v must be finite and non-zero.
void decimal_digits(double v, int sig, std::string& digits, int& exp10) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", sig - 1, std::fabs(v));
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
}

std::string non_finite(double v) {
    if (std::isnan(v)) return " NaN";
    return v < 0 ? "-Inf" : " Inf";
}

}  // namespace

std::string number_text(double v) {
    if (!std::isfinite(v)) return non_finite(v);
    if (v == 0) return " 0";
    std::string d;
    int e = 0;
    decimal_digits(v, 7, d, e);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    const int n = int(d.size());
    std::string out(1, v < 0 ? '-' : ' ');
    bool plain = e < 7 && (e >= 0 || (-e - 1) + n <= 7);
    if (!plain) {
        out += d[0];
        if (n > 1) {
            out += '.';
            out.append(d, 1, std::string::npos);
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        out += buf;
    } else if (e >= 0) {
        for (int i = 0; i <= e; ++i) out += i < n ? d[size_t(i)] : '0';
        if (n > e + 1) {
            out += '.';
            out.append(d, size_t(e + 1), std::string::npos);
        }
    } else {
        out += '.';
        out.append(size_t(-e - 1), '0');
        out += d;
    }
    return out;
}

double text_number(std::string_view t) {
    // Blanks and TABs are ignored wherever they stand.
    std::string s;
    s.reserve(t.size());
    for (char c : t)
        if (c != ' ' && c != '\t') s.push_back(c);
    size_t i = 0;
    if (i < s.size() && s[i] == '&') {
        ++i;
        int base = 8;
        if (i < s.size()) {
            char k = char(s[i] & ~0x20);
            if (k == 'H') base = 16, ++i;
            else if (k == 'O') base = 8, ++i;
            else if (k == 'B') base = 2, ++i;
        }
        double value = 0;
        for (; i < s.size(); ++i) {
            char c = s[i];
            int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                 : 99;
            if (digit >= base) break;
            value = value * base + digit;
        }
        return value;
    }
    std::string clean;  // sign, digits, point and exponent in strtod's form
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    bool any_digit = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            any_digit = true;
        } else if (c == '.' && !point) {
            clean += c;
            point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return 0;
    if (i < s.size()) {
        char k = char(s[i] & ~0x20);
        if (k == 'E' || k == 'D') {
            size_t j = i + 1;
            bool negative = false;
            if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
            int exponent = 0;
            bool exp_digit = false;
            for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) {
                exponent = std::min(exponent * 10 + (s[j] - '0'), 99999);
                exp_digit = true;
            }
            if (exp_digit) {
                clean += 'e';
                if (negative) clean += '-';
                clean += std::to_string(exponent);
            }
        }
    }
    return std::strtod(clean.c_str(), nullptr);
}

std::string format_picture(std::string_view picture, double v) {
    // Locate the field: ["+"] "#"... ["." "#"...], or ["+"] "." "#"...
    size_t start = std::string_view::npos;
    for (size_t p = 0; p < picture.size(); ++p) {
        if (picture[p] == '#' || (picture[p] == '.' && p + 1 < picture.size() && picture[p + 1] == '#')) {
            start = p;
            break;
        }
    }
    std::string out;
    if (start == std::string_view::npos) {  // no field: the literals, then the number
        out.assign(picture);
        out += '%';
        std::string t = number_text(v);
        out.append(t, t[0] == ' ' ? 1 : 0, std::string::npos);
        return out;
    }
    bool plus = start > 0 && picture[start - 1] == '+';
    size_t end = start;
    int int_places = 0, decimals = 0;
    bool point = false;
    while (end < picture.size() && picture[end] == '#') ++int_places, ++end;
    if (end < picture.size() && picture[end] == '.') {
        point = true;
        ++end;
        while (end < picture.size() && picture[end] == '#') ++decimals, ++end;
    }
    out.assign(picture.substr(0, plus ? start - 1 : start));

    // Digits of the value rounded half away from zero to `decimals` places.
    std::string int_digits, frac_digits(size_t(decimals), '0');
    bool negative = false;
    if (!std::isfinite(v)) {
        out += '%';
        out += non_finite(v).substr(v < 0 ? 0 : 1);
        out.append(picture.substr(end));
        return out;
    }
    if (v != 0) {
        double a = std::fabs(v);
        int int_count = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
        int sig = std::clamp(int_count, 7, 17);
        std::string d;
        int e = 0;
        decimal_digits(v, sig, d, e);
        // Position k holds the digit of 10^k; we need 10^top .. 10^-(decimals + 1).
        auto digit_at = [&](int k) -> int {
            int idx = e - k;
            return (idx >= 0 && idx < int(d.size())) ? d[size_t(idx)] - '0' : 0;
        };
        int top = std::max(e, 0);
        std::string all;  // 10^top .. 10^-decimals
        for (int k = top; k >= -decimals; --k) all += char('0' + digit_at(k));
        if (digit_at(-decimals - 1) >= 5) {
            int i = int(all.size()) - 1;
            while (i >= 0 && all[size_t(i)] == '9') all[size_t(i--)] = '0';
            if (i >= 0) ++all[size_t(i)];
            else all.insert(all.begin(), '1');
        }
        size_t int_len = all.size() - size_t(decimals);
        int_digits = all.substr(0, int_len);
        frac_digits = all.substr(int_len);
        size_t nz = int_digits.find_first_not_of('0');
        int_digits = nz == std::string::npos ? std::string() : int_digits.substr(nz);
        negative = v < 0 && (!int_digits.empty() || frac_digits.find_first_not_of('0') != std::string::npos);
    }
    const int minus_place = (negative && !plus) ? 1 : 0;
    const char sign = plus ? (negative ? '-' : '+') : (negative ? '-' : 0);
    if (int(int_digits.size()) + minus_place > int_places) {
        out += '%';
        if (sign) out += sign;
        out += int_digits;
    } else {
        if (int_digits.empty() && int_places - minus_place >= 1) int_digits = "0";
        out.append(size_t(int_places - minus_place - int(int_digits.size())), ' ');
        if (sign) out += sign;
        out += int_digits;
    }
    if (point) {
        out += '.';
        out += frac_digits;
    }
    out.append(picture.substr(end));
    return out;
}

bool decimal_number(std::string_view t, uint64_t& out) {
    if (t.empty()) return false;
    uint64_t value = 0;
    for (const char c : t) {
        if (c < '0' || c > '9' || value > (UINT64_MAX - uint64_t(c - '0')) / 10) return false;
        value = value * 10 + uint64_t(c - '0');
    }
    out = value;
    return true;
}

}  // namespace plat
