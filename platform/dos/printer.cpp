// The printer device: a file the bytes are appended to, or a command the job
// is handed to.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/spawn.h"
#include "platform/text/cp866.h"

namespace looplab::dos {
namespace {

using Clock = std::chrono::steady_clock;

// How long a printer may keep a job waiting: a FIFO with no reader, or one
// whose reader takes nothing, gives up after this instead of hanging.
constexpr auto kDeviceWait = std::chrono::seconds(3);
// How long a job waits for another program's job on the same printer file.
constexpr auto kLockWait = std::chrono::seconds(20);
constexpr auto kRetry = std::chrono::milliseconds(5);

// A printer (a FIFO or a command) that stops reading must not kill the
// program with SIGPIPE.
class SigpipeIgnored {
public:
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &old_);
    }
    ~SigpipeIgnored() { sigaction(SIGPIPE, &old_, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction old_ {};
};

}  // namespace

PrinterJob::PrinterJob() {
    const std::optional<std::string> setting = get_env("LOOPLAB_PRINTER");
    const std::string target = setting && !setting->empty() ? *setting : "PRN.TXT";
    if (target[0] == '|') {
        command_ = true;
        // Plain words: nothing in the setting is interpreted by a shell.
        std::string word;
        for (char c : target.substr(1)) {
            if (c == ' ' || c == '\t') {
                if (!word.empty()) argv_.push_back(std::move(word));
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) argv_.push_back(std::move(word));
        if (argv_.empty()) fail("LOOPLAB_PRINTER names no command after '|'");
        return;
    }
    target_ = target;
    // Non-blocking, so that a FIFO with no reader fails at once (ENXIO) and
    // is tried again for a while instead of blocking the open for ever.
    const Clock::time_point until = Clock::now() + kDeviceWait;
    for (;;) {
        fd_ = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd_ >= 0 || (errno != ENXIO && errno != EINTR)) break;
        if (Clock::now() >= until) {
            fail("nothing reads '" + target + "'");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fd_ < 0) {
        fail("cannot open '" + target + "': " + std::strerror(errno));
        return;
    }
    // The whole job under the lock: two programs printing to one file at the
    // same time must not mix their lines.
    const Clock::time_point lock_until = Clock::now() + kLockWait;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) break;  // no locks here: print unlocked
        if (Clock::now() >= lock_until) {
            fail("'" + target + "' stays busy with another job");
            return;
        }
        std::this_thread::sleep_for(kRetry);
    }
}

PrinterJob::~PrinterJob() { close(); }

void PrinterJob::fail(const std::string& why) {
    if (ok_) {
        ok_ = false;
        error_ = why;
        std::cerr << detail::message_prefix() << "printer: " << why << std::endl;
    }
}

void PrinterJob::write(std::string_view cp866) {
    if (closed_ || !ok_) return;
    if (command_) {
        job_ += text::to_utf8(cp866);
        return;
    }
    if (fd_ < 0) return;
    const SigpipeIgnored quiet;
    Clock::time_point until = Clock::now() + kDeviceWait;
    while (!cp866.empty()) {
        const ssize_t n = ::write(fd_, cp866.data(), cp866.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // A device or FIFO that is full: wait while it takes something.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - Clock::now());
                pollfd p{fd_, POLLOUT, 0};
                if (left.count() > 0 && poll(&p, 1, int(left.count()) + 1) >= 0 &&
                    Clock::now() < until)
                    continue;
                fail("'" + target_ + "' takes nothing more");
                return;
            }
            fail(std::string("write failed: ") + std::strerror(errno));
            return;
        }
        cp866.remove_prefix(static_cast<std::size_t>(n));
        until = Clock::now() + kDeviceWait;
    }
}

bool PrinterJob::close() {
    if (closed_) return ok_;
    closed_ = true;
    if (command_) {
        if (ok_) run_command();
    } else if (fd_ >= 0) {
        if (::close(fd_) != 0) fail(std::string("close failed: ") + std::strerror(errno));
        fd_ = -1;
    }
    return ok_;
}

bool PrinterJob::run_command() {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
        fail(std::string("pipe: ") + std::strerror(errno));
        return false;
    }
    std::string why;
    const pid_t pid = detail::spawn(argv_, true, p[0], &why);
    ::close(p[0]);
    if (pid < 0) {
        ::close(p[1]);
        fail("cannot start " + why);
        return false;
    }
    int write_errno = 0;
    {
        // A command that stops reading early must not kill the program.
        const SigpipeIgnored quiet;
        std::string_view rest = job_;
        while (!rest.empty()) {
            const ssize_t n = ::write(p[1], rest.data(), rest.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                write_errno = errno;
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(p[1]);
    }
    const int status = detail::wait_for(pid);
    if (status != 0) {
        fail("'" + argv_[0] + "' ended with status " + std::to_string(status));
        return false;
    }
    if (write_errno != 0) {
        fail("'" + argv_[0] + "' did not take the whole job: " + std::strerror(write_errno));
        return false;
    }
    return true;
}

bool print_report(std::string_view cp866, const std::function<void(std::string_view)>& tell) {
    PrinterJob job;
    job.write(cp866);
    if (job.close()) return true;
    if (tell) tell(kReportNotPrinted);
    return false;
}

}  // namespace looplab::dos
