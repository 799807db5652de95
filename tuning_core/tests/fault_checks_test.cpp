// The core ends, refuses and cuts its table short the same way with the
// processor's floating-point traps and flags and with only the program's own
// checks (as in a browser): random tasks with extreme numbers, each run as
// osc_f1 runs it (traps on) in a process of its own, give the same status,
// lines and rows both ways.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/numeric_fault.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {
namespace {

struct Outcome {
    int status = -1;
    std::string text;  // the lines it wrote, its reason and its table
    bool operator==(const Outcome&) const = default;
};

Outcome run_alone(const Task& t, bool without_traps) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        dos::run_without_hardware_fp_faults(without_traps);
        dos::enable_fp_traps();
        OscCore core;
        const TaskStatus s = run_task(core, t);
        std::cout << s.line << '\n' << format_table(core);
        std::cout.flush();
        std::fflush(nullptr);
        _exit(int(s.kind));
    }
    close(fds[1]);
    Outcome o;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) o.text.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return o;
}

float extreme(std::mt19937& g) {
    std::uniform_int_distribution<int> e(-45, 40), coin(0, 1), kind(0, 9);
    std::uniform_real_distribution<float> m(1, 10);
    const float sign = coin(g) ? -1.f : 1.f;
    const int k = kind(g);
    if (k == 0) return 0;
    if (k < 5) return sign * m(g);
    return sign * m(g) * std::pow(10.f, float(e(g)));
}

Task random_task(std::mt19937& g) {
    Task t;
    t.VIBR = 1 + int(g() % 2);
    t.M = int(g() % 4);
    t.N = int(g() % 6);
    for (int k = 0; k <= t.M; ++k) t.b[std::size_t(k)] = extreme(g);
    for (int k = 0; k <= t.N; ++k) t.a[std::size_t(k)] = extreme(g);
    t.K = extreme(g);
    t.TAU = std::fabs(extreme(g));
    t.exponent_vibr = g() % 3 ? 1 + std::fabs(extreme(g)) : extreme(g);
    t.CONTR = 1 + int(g() % 5);
    t.ALFA = extreme(g);
    t.W0 = std::fabs(extreme(g));
    t.DELTA_W = std::fabs(extreme(g)) + 0.01f;
    t.N_W = 1 + int(g() % 20);
    return t;
}

// Tasks on which a missing check once let the run go on where the traps end
// it: the object W = 1 under PI control.
Task constant_object(float w0, float step) {
    Task t;
    t.M = 0;
    t.b = {1};
    t.N = 0;
    t.a = {1};
    t.exponent_vibr = 1.5f;
    t.CONTR = 1;
    t.W0 = w0;
    t.DELTA_W = step;
    t.N_W = 5;
    return t;
}

TEST(CoreFaultChecks, RunTimeErrorsWithoutTraps) {
    const struct {
        const char* what;
        Task task;
        int status;
    } cases[] = {
        // K0/w^2 at a frequency whose square is below the float range: 0/0
        {"a frequency whose square underflows", constant_object(1e-30f, 1e-30f), 207},
        // the next frequency beyond the float range
        {"a frequency step beyond the range", constant_object(1e30f, 3e38f), 205},
    };
    for (const auto& c : cases)
        for (bool without : {false, true}) {
            if (!without && !dos::hardware_fp_faults()) continue;
            const Outcome o = run_alone(c.task, without);
            EXPECT_EQ(o.status, c.status) << c.what << (without ? " (checks only)" : "");
            EXPECT_NE(o.text.find("Run-time error " + std::to_string(c.status)), std::string::npos) << o.text;
        }
}

TEST(CoreFaultChecks, SameEndWithAndWithoutTraps) {
    if (!dos::hardware_fp_faults()) GTEST_SKIP() << "no traps to compare with";
    const int cases = std::getenv("LOOPLAB_FAULT_CASES") ? std::atoi(std::getenv("LOOPLAB_FAULT_CASES")) : 400;
    std::mt19937 g(std::getenv("LOOPLAB_FAULT_SEED") ? unsigned(std::atoi(std::getenv("LOOPLAB_FAULT_SEED"))) : 7u);
    int differ = 0;
    for (int i = 0; i < cases; ++i) {
        const Task t = random_task(g);
        const Outcome trapped = run_alone(t, false), checked = run_alone(t, true);
        if (trapped == checked) continue;
        if (++differ <= 5)
            ADD_FAILURE() << "task " << i << ": with traps " << trapped.status << " "
                          << trapped.text.substr(0, 200) << "\nchecks only " << checked.status << " "
                          << checked.text.substr(0, 200);
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace looplab::tuning_core
