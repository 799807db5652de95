// The one way out of a run.  Every end (main returning, a closed window, a
// key script run out, end of input, a signal) goes through run_end_hooks on
// the main thread: the running child (osc_f1, a printer command) is ended and
// waited for, the program's hooks run newest first (the exit dump, the
// exchange file removed), and the status is the one asked for.
//
// SIGTERM, SIGHUP and SIGINT only record themselves: a handler can do nothing
// else safely, and a second thread doing the exit would race the main thread
// over the screen and the files it is writing.  The main thread ends the run
// at its next wait for a key, a delay, a printer, a child or a line of input
// (end_run_on_signal), all of which look at least every quarter second.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/spawn.h"

namespace looplab::dos {
namespace {

volatile sig_atomic_t g_signal = 0;
// The hooks are running (or have run): a second end only leaves.
bool g_ending = false;
bool g_hooks_ran = false;
bool g_runner_registered = false;

// Never destroyed: the hooks run after main, beside static destructors.
std::vector<void (*)()>& hooks() {
    static auto* h = new std::vector<void (*)()>;
    return *h;
}

extern "C" void record_signal(int sig) {
    if (g_signal == 0) g_signal = sig;
}

void run_end_hooks() {
    if (g_hooks_ran) return;
    g_hooks_ran = true;
    g_ending = true;
    detail::end_running_child();
    auto& h = hooks();
    while (!h.empty()) {
        void (*fn)() = h.back();
        h.pop_back();
        fn();
    }
    std::fflush(nullptr);
}

void register_runner() {
    if (g_runner_registered) return;
    g_runner_registered = true;
    // main returning: the same hooks, through exit.
    std::atexit(run_end_hooks);
}

}  // namespace

namespace detail {
void register_end_of_run() { register_runner(); }
}  // namespace detail

void at_end_of_run(void (*fn)()) {
    register_runner();
    hooks().push_back(fn);
}

void end_run(int status) {
    if (g_ending) {
        // A hook that ends the run again: what is left of the hooks is skipped.
        std::fflush(nullptr);
        _exit(status & 0xFF);
    }
    run_end_hooks();
    std::exit(status);
}

void end_run_on_signal() {
    const int sig = g_signal;
    if (sig != 0 && !g_ending) end_run(128 + sig);
}

void end_on_signals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    register_runner();
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // nohup and a shell's background job ignore some of them on purpose.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction record {};
        record.sa_handler = record_signal;
        sigemptyset(&record.sa_mask);
        // Restarted: the program's writes to a terminal or a file go on as if
        // nothing came; its waits look at the record on their own.
        record.sa_flags = SA_RESTART;
        sigaction(sig, &record, nullptr);
    }
}

}  // namespace looplab::dos
