// Program start, environment, own location.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/spawn.h"

namespace looplab::dos {
namespace detail {

pid_t spawn(const std::vector<std::string>& argv, bool search_path, int stdin_fd,
            std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program named";
        return -1;
    }
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        close(report[0]);
        close(report[1]);
        if (error) *error = std::string("fork: ") + std::strerror(e);
        return -1;
    }
    if (pid == 0) {
        close(report[0]);
        if (stdin_fd >= 0 && stdin_fd != 0) {
            if (dup2(stdin_fd, 0) < 0) {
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
    close(report[1]);
    int child_errno = 0;
    ssize_t n;
    do n = read(report[0], &child_errno, sizeof child_errno);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        wait_for(pid);
        if (error) *error = argv[0] + ": " + std::strerror(child_errno);
        return -1;
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string message_prefix() { return program_name() + ": "; }

}  // namespace detail

int run_program(const std::filesystem::path& exe, const std::vector<std::string>& args,
                std::string* error) {
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = detail::spawn(argv, false, -1, error);
    if (pid < 0) return -1;
    return detail::wait_for(pid);
}

const std::string& program_name() {
    static const std::string name = [] {
        std::error_code ec;
        const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
        return ec || exe.empty() ? std::string("program") : exe;
    }();
    return name;
}

std::filesystem::path own_executable_dir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

std::optional<std::string> get_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace looplab::dos
