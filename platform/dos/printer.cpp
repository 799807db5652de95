// The printer device: a file the bytes are appended to, or a command the job
// is handed to.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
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
// How long a printer command may take the job and finish with it; one that
// is still running then is ended (its whole process group).
constexpr auto kCommandWait = std::chrono::seconds(10);
// How long a job waits for another program's job on the same printer file.
constexpr auto kLockWait = std::chrono::seconds(20);
constexpr auto kRetry = std::chrono::milliseconds(5);
// How often a wait looks at the window and the command again.
constexpr auto kWaitStep = std::chrono::milliseconds(20);

// What LOOPLAB_PRINTER_CHARSET asks of a printer file: CP866 as the programs
// send it, or the same text in UTF-8 for a modern editor.  A value that is
// neither prints CP866 and is said once (not at every report).
bool file_in_utf8() {
    const std::optional<std::string> v = get_env("LOOPLAB_PRINTER_CHARSET");
    if (!v || v->empty() || strcasecmp(v->c_str(), "cp866") == 0) return false;
    if (strcasecmp(v->c_str(), "utf-8") == 0) return true;
    static std::string said;
    if (said != *v) {
        said = *v;
        std::cerr << detail::message_prefix() << "LOOPLAB_PRINTER_CHARSET is \"" << *v
                  << "\"; it must be cp866 or utf-8; printing in CP866" << std::endl;
    }
    return false;
}

// A printer file the program made is the owner's to read and write, whatever
// the umask; one it only appends to keeps its mode unless the owner could not
// read it back.
void make_readable_by_owner(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return;
    if ((st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        fchmod(fd, (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
}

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
    // A command always gets UTF-8; a wrong setting is still said.
    utf8_ = file_in_utf8();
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
        // The command runs in a process group of its own, out of reach of
        // the terminal's Ctrl-C and hang-up: a program ended by one of those
        // ends the command too (screen programs have this from the start).
        end_on_signals();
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
        detail::while_waiting();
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
        detail::while_waiting();
    }
    make_readable_by_owner(fd_);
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
    const std::string converted = utf8_ ? text::to_utf8(cp866) : std::string();
    std::string_view bytes = utf8_ ? std::string_view(converted) : cp866;
    Clock::time_point until = Clock::now() + kDeviceWait;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // A device or FIFO that is full: wait while it takes something.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - Clock::now());
                pollfd p{fd_, POLLOUT, 0};
                const int step = int(std::min<long long>(left.count() + 1, kWaitStep.count()));
                if (left.count() > 0 && poll(&p, 1, step) >= 0 && Clock::now() < until) {
                    detail::while_waiting();
                    continue;
                }
                fail("'" + target_ + "' takes nothing more");
                return;
            }
            fail(std::string("write failed: ") + std::strerror(errno));
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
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
    // A group of its own: a command that never ends is ended with whatever it
    // started.
    const detail::Spawned child = detail::spawn(argv_, true, p[0], true);
    const pid_t pid = child.pid;
    ::close(p[0]);
    if (!child.ok()) {
        ::close(p[1]);
        fail("cannot start " + child.line);
        return false;
    }
    // Written without blocking, so that a command that takes nothing cannot
    // hold the program past the bound either.
    fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
    const Clock::time_point until = Clock::now() + kCommandWait;
    bool timed_out = false;
    int write_errno = 0;
    {
        // A command that stops reading early must not kill the program.
        const SigpipeIgnored quiet;
        std::string_view rest = job_;
        while (!rest.empty()) {
            const ssize_t n = ::write(p[1], rest.data(), rest.size());
            if (n >= 0) {
                rest.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN) {
                write_errno = errno;
                break;
            }
            if (Clock::now() >= until) {
                timed_out = true;
                break;
            }
            pollfd w{p[1], POLLOUT, 0};
            poll(&w, 1, int(kWaitStep.count()));
            detail::while_waiting();
        }
        ::close(p[1]);
    }
    int status = -2;
    while (!timed_out && (status = detail::poll_child(pid)) == -2) {
        if (Clock::now() >= until) {
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(kWaitStep);
        detail::while_waiting();
    }
    if (timed_out) {
        detail::end_child(pid, true, std::chrono::seconds(1));
        fail("'" + argv_[0] + "' did not finish within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kCommandWait).count()) +
             " s and was stopped");
        return false;
    }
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
