/*
 * Runs a program in a child process and sees to it that the child is reaped. start prepares the
 * environment and arguments, forks, and in the child sets up the descriptors, folder and user
 * before the exec, while the parent gets a Child that owns the pid. That pid stays set until wait
 * or kill has dealt with the process and is then -1, so later calls do nothing. on_path and
 * read_file stand apart and only look at the file system.
 */
#include "platform/screen/tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <thread>

extern "C" char** environ;

namespace looplab::screen::testing {

Child& Child::operator=(Child&& other) noexcept {
    // The child held so far is killed and reaped first, since its pid would otherwise be lost. The
    // test for self-assignment keeps an object from killing its own child.
    if (this != &other) {
        kill();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

void Child::kill() {
    // Must come before the signal: to the system call, pid 0 means our own process group and -1
    // means every process we may signal. A failed fork leaves -1 here.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // A signal can interrupt waitpid before the child is reaped; giving up then would leave a
    // zombie.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

int Child::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        // waitpid has no timeout of its own, so it is polled without blocking. It comes before the
        // check of the clock, so a child that has already ended is reported even with a timeout of
        // 0.
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0 && errno != EINTR) {  // not our child any more: nothing to wait for
            pid_ = -1;
            return -1;
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill();
            return -1;
        }
        // Short programs are seen ending at once, long waits cost little.
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16 and then 20 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

Child start(const std::string& exe, const std::vector<std::string>& args, const Env& env,
            const std::string& err_path, const StartOptions& options) {
    // Everything the child needs is made before fork: it only calls
    // async-signal-safe functions then.
    Env all;
    for (char** e = environ; *e; ++e) {
        const std::string kv(*e);
        // Splits at the first equals sign, so a value may contain more of them.
        const auto eq = kv.find('=');
        if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
        if (v.empty()) all.erase(k);
        else all[k] = v;
    }
    std::vector<std::string> strings;
    for (const auto& [k, v] : all) strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers are taken only once strings is complete: adding to it later could move the
    // strings and leave envp dangling.
    for (auto& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
    const int keep = options.keep_fd;
    const int given_in = options.in_fd;
    const uid_t uid = options.uid;
    const gid_t gid = options.gid;
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid != 0) return Child(pid);  // the parent, or -1 when fork failed
    // A test program that crashes or is killed takes its children along.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come; the changed parent
    // pid reveals that.
    if (getppid() != parent) _exit(127);
    const int in = given_in >= 0 ? given_in : open("/dev/null", O_RDONLY);
    const int out = options.out_path.empty()
                        ? open("/dev/null", O_WRONLY)
                        : open(options.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (keep >= 3) {
        // With keep = 5 this closes 3 to 4 and the next call closes 6 and up. With keep = 3 there
        // is nothing below it to close.
        if (keep > 3) close_range(3, unsigned(keep - 1), 0);
        close_range(unsigned(keep + 1), UINT_MAX, 0);
    } else {
        close_range(3, UINT_MAX, 0);
    }
    if (cwd && chdir(cwd) != 0) _exit(127);
    // The groups must change before the user, because after setuid to an ordinary user the process
    // may no longer change them.
    if (gid != gid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(gid) != 0)) _exit(127);
    if (uid != uid_t(-1) && setuid(uid) != 0) _exit(127);
    // The name is looked up in the PATH of this process, not in the one inside envp. The call
    // returns only on failure.
    execvpe(exe.c_str(), argv.data(), envp.data());
    _exit(127);
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH stands for the current folder.
        const std::string file = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st{};
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace looplab::screen::testing
