// Whole-file reads, atomic replacement and appending.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/dos/dos.h"
#include "platform/dos/link_new.h"

namespace looplab::dos {
namespace {

constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A temporary of this replacement: "." + name + "." + the six characters
// mkostemp puts in place of XXXXXX.
bool is_temporary_of(std::string_view entry, const std::string& name) {
    if (entry.size() != name.size() + 8 || entry[0] != '.') return false;
    if (entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.') return false;
    for (char c : entry.substr(name.size() + 2))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// A temporary is locked (flock) by its writer from its first byte to its
// end, so a temporary nobody holds is a leftover of a run that was killed
// (SIGKILL, a crash) between its creation and its rename.  An empty one may
// be a writer's that has not locked it yet, so it goes only once it is a few
// seconds old.  Where the lock cannot be taken at all (a file system without
// locks, another user's file), only what is over a minute old goes.
bool is_leftover(int dirfd, const char* entry, time_t now) {
    struct stat st;
    // Only plain files, never followed through a link.
    if (fstatat(dirfd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = openat(dirfd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return now - st.st_mtime > 60;
    bool leftover;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) leftover = st.st_size > 0 || now - st.st_mtime >= 3;
    else leftover = errno != EWOULDBLOCK && now - st.st_mtime > 60;
    close(fd);
    return leftover;
}

void sweep_leftovers(const std::filesystem::path& dir, const std::string& name) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const time_t now = time(nullptr);
    while (const dirent* e = readdir(d)) {
        if (is_temporary_of(e->d_name, name) && is_leftover(dirfd(d), e->d_name, now))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// The next replacement of a file removes the leftovers of its name.  Once
// per file and process: later leftovers can only come from other runs.
void remove_leftovers(const std::filesystem::path& dir, const std::string& name) {
    // Never destroyed: the end of a run still writes files (the last dumps).
    static auto* done = new std::set<std::string>;
    if (!done->insert((dir / name).string()).second) return;
    sweep_leftovers(dir, name);
}

// SIGTERM, SIGHUP and SIGINT wait while a temporary exists: a program that
// has no use for them (osc_f1) ends after the rename, not between.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Whether a symbolic link may be followed for a write: not one that a
// stranger put into a shared sticky folder such as /tmp (the rule the kernel
// applies to opening such links), lest the write land on one of our files
// the stranger chose.
bool may_follow(const std::filesystem::path& link, const struct stat& link_st) {
    std::filesystem::path dir = link.parent_path();
    if (dir.empty()) dir = ".";
    struct stat dst;
    if (stat(dir.c_str(), &dst) != 0) return false;
    const bool shared_sticky = (dst.st_mode & S_ISVTX) && (dst.st_mode & S_IWOTH);
    return !shared_sticky || link_st.st_uid == geteuid() || link_st.st_uid == dst.st_uid;
}

// The file a write to path replaces: path itself, or the end of its chain of
// symbolic links (a link to a file elsewhere is written through, in the
// target's own folder, and stays a link).  nullopt with errno when the chain
// cannot be followed.
std::optional<std::filesystem::path> write_target(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        if (!may_follow(p, st)) {
            errno = EACCES;
            return std::nullopt;
        }
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Writes bytes to a fresh temporary beside path and puts it in place: renamed
// over whatever has the name (replace), or linked to the name, which never
// replaces a file (new; errno EEXIST when the name is taken).
bool put_through_temporary(const std::filesystem::path& named, std::string_view bytes, bool sync, bool replace) {
    if (named.filename().empty()) {
        errno = EINVAL;
        return false;
    }
    const std::optional<std::filesystem::path> target = replace ? write_target(named) : named;
    if (!target) return false;
    const std::filesystem::path& path = *target;
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    remove_leftovers(dir, path.filename().string());
    std::string tmp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const EndingSignalsHeld held;
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Held until after the rename: the mark of a live temporary.
    flock(fd, LOCK_EX);

    struct stat st;
    mode_t mode;
    if (replace && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The owner can always read back what the program wrote: a settings file
    // of mode 000 (or a umask of 077x) would otherwise be rewritten unreadable
    // and the next start would quietly show the defaults.
    mode |= kOwnerReadWrite;
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, bytes) && (!sync || fsync(fd) == 0);
    // The lock stays with a second descriptor past the rename; the close of
    // the first still reports a write that failed late (NFS, a full disk)
    // before anything is replaced.
    const int lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (close(fd) != 0) ok = false;
    if (ok) ok = (replace ? rename(tmp.c_str(), path.c_str()) : detail::link_new(tmp.c_str(), path.c_str())) == 0;
    const int error = errno;
    if (!ok || !replace) unlink(tmp.c_str());
    if (lock_fd >= 0) close(lock_fd);
    if (!ok) {
        errno = error;
        return false;
    }
    if (!sync) return true;
    // The rename itself is durable only once the folder is synced.
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

}  // namespace

bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool sync) {
    return put_through_temporary(path, bytes, sync, true);
}

bool write_file_new(const std::filesystem::path& path, std::string_view bytes) {
    return put_through_temporary(path, bytes, false, false);
}

bool append_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write_all(fd, bytes);
    const int e = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = e;
    return written && closed;
}

void remove_leftover_temporaries(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> target = write_target(path);
    if (!target || target->filename().empty()) return;
    std::filesystem::path dir = target->parent_path();
    if (dir.empty()) dir = ".";
    sweep_leftovers(dir, target->filename().string());
}

// Only a regular file is read: opening a FIFO waits for a writer, perhaps for
// ever, and a device such as /dev/zero never ends.  Opened without waiting
// and checked on what was opened, so a name swapped after a look cannot make
// the read wait either; the flag is then cleared for the reads.
FileRead read_file_checked(const std::filesystem::path& path) {
    FileRead got;
    const auto failed = [&](ReadFailure kind, int error) {
        got.kind = kind;
        got.error = error;
        got.line = path.string() + ": " + std::strerror(error);
        got.bytes.clear();
        return got;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        return failed(e == ENOENT || e == ENOTDIR || e == ENXIO ? ReadFailure::kMissing
                                                                : ReadFailure::kUnreadable,
                      e);
    }
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return failed(ReadFailure::kMissing, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            close(fd);
            return failed(ReadFailure::kUnreadable, e);
        }
        if (n == 0) break;
        got.bytes.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return got;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    FileRead got = read_file_checked(path);
    if (!got.ok()) return std::nullopt;
    return std::move(got.bytes);
}

}  // namespace looplab::dos
