// The run-time error report and the floating-point traps that lead to it.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "platform/dos/dos.h"
#include "platform/dos/fp_flags.h"
#include "platform/dos/numeric_fault.h"

namespace looplab::dos {
namespace {

void (*g_restorer)() = nullptr;
volatile sig_atomic_t g_reporting = 0;

// Async-signal-safe: only write(2) and _exit(2) after the restorer.
[[noreturn]] void report(int code) noexcept {
    if (g_reporting) _exit(code & 0xFF);  // a fault inside the restorer
    g_reporting = 1;
    if (g_restorer) g_restorer();
    char buf[160];
    std::size_t n = 0;
    auto add = [&](const char* s) {
        while (*s && n < sizeof buf - 1) buf[n++] = *s++;
    };
    add("Run-time error ");
    char digits[12];
    int k = 0;
    unsigned v = code < 0 ? 0u : static_cast<unsigned>(code);
    do digits[k++] = char('0' + v % 10);
    while ((v /= 10) != 0 && k < 11);
    while (k > 0 && n < sizeof buf - 1) buf[n++] = digits[--k];
    add(": ");
    add(runtime_error_text(code));
    buf[n++] = '\n';
    const char* p = buf;
    while (n > 0) {
        const ssize_t w = ::write(2, p, n);
        if (w <= 0) break;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    _exit(code & 0xFF);
}

}  // namespace

const char* runtime_error_text(int code) {
    switch (code) {
    case kDivisionByZero: return "Division by zero";
    case kFloatOverflow: return "Floating point overflow";
    case kFloatUnderflow: return "Floating point underflow";
    case kInvalidOperation: return "Invalid floating point operation";
    default: return "Unknown run-time error";
    }
}

void set_screen_restorer(void (*fn)()) { g_restorer = fn; }

void enable_fp_traps() { detail::install_fp_traps(report); }

void runtime_error(int code) {
    // From ordinary code the buffered output can still be saved.
    std::cout.flush();
    std::fflush(nullptr);
    report(code);
}

}  // namespace looplab::dos
