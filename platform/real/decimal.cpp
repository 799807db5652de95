// Decimal forms of Real: the fixed and exponent writes and the conversion
// of typed text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/dos/column.h"
#include "platform/dos/decimal.h"
#include "platform/real/real.h"

namespace looplab::real {

namespace {

constexpr int kMaxSignificant = 12;  // digits a fixed-point write takes from the value

std::string pad_left(std::string s, int width) {
    // A text already at least this wide, or one given a negative width, comes back whole.
    if (int(s.size()) < width) s.insert(0, std::size_t(width - int(s.size())), ' ');
    return s;
}

}  // namespace

std::string format_fixed(Real x, int width, int decimals) {
    return pad_left(dos::round_fixed(x.value(), std::max(decimals, 0), kMaxSignificant), width);
}

std::string format_exp(Real x, int width) {
    // The 7 other characters are the sign place, the leading digit, the point, the E, the
    // exponent's sign and its two digits. Width 17 gives 10 decimals; width 8 or less gives 1, so
    // the text is never shorter than 8 characters.
    const int decimals = std::clamp(width - 7, 1, 10);
    // Filled with zeros beforehand because a zero value skips round_significant and prints these
    // digits with exponent +00.
    std::string digits(std::size_t(decimals + 1), '0');
    int exp10 = 0;
    if (x.value() != 0.0) dos::round_significant(x.value(), decimals + 1, digits, exp10);
    std::string s;
    s.push_back(x.value() < 0 ? '-' : ' ');
    s.push_back(digits[0]);
    s.push_back('.');
    s.append(digits, 1, std::string::npos);
    s.push_back('E');
    s.push_back(exp10 < 0 ? '-' : '+');
    const int e = std::abs(exp10);
    // Two digits are enough, since a nonzero Real lies between about 2.9e-39 and 1.7e38 in size.
    s.push_back(char('0' + e / 10));
    s.push_back(char('0' + e % 10));
    return pad_left(std::move(s), width);
}

std::string format_default(Real x) { return format_exp(x, 17); }

std::string format_in_column(Real x, int width, int decimals, ColumnRule rule) {
    return dos::fit_in_column(
        rule, decimals, 0, [&](int d) { return format_fixed(x, width, d); },
        [&](const std::string& s) { return int(s.size()) <= width; },
        [&] {
            // " d.ddE+dd": the sign's place is dropped for a positive value.
            for (int w = width + 1; w >= 8; --w) {
                // One column too many is tried first because a blank sign place can go. For width
                // 8, 2.8 at w = 9 is " 2.80E+00" and fits without its blank; -2.8 fits only at w =
                // 8, as "-2.8E+00".
                std::string s = format_exp(x, w);
                if (s.front() == ' ') s.erase(0, 1);
                if (int(s.size()) <= width) return pad_left(std::move(s), width);
            }
            return std::string(std::size_t(std::max(width, 0)), '*');
        });
}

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
                // Zeros right after the point push lead below 0, and the first nonzero digit takes
                // its own step back: 0.05 ends with lead -1 and 123.4 with lead 3, so lead - 1
                // gives the powers -2 and 2.
                --lead;
                if (text[i] != '0') nonzero = true, ++lead;
            }
            ++frac_digits;
            ++i;
        }
    }
    // Digits may be missing on one side of the point but not on both: "5." and ".5" pass, "."
    // fails at 2.
    if (int_digits + frac_digits == 0) return {Real(), i + 1};
    long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i >= n || !is_digit(text[i])) return {Real(), i + 1};
        while (i < n && is_digit(text[i])) {
            // The cap keeps a long run of exponent digits from overflowing the long.
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    if (i < n) return {Real(), i + 1};
    // A zero mantissa is settled before the magnitude test, so 0E999 reads as 0 instead of being
    // refused.
    if (!nonzero) return {Real(), 0};
    // lead - 1 + exponent is the decimal exponent of the value; decided here
    // so that the double conversion below can neither overflow nor trap.
    const long magnitude = lead - 1 + exponent;
    // 1E39 still passes here and is refused by the comparison with Real::max() below; 1E40 stops
    // here.
    if (magnitude > 38 + 1) return {Real(), 1};
    if (magnitude < -60) return {Real(), 0};
    // from_chars: locale-independent; it takes no leading '+'.
    std::string_view number = text.substr(std::size_t(start));
    if (number.front() == '+') number.remove_prefix(1);
    double v = 0;
    std::from_chars(number.data(), number.data() + number.size(), v);
    if (std::fabs(v) >= Real::max().value()) {
        // Above the largest Real unless it rounds down onto it.
        dos::FaultGuard trap;
        const Real r = round_to_real(v);
        if (trap.faulted()) return {Real(), 1};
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
    // The negative side reaches one further, so "-32768" is accepted while "32768" fails at its
    // fifth digit. Testing after each digit also keeps v from overflowing.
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
