// The run-time error report and the floating-point traps that lead to it.
#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "platform/dos/dos.h"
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

void on_fpe(int, siginfo_t* info, void*) {
    int code = kInvalidOperation;
    switch (info->si_code) {
    case FPE_INTDIV:
    case FPE_FLTDIV: code = kDivisionByZero; break;
    case FPE_INTOVF:
    case FPE_FLTOVF: code = kFloatOverflow; break;
    case FPE_FLTUND: code = kFloatUnderflow; break;
    default: code = kInvalidOperation; break;
    }
    report(code);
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

void enable_fp_traps() {
#ifdef __EMSCRIPTEN__
    // WebAssembly has neither traps nor flags: where a fault can happen the
    // code checks for it and calls runtime_error itself.
    return;
#endif
    struct sigaction sa {};
    sa.sa_sigaction = on_fpe;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
    // Flags raised before now must not count against the program.
    feclearexcept(FE_ALL_EXCEPT);
    // Without them, the program's own checks (numeric_fault.h) report.
#ifndef __EMSCRIPTEN__
    if (hardware_fp_faults()) feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
#endif
}

void runtime_error(int code) {
    // From ordinary code the buffered output can still be saved.
    std::cout.flush();
    std::fflush(nullptr);
    report(code);
}

}  // namespace looplab::dos
