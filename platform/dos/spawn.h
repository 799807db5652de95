// Starting a child process directly (no shell), shared by run_program and
// the printer command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace looplab::dos::detail {

// Starts argv[0] with argv; search_path looks a name without '/' up in PATH.
// stdin_fd >= 0 becomes the child's stdin.  Returns the pid, or -1 with
// *error set when the program could not be started (the exec's own errno
// comes back through a close-on-exec pipe).
pid_t spawn(const std::vector<std::string>& argv, bool search_path, int stdin_fd,
            std::string* error);

// Waits for pid; the exit status, or 128 + signal number.
int wait_for(pid_t pid);

// "<program>: " for messages on stderr.
std::string message_prefix();

}  // namespace looplab::dos::detail
