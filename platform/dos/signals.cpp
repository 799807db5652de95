// Ending a run on SIGTERM, SIGHUP or SIGINT as a closed window ends it: the
// exit hooks run (the screen given back, the last dumps, the exchange file
// removed) and the status is 128 + the signal's number.
//
// The hooks cannot run inside a signal handler, nor beside a main thread that
// goes on computing.  So the three signals are blocked and one thread waits
// for them; when one comes it stops the main thread where it stands (a
// handler of a signal of our own that never returns), ends the running child
// and calls exit.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/numeric_fault.h"
#include "platform/dos/spawn.h"

namespace looplab::dos {
namespace {

pthread_t g_main;
std::atomic<bool> g_ending{false};
std::atomic<bool> g_main_stopped{false};

// How long the exit hooks may take before the process goes without them.
constexpr auto kHooksWait = std::chrono::seconds(5);

int stop_signal() { return SIGRTMIN + 4; }

void hold_main_thread(int) {
    g_main_stopped.store(true);
    for (;;) pause();
}

void mark_ending() { g_ending.store(true); }

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

void watch() {
    // The hooks draw and write files; a value they meet must not end the
    // program with a run-time error instead.
    const FaultGuard quiet;
    // This thread's own allocations from now on, whatever the stopped main
    // thread was holding.
    std::free(std::malloc(64));
    const sigset_t set = ending_signals();
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {}
    // A program already on its way out finishes that way.
    if (g_ending.exchange(true)) return;
    const int status = 128 + sig;
    pthread_kill(g_main, stop_signal());
    for (int i = 0; i < 200 && !g_main_stopped.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread([status] {
        std::this_thread::sleep_for(kHooksWait);
        _exit(status);
    }).detach();
    detail::end_running_child();
    std::exit(status);
}

}  // namespace

void end_on_signals() {
#ifdef __EMSCRIPTEN__
    // The page has no signals, and no threads to wait for them.
    return;
#endif
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_main = pthread_self();
    struct sigaction hold {};
    hold.sa_handler = hold_main_thread;
    sigemptyset(&hold.sa_mask);
    sigaction(stop_signal(), &hold, nullptr);
    // Registered after the program's own hooks, so it runs before them: from
    // then on a signal no longer starts a second exit.
    std::atexit(mark_ending);
    // Blocked here before any other thread starts, so every thread inherits
    // the mask and only the watcher takes the signals.
    const sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch).detach();
}

}  // namespace looplab::dos
