// Whole-file reads, atomic replacement and appending.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "platform/dos/dos.h"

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

// A run killed between the temporary's creation and the rename leaves the
// temporary behind; the next replacement of the same file removes those older
// than a minute (a younger one may belong to a run writing right now).  Once
// per file and process: leftovers only come from runs before this one.
void remove_leftovers(const std::filesystem::path& dir, const std::string& name) {
    // Never destroyed: exit hooks still write files (the last dumps).
    static auto* mutex = new std::mutex;
    static auto* done = new std::set<std::string>;
    {
        const std::lock_guard<std::mutex> lock(*mutex);
        if (!done->insert((dir / name).string()).second) return;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const time_t now = time(nullptr);
    while (const dirent* e = readdir(d)) {
        if (!is_temporary_of(e->d_name, name)) continue;
        struct stat st;
        // Only plain files, never followed through a link.
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime > 60) unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// Puts a written temporary under a name that must be new.  A hard link never
// replaces a file.  The web page's file system has no hard links; only one
// program runs in its folder at a time, so there a rename onto a name found
// free does the same.
int link_new(const char* tmp, const char* path) {
#ifdef __EMSCRIPTEN__
    struct stat st;
    if (lstat(path, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(tmp, path);
#else
    return link(tmp, path);
#endif
}

// Writes bytes to a fresh temporary beside path and puts it in place: renamed
// over whatever has the name (replace), or linked to the name, which never
// replaces a file (new; errno EEXIST when the name is taken).
bool put_through_temporary(const std::filesystem::path& path, std::string_view bytes, bool sync, bool replace) {
    if (path.filename().empty()) {
        errno = EINVAL;
        return false;
    }
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    remove_leftovers(dir, path.filename().string());
    std::string tmp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;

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
    if (close(fd) != 0) ok = false;
    if (ok) ok = (replace ? rename(tmp.c_str(), path.c_str()) : link_new(tmp.c_str(), path.c_str())) == 0;
    const int error = errno;
    if (!ok || !replace) unlink(tmp.c_str());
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

// Only a regular file is read: opening a FIFO waits for a writer, perhaps for
// ever, and a device such as /dev/zero never ends.  Opened without waiting
// and checked on what was opened, so a name swapped after a look cannot make
// the read wait either; the flag is then cleared for the reads.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return out;
}

}  // namespace looplab::dos
