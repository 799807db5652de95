// Decimal forms of Real: the fixed and exponent writes and the conversion
// of typed text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/real/real.h"

namespace looplab::real {

namespace {

constexpr int kMaxSignificant = 12;  // digits a fixed-point write takes from the value

// The exact decimal digits of a finite positive double: digits[i] stands at
// 10^(exp10 - i).  Every Real has fewer than 200 significant digits, so the
// expansion is exact and rounding below can decide halves correctly.
struct Digits {
    std::string digits;
    int exp10 = 0;
};

// to_chars, unlike printf, ignores the locale's decimal point.
Digits exact_digits(double a) {
    char buf[260];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 200);
    const std::string_view s(buf, std::size_t(r.ptr - buf));
    const std::size_t e = s.find('e');
    Digits d;
    d.digits.push_back(s[0]);
    d.digits.append(s.substr(2, e - 2));
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), d.exp10);
    return d;
}

// Keeps the places of d from the top down to 10^lowest, rounding halves away
// from zero.  Returns the kept digits (possibly empty for 0) in d.
void round_at(Digits& d, int lowest) {
    const int keep = d.exp10 - lowest + 1;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = keep < int(d.digits.size()) && d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');  // 99.9 -> 100.0: one place more on top
            ++d.exp10;
        }
    }
    if (d.digits.find_first_not_of('0') == std::string::npos) d.digits.clear();
}

std::string pad_left(std::string s, int width) {
    if (int(s.size()) < width) s.insert(0, std::size_t(width - int(s.size())), ' ');
    return s;
}

}  // namespace

std::string format_fixed(Real x, int width, int decimals) {
    decimals = std::max(decimals, 0);
    const double a = std::fabs(x.value());
    Digits d;
    if (a != 0.0) {
        d = exact_digits(a);
        round_at(d, std::max(-decimals, d.exp10 - (kMaxSignificant - 1)));
    }
    // Digit at place p (0 where nothing was kept).
    auto digit = [&](int p) {
        const int i = d.exp10 - p;
        return (i >= 0 && i < int(d.digits.size())) ? d.digits[std::size_t(i)] : '0';
    };
    std::string s;
    // A value that shows as all zeros is written without its minus sign.
    if (x.value() < 0 && !d.digits.empty()) s.push_back('-');
    const int top = d.digits.empty() ? 0 : std::max(d.exp10, 0);
    for (int p = top; p >= 0; --p) s.push_back(digit(p));
    if (decimals > 0) {
        s.push_back('.');
        for (int p = -1; p >= -decimals; --p) s.push_back(digit(p));
    }
    return pad_left(std::move(s), width);
}

std::string format_exp(Real x, int width) {
    const int decimals = std::clamp(width - 7, 1, 10);
    const double a = std::fabs(x.value());
    Digits d;
    if (a != 0.0) {
        d = exact_digits(a);
        round_at(d, d.exp10 - decimals);
    }
    if (d.digits.empty()) d.exp10 = 0;
    d.digits.resize(std::size_t(decimals + 1), '0');
    std::string s;
    s.push_back(x.value() < 0 ? '-' : ' ');
    s.push_back(d.digits[0]);
    s.push_back('.');
    s.append(d.digits, 1, std::string::npos);
    s.push_back('E');
    s.push_back(d.exp10 < 0 ? '-' : '+');
    const int e = std::abs(d.exp10);
    s.push_back(char('0' + e / 10));
    s.push_back(char('0' + e % 10));
    return pad_left(std::move(s), width);
}

std::string format_default(Real x) { return format_exp(x, 17); }

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

RealConversion convert_real(std::string_view text) {
    const int n = int(text.size());
    int i = 0;
    while (i < n && text[i] == ' ') ++i;
    const int start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    int int_digits = 0, frac_digits = 0;
    // Decimal exponent of the first nonzero digit, counted from the point.
    int lead = 0;
    bool nonzero = false;
    while (i < n && is_digit(text[i])) {
        if (!nonzero && text[i] != '0') nonzero = true;
        if (nonzero) ++lead;
        ++int_digits;
        ++i;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) {
            if (!nonzero) {
                --lead;
                if (text[i] != '0') nonzero = true, ++lead;
            }
            ++frac_digits;
            ++i;
        }
    }
    if (int_digits + frac_digits == 0) return {Real(), i + 1};
    long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i >= n || !is_digit(text[i])) return {Real(), i + 1};
        while (i < n && is_digit(text[i])) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    if (i < n) return {Real(), i + 1};
    if (!nonzero) return {Real(), 0};
    // lead - 1 + exponent is the decimal exponent of the value; decided here
    // so that the double conversion below can neither overflow nor trap.
    const long magnitude = lead - 1 + exponent;
    if (magnitude > 38 + 1) return {Real(), 1};
    if (magnitude < -60) return {Real(), 0};
    // from_chars: locale-independent; it takes no leading '+'.
    std::string_view number = text.substr(std::size_t(start));
    if (number.front() == '+') number.remove_prefix(1);
    double v = 0;
    std::from_chars(number.data(), number.data() + number.size(), v);
    if (std::fabs(v) >= Real::max().value()) {
        // Above the largest Real unless it rounds down onto it.
        FaultTrap trap;
        const Real r = round_to_real(v);
        if (trap.failed()) return {Real(), 1};
        return {r, 0};
    }
    return {round_to_real(v), 0};
}

IntConversion convert_int16(std::string_view text) {
    const int n = int(text.size());
    int i = 0;
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= n || !is_digit(text[i])) return {0, i + 1};
    const long limit = negative ? 32768 : 32767;
    long v = 0;
    while (i < n && is_digit(text[i])) {
        v = v * 10 + (text[i] - '0');
        if (v > limit) return {0, i + 1};
        ++i;
    }
    if (i < n) return {0, i + 1};
    return {int16_t(negative ? -v : v), 0};
}

}  // namespace looplab::real
