// Correctly rounded digits come from to_chars with a precision, which breaks
// ties to even; an exact tie is rare and recognised from the binary value,
// and only then moved away from zero.
#include "platform/dos/decimal.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace looplab::dos {
namespace {

// Room for the longest fixed text of a double (309 integer digits) with this
// many decimals, or the digits of a scientific one, before a heap buffer.
constexpr int kStackDecimals = 64;
constexpr int kStackBuffer = 320 + kStackDecimals;

// Whether a > 0 is exactly (k + 1/2) * 10^p for an integer k, i.e. a tie when
// rounding to a multiple of 10^p.  With a = m * 2^e, m odd: for p <= 0 that
// is e == p - 1; for p > 0 also 5^p must divide m (so p <= 22, m < 2^53).
bool is_tie(double a, int p) {
    const uint64_t bits = std::bit_cast<uint64_t>(a);
    const int biased = int(bits >> 52);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int e = -1074;  // subnormal
    if (biased != 0) {
        m |= uint64_t(1) << 52;
        e = biased - 1075;
    }
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    if (e != p - 1) return false;
    if (p <= 0) return true;
    if (p > 22) return false;
    uint64_t five = 1;
    for (int i = 0; i < p; ++i) five *= 5;
    return m % five == 0;
}

// Adds one unit in the last digit of [first, last), skipping a point; true
// when the carry runs out of the top (999 -> 000).
bool increment(char* first, char* last) {
    for (char* p = last; p-- != first;) {
        if (*p == '.') continue;
        if (*p != '9') {
            ++*p;
            return false;
        }
        *p = '0';
    }
    return true;
}

// A buffer on the stack for the usual precisions, on the heap beyond them.
class Buffer {
public:
    explicit Buffer(int precision) {
        if (precision > kStackDecimals) heap_.resize(std::size_t(precision) + 330);
    }
    char* begin() { return heap_.empty() ? stack_ : heap_.data(); }
    char* end() { return heap_.empty() ? stack_ + kStackBuffer : heap_.data() + heap_.size(); }

private:
    char stack_[kStackBuffer];
    std::string heap_;
};

// |v| in fixed form with d decimals ("ddd.ddd", no point for d == 0).
void fixed_digits(double a, int d, std::string& out) {
    Buffer buf(d + 1);
    char* last = std::to_chars(buf.begin(), buf.end(), a, std::chars_format::fixed, d).ptr;
    bool carry = false;
    if (a != 0 && is_tie(a, -d)) {
        // One place more is exact and ends in the 5; drop it and round up.
        last = std::to_chars(buf.begin(), buf.end(), a, std::chars_format::fixed, d + 1).ptr;
        last -= d == 0 ? 2 : 1;
        carry = increment(buf.begin(), last);
    }
    out.clear();
    if (carry) out.push_back('1');
    out.append(buf.begin(), last);
}

// The n digits of a scientific to_chars text and its exponent.
void split_scientific(const char* first, const char* last, std::string& digits, int& x) {
    const char* e = first;
    while (*e != 'e') ++e;
    digits.assign(1, *first);
    if (e - first > 1) digits.append(first + 2, e);
    const char* p = e + 1;
    const bool negative = *p == '-';
    ++p;
    int v = 0;
    for (; p != last; ++p) v = v * 10 + (*p - '0');
    x = negative ? -v : v;
}

}  // namespace

void round_significant(double v, int n, std::string& digits, int& x) {
    const double a = std::fabs(v);
    Buffer buf(n);
    const char* last = std::to_chars(buf.begin(), buf.end(), a, std::chars_format::scientific, n - 1).ptr;
    split_scientific(buf.begin(), last, digits, x);
    // Had the rounding carried into a new leading digit, no tie could stand
    // at this place: the exponent read is the value's own.
    if (!is_tie(a, x - n + 1)) return;
    last = std::to_chars(buf.begin(), buf.end(), a, std::chars_format::scientific, n).ptr;
    split_scientific(buf.begin(), last, digits, x);
    digits.pop_back();  // the 5
    if (increment(digits.data(), digits.data() + digits.size())) {
        digits.front() = '1';
        ++x;
    }
}

std::string round_fixed(double v, int d, int max_significant) {
    const double a = std::fabs(v);
    std::string s;
    if (max_significant > 0 && a != 0) {
        std::string digits;
        int x = 0;
        round_significant(a, max_significant, digits, x);
        if (x - (max_significant - 1) > -d) {
            // The digits end above the last decimal: zeros below them.
            const int n = max_significant;
            if (x >= 0) {
                s.assign(digits, 0, std::size_t(std::min(n, x + 1)));
                s.append(std::size_t(std::max(0, x + 1 - n)), '0');
                if (d > 0) {
                    s.push_back('.');
                    if (n > x + 1) s.append(digits, std::size_t(x + 1));
                }
            } else {
                s = "0.";
                s.append(std::size_t(-x - 1), '0');
                s += digits;
            }
            if (d > 0) s.resize(s.find('.') + 1 + std::size_t(d), '0');
        }
    }
    if (s.empty()) fixed_digits(a, d, s);
    if (v < 0 && s.find_first_not_of("0.") != std::string::npos) s.insert(s.begin(), '-');
    return s;
}

}  // namespace looplab::dos
