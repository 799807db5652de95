// What the C++ library of the web build (emscripten's, older than the
// native one) lacks of C++20, given every translation unit of the web build
// first (-include, platform/web/CMakeLists.txt): std::bit_cast, and to_chars
// and from_chars for floating-point numbers, with the results the native
// library gives.  The C library underneath prints exactly and reads with
// correct rounding, so the shims are thin.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

namespace looplab_shim {

inline to_chars_result print(char* first, char* last, double value, chars_format fmt, int precision) {
    const char* spec = fmt == chars_format::fixed ? "%.*f" : fmt == chars_format::scientific ? "%.*e" : "%.*g";
    const int n = snprintf(nullptr, 0, spec, precision, value);
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    string text(size_t(n) + 1, '\0');
    snprintf(text.data(), text.size(), spec, precision, value);
    memcpy(first, text.data(), size_t(n));
    return {first + n, errc()};
}

// The longest prefix that is a decimal number: [-]digits[.digits][e[+-]digits]
// (no '+', no "inf", "nan" or hex, as from_chars in its general format).
inline size_t number_length(const char* first, const char* last, bool& nonzero) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    size_t digits = 0;
    nonzero = false;
    for (; p < last && *p >= '0' && *p <= '9'; ++p, ++digits) nonzero |= *p != '0';
    if (p < last && *p == '.') {
        ++p;
        for (; p < last && *p >= '0' && *p <= '9'; ++p, ++digits) nonzero |= *p != '0';
    }
    if (digits == 0) return 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && *q >= '0' && *q <= '9') {
            while (q < last && *q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    return size_t(p - first);
}

// A value beyond the type's range, or a number that is not zero read as
// zero, is out of range and leaves value as it was.
template <class T>
from_chars_result scan(const char* first, const char* last, T& value) {
    bool nonzero = false;
    const size_t n = number_length(first, last, nonzero);
    if (n == 0) return {first, errc::invalid_argument};
    const string text(first, n);
    const T v = is_same_v<T, float> ? T(strtof(text.c_str(), nullptr)) : T(strtod(text.c_str(), nullptr));
    if (isinf(v) || (v == 0 && nonzero)) return {first + n, errc::result_out_of_range};
    value = v;
    return {first + n, errc()};
}

}  // namespace looplab_shim

inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    return looplab_shim::print(first, last, value, fmt, precision);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt, int precision) {
    return looplab_shim::print(first, last, double(value), fmt, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return looplab_shim::scan(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return looplab_shim::scan(first, last, value);
}

}  // namespace std
