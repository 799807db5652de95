// Runs a console program on a platform with floating-point traps and flags
// and as on one without them (LOOPLAB_FP_TRAPS=off, as in a browser), on the
// same answers, for tests that the program ends, refuses and writes alike.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <span>
#include <string>

#include <gtest/gtest.h>

namespace looplab::console::testing {

struct ConsoleRun {
    int status = -1;
    std::string out, err, printed;
    bool operator==(const ConsoleRun&) const = default;
};

inline std::string slurp_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// exe in a fresh folder, stdin the answers, UTF-8 output, the printer a file
// there; with the traps (without_traps false) or as without them.
inline ConsoleRun run_console(const std::string& exe, const std::string& answers, bool without_traps) {
    namespace fs = std::filesystem;
    char templ[] = "/tmp/looplab_both_ways.XXXXXX";
    const fs::path dir = mkdtemp(templ);
    {
        std::ofstream(dir / "stdin", std::ios::binary) << answers;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open((dir / "stdin").c_str(), O_RDONLY);
        const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("LOOPLAB_PRINTER", (dir / "prn.txt").c_str(), 1);
        if (without_traps)
            setenv("LOOPLAB_FP_TRAPS", "off", 1);
        else
            unsetenv("LOOPLAB_FP_TRAPS");
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ConsoleRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp_file(dir / "stdout");
    r.err = slurp_file(dir / "stderr");
    r.printed = slurp_file(dir / "prn.txt");
    fs::remove_all(dir);
    return r;
}

// Lines a student might type, biased to the edges: small whole numbers (the
// menus, degrees and counts), answers to yes/no questions, ordinary values,
// and values from far below to far above the float range.
inline std::string random_answers(std::mt19937& g, int lines) {
    std::uniform_real_distribution<double> u(0, 1);
    std::string s;
    char buf[64];
    for (int i = 0; i < lines; ++i) {
        const double k = u(g);
        if (k < 0.35)
            std::snprintf(buf, sizeof buf, "%d", int(g() % 7));
        else if (k < 0.45)
            std::snprintf(buf, sizeof buf, "%s", (g() % 2) ? "y" : "n");
        else if (k < 0.7)
            std::snprintf(buf, sizeof buf, "%g", u(g) * 20 - 10);
        else
            std::snprintf(buf, sizeof buf, "%g",
                          ((g() % 2) ? -1 : 1) * (1 + 9 * u(g)) * std::pow(10.0, int(g() % 87) - 46));
        s += buf;
        s += '\n';
    }
    return s;
}

// Answers (blank-separated lines) on which a missing check once let a run go
// on where the traps end or refuse it.
struct FoundAnswers {
    const char* what;
    const char* answers;
};

inline std::string answer_lines(const char* blank_separated) {
    std::string s(blank_separated);
    for (char& c : s)
        if (c == ' ') c = '\n';
    return s + '\n';
}

// Makes one random answer list (a whole dialog of the program's own shape).
using AnswerMaker = std::function<std::string(std::mt19937&)>;

// The program named, under LOOPLAB_BIN_DIR, runs the same with the traps and
// with only its own checks: on every answer list found once, and on
// LOOPLAB_FAULT_CASES (150) random ones after `title` (seed LOOPLAB_FAULT_SEED,
// 3), or made by `make` when given.
inline void expect_same_both_ways(const std::string& program, std::span<const FoundAnswers> found,
                                  const std::string& title = "", const AnswerMaker& make = {}) {
    const char* bin = std::getenv("LOOPLAB_BIN_DIR");
    const std::string exe = std::string(bin && *bin ? bin : LOOPLAB_BIN_DIR) + "/" + program;
    const int cases = std::getenv("LOOPLAB_FAULT_CASES") ? std::atoi(std::getenv("LOOPLAB_FAULT_CASES")) : 150;
    std::mt19937 g(std::getenv("LOOPLAB_FAULT_SEED") ? unsigned(std::atoi(std::getenv("LOOPLAB_FAULT_SEED"))) : 3u);
    for (const FoundAnswers& f : found) {
        const ConsoleRun trapped = run_console(exe, answer_lines(f.answers), false),
                         checked = run_console(exe, answer_lines(f.answers), true);
        EXPECT_EQ(trapped, checked) << f.what << ": with traps " << trapped.status << " " << trapped.err
                                    << ", checks only " << checked.status << " " << checked.err;
    }
    int differ = 0;
    for (int i = 0; i < cases; ++i) {
        const std::string answers = make ? make(g) : title + random_answers(g, 10 + int(g() % 50));
        const ConsoleRun trapped = run_console(exe, answers, false), checked = run_console(exe, answers, true);
        if (trapped == checked) continue;
        if (++differ <= 3)
            ADD_FAILURE() << "answers:\n" << answers << "with traps " << trapped.status << ": " << trapped.err
                          << "\nchecks only " << checked.status << ": " << checked.err;
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace looplab::console::testing
