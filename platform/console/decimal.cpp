#include "platform/console/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace looplab::console::detail {
namespace {

// Exact decimal digits of |v| (trailing zeros dropped) and its exponent x.
// A double has at most 767 significant decimal digits, so 780 are exact.
void exact_digits(double v, std::string& digits, int& x) {
    char buf[800];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 780);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t epos = s.find('e');
    x = std::atoi(std::string(s.substr(epos + 1)).c_str());
    digits.clear();
    for (std::size_t i = 0; i < epos; ++i)
        if (s[i] != '.') digits += s[i];
    const std::size_t last = digits.find_last_not_of('0');
    digits.resize(last == std::string::npos ? 1 : last + 1);
}

// Keeps n >= 1 digits, rounding half away from zero; true when the carry
// made a new leading digit (the caller raises its exponent).
bool round_to(std::string& digits, std::size_t n) {
    if (digits.size() <= n) {
        digits.resize(n, '0');
        return false;
    }
    const bool up = digits[n] >= '5';
    digits.resize(n);
    if (!up) return false;
    for (std::size_t i = n; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    return true;
}

}  // namespace

void round_significant(double v, int n, std::string& digits, int& x) {
    exact_digits(v, digits, x);
    if (round_to(digits, static_cast<std::size_t>(n))) ++x;
}

std::string round_fixed(double v, int d) {
    std::string digits;
    int x = 0;
    if (v == 0) {
        digits = "0";
        x = 0;
    } else {
        exact_digits(v, digits, x);
        const int keep = x + 1 + d;  // digits up to the d-th decimal
        if (keep < 0) {
            digits = "0";
            x = 0;
        } else if (keep == 0) {
            // Below the last decimal: it either rounds to one unit of it or to 0.
            if (digits[0] >= '5') { digits = "1"; x = -d; }
            else { digits = "0"; x = 0; }
        } else if (round_to(digits, static_cast<std::size_t>(keep))) {
            ++x;
        }
    }
    std::string integer, fraction;
    if (x >= 0) {
        const auto ni = static_cast<std::size_t>(x) + 1;
        integer = digits.substr(0, std::min(ni, digits.size()));
        integer.resize(ni, '0');
        if (digits.size() > ni) fraction = digits.substr(ni);
    } else {
        integer = "0";
        fraction = std::string(static_cast<std::size_t>(-x - 1), '0') + digits;
    }
    fraction.resize(static_cast<std::size_t>(d), '0');
    const bool shown_nonzero = (integer + fraction).find_first_not_of('0') != std::string::npos;
    std::string s = (v < 0 && shown_nonzero) ? "-" : "";
    s += integer;
    if (d > 0) s += '.' + fraction;
    return s;
}

}  // namespace looplab::console::detail
