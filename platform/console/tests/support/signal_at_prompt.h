// A console program ended by a signal while it waits at a prompt, its stdin
// a pipe that stays open and empty (a student who has not typed yet).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>

namespace looplab::console::testing {

struct SignalledRun {
    int status = -1;  // exit status, 128 + signal when killed, -1 when it did not end in time
    bool exited = false;  // through exit (its own end), not killed by the signal
    std::chrono::steady_clock::duration took{};  // from the signal to the end
    std::string out;  // what it wrote before
};

// Starts exe in folder dir, waits for its first prompt on stdout, sends sig
// and waits for the end (at most 20 s, then it is killed).
inline SignalledRun signal_at_prompt(const std::string& exe, const std::string& dir, int sig) {
    SignalledRun r;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The first prompt is out once stdout has something and then stays quiet.
    char buf[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, r.out.empty() ? 20000 : 300) <= 0) break;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, sig);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    r.took = std::chrono::steady_clock::now() - sent;
    if (done == pid) {
        r.exited = WIFEXITED(status);
        r.status = r.exited ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(in[1]);
    close(out[0]);
    return r;
}

// SIGTERM, SIGHUP and SIGINT, each at the first prompt of a fresh run of exe
// in a folder of its own: each ends the program through its own end (not
// killed mid-read) with 128 + the signal, within the bound.
inline void expect_signals_end_the_run_at_a_prompt(const std::string& exe) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        char templ[] = "/tmp/looplab_signal.XXXXXX";
        const std::filesystem::path dir = mkdtemp(templ);
        const SignalledRun r = signal_at_prompt(exe, dir.string(), sig);
        EXPECT_NE(r.out, "") << "a prompt was out";
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_TRUE(r.exited);
        // The read looks four times a second; room for a loaded machine.
        EXPECT_LT(r.took, std::chrono::seconds(3));
        std::filesystem::remove_all(dir);
    }
}

}  // namespace looplab::console::testing
