// Program start, environment, own location.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/spawn.h"

namespace looplab::dos {
namespace detail {
namespace {

// The child the program is waiting for (at most one at a time: osc_f1 or a
// printer command), and whether it leads a group of its own.
std::atomic<pid_t> g_running{0};
std::atomic<bool> g_running_group{false};

void (*g_wait_hook)() = nullptr;

// How long a child that is asked to end may take before it is killed: the
// whole end of a run stays within a second.
constexpr auto kEndGrace = std::chrono::milliseconds(500);

void forget_running(pid_t pid) {
    pid_t expected = pid;
    g_running.compare_exchange_strong(expected, 0);
}

int decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

Spawned spawn(const std::vector<std::string>& argv, bool search_path, int stdin_fd, bool own_group,
              int stdout_fd, int stderr_fd) {
    const auto not_started = [](std::string line) {
        Spawned s;
        s.kind = StartFailure::kNotStarted;
        s.line = std::move(line);
        return s;
    };
    if (argv.empty() || argv[0].empty()) {
        return not_started("no program named");
    }
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return not_started(std::string("pipe: ") + std::strerror(errno));
    }
    const pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        close(report[0]);
        close(report[1]);
        return not_started(std::string("fork: ") + std::strerror(e));
    }
    if (pid == 0) {
        close(report[0]);
        if (own_group) setpgid(0, 0);
        // All moved out of the way first, so that none given lands on
        // another before that one is taken.
        const int wanted[3] = {stdin_fd, stdout_fd, stderr_fd};
        int moved[3] = {-1, -1, -1};
        for (int to = 0; to < 3; ++to) {
            const bool failed = wanted[to] >= 0 && (moved[to] = fcntl(wanted[to], F_DUPFD_CLOEXEC, 10)) < 0;
            if (failed) {
                const int e = errno;
                (void)!::write(report[1], &e, sizeof e);
                _exit(127);
            }
        }
        for (int to = 0; to < 3; ++to) {
            if (moved[to] >= 0 && dup2(moved[to], to) < 0) {
                const int e = errno;
                (void)!::write(report[1], &e, sizeof e);
                _exit(127);
            }
        }
        // The child starts with the ordinary signal set-up, whatever ours is.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGFPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (search_path) execvp(args[0], args.data());
        else execv(args[0], args.data());
        const int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        _exit(127);
    }
    // Set on both sides, so the group exists before either goes on.
    if (own_group) setpgid(pid, pid);
    g_running_group.store(own_group);
    g_running.store(pid);
    // A program that ends while its child runs (exit from a closed window,
    // say) does not leave the child behind: the end of the run ends it.
    register_end_of_run();
    close(report[1]);
    int child_errno = 0;
    ssize_t n;
    do n = read(report[0], &child_errno, sizeof child_errno);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        wait_for(pid);
        return not_started(argv[0] + ": " + std::strerror(child_errno));
    }
    Spawned started;
    started.pid = pid;
    return started;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            forget_running(pid);
            return -1;
        }
    }
    forget_running(pid);
    return decode(status);
}

int poll_child(pid_t pid) {
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return -2;
    forget_running(pid);
    return r < 0 ? -1 : decode(status);
}

void end_child(pid_t pid, bool group, std::chrono::milliseconds grace) {
    const pid_t target = group ? -pid : pid;
    kill(target, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < until) {
        if (poll_child(pid) != -2) {
            if (group) kill(target, SIGKILL);  // what the leader left behind in its group
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(target, SIGKILL);
    wait_for(pid);
}

void end_running_child() {
    const pid_t pid = g_running.load();
    if (pid > 0) end_child(pid, g_running_group.load(), kEndGrace);
}

void while_waiting() {
    end_run_on_signal();
    if (g_wait_hook) g_wait_hook();
}

std::string message_prefix() { return program_name() + ": "; }

}  // namespace detail

void set_wait_hook(void (*fn)()) { detail::g_wait_hook = fn; }

std::optional<std::string> get_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace looplab::dos
