// The printer device: a file the bytes are appended to, or a command the job
// is handed to.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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
    const std::string target = setting && !setting->empty() ? *setting : kPrinterFile;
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

namespace {

// What a printer command writes is its own, not the program's terminal: it is
// read as it comes and only the end of its stderr is kept, for the line that
// says why the job failed.
constexpr std::size_t kKeptOutput = 4096;
constexpr std::size_t kSaidOutput = 200;

// Reads what fd has now (non-blocking), keeping at most the last kKeptOutput
// bytes in kept (nullptr: dropped).  A bounded amount at a time, so that a
// command that floods its output still leaves time to look at the clock.
void drain(int fd, std::string* kept) {
    char buf[8192];
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (!kept) continue;
        kept->append(buf, static_cast<std::size_t>(n));
        if (kept->size() > kKeptOutput) kept->erase(0, kept->size() - kKeptOutput);
    }
}

// The last line the command wrote to stderr, fit for one line of ours: no
// control characters (nothing of it can move the cursor or change colours on
// the terminal) and at most kSaidOutput bytes, cut between characters.
std::string last_line(const std::string& out) {
    const std::size_t end = out.find_last_not_of("\r\n \t");
    if (end == std::string::npos) return {};
    const std::size_t newline = out.find_last_of('\n', end);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    std::string line = out.substr(begin, end + 1 - begin);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (line.size() > kSaidOutput) {
        std::size_t cut = kSaidOutput;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    return line;
}

struct Pipe {
    int read = -1, write = -1;
    bool open() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return false;
        read = p[0];
        write = p[1];
        return true;
    }
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    ~Pipe() {
        close_read();
        close_write();
    }
};

}  // namespace

bool PrinterJob::run_command() {
    Pipe job, out, err;
    if (!job.open() || !out.open() || !err.open()) {
        fail(std::string("pipe: ") + std::strerror(errno));
        return false;
    }
    // A group of its own: a command that never ends is ended with whatever it
    // started.
    const detail::Spawned child = detail::spawn(argv_, true, job.read, true, out.write, err.write);
    const pid_t pid = child.pid;
    out.close_write();
    err.close_write();
    if (!child.ok()) {
        fail("cannot start " + child.line);
        return false;
    }
    // The job's read end stays open here too: what the command leaves unread
    // is still in the pipe when it ends, and a command gone early cannot make
    // a write fail with SIGPIPE.  Everything is written and read without
    // blocking, so that a command that takes nothing, or floods its output,
    // cannot hold the program past the bound.
    for (const int fd : {job.write, out.read, err.read}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const Clock::time_point until = Clock::now() + kCommandWait;
    std::string errors;
    std::string_view rest = job_;
    if (rest.empty()) job.close_write();
    int status = -2;
    bool timed_out = false;
    for (;;) {
        while (!rest.empty()) {
            const ssize_t n = ::write(job.write, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
            // The end of the job: the command reads its end of input.
            if (rest.empty()) job.close_write();
        }
        drain(out.read, nullptr);
        drain(err.read, &errors);
        if ((status = detail::poll_child(pid)) != -2) break;
        if (Clock::now() >= until) {
            timed_out = true;
            break;
        }
        pollfd w[3] = {{job.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        poll(w, 3, int(kWaitStep.count()));
        detail::while_waiting();
    }
    // What the command wrote last; a child it left running that still holds
    // the pipes is not waited for.
    drain(out.read, nullptr);
    drain(err.read, &errors);
    int unread = 0;
    if (ioctl(job.read, FIONREAD, &unread) != 0) unread = 0;
    const std::size_t untaken = rest.size() + static_cast<std::size_t>(unread);
    const std::string said = last_line(errors);
    const std::string because = said.empty() ? std::string() : ": " + said;
    if (timed_out) {
        detail::end_child(pid, true, std::chrono::seconds(1));
        fail("'" + argv_[0] + "' did not finish within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kCommandWait).count()) +
             " s and was stopped" + because);
        return false;
    }
    if (status != 0) {
        fail("'" + argv_[0] + "' ended with status " + std::to_string(status) + because);
        return false;
    }
    if (untaken != 0) {
        fail("'" + argv_[0] + "' did not take the whole job (" + std::to_string(untaken) + " of " +
             std::to_string(job_.size()) + " bytes left)" + because);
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
