// Starting programs from the run tests as a user would: a child with its own
// environment, stdin and stdout on /dev/null, stderr in a file, a bounded
// wait, and no child left behind whatever way the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace looplab::screen::testing {

// Changes to the current environment; an empty value removes the variable.
using Env = std::map<std::string, std::string>;

// A started program.  Dropping it kills and reaps a child still running, so
// a failed assertion leaves no process behind.
class Child {
public:
    Child() = default;
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { kill(); }

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    // Exit status, 128 + signal, or -1 after the timeout (the child is
    // killed and reaped); -1 at once for a child not running.
    int wait(std::chrono::milliseconds timeout);
    // SIGKILL and reap; nothing when it has already been waited for.
    void kill();

private:
    pid_t pid_ = -1;
};

struct StartOptions {
    int keep_fd = -1;  // stays open in the child (e.g. the pipe Xvfb names its display on)
    std::string cwd;   // the child's working folder; empty: ours
    std::string out_path;  // where stdout goes; empty: /dev/null
    int in_fd = -1;    // becomes stdin; -1: /dev/null
    // The user and group the child runs as (its supplementary groups
    // dropped); -1: ours.  Only root can change them.
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};

// Starts exe (a path, or a name looked up in PATH) with args and env; stderr
// goes to err_path.  The child also dies when the test program dies.  A
// program that cannot be started ends with status 127.
Child start(const std::string& exe, const std::vector<std::string>& args, const Env& env,
            const std::string& err_path, const StartOptions& options = {});

inline int wait_for(Child& c, std::chrono::milliseconds timeout) { return c.wait(timeout); }

// True when name is an executable file in one of the PATH folders.
bool on_path(const std::string& name);

// The whole file, empty when it cannot be read.
std::string read_file(const std::string& path);

#ifdef LOOPLAB_BIN_DIR
inline std::string bin(const char* name) { return std::string(LOOPLAB_BIN_DIR) + "/" + name; }
#endif

}  // namespace looplab::screen::testing
