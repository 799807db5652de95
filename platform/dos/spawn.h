// Starting a child process directly (no shell), shared by run_program and
// the printer command, and ending it when the program ends first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace looplab::dos::detail {

// Starts argv[0] with argv; search_path looks a name without '/' up in PATH.
// stdin_fd, stdout_fd and stderr_fd >= 0 become the child's stdin, stdout and
// stderr (the others are the program's own).  own_group puts the child at the
// head of a process group of its own, so that it can be ended with whatever
// it starts in turn.  Returns the pid, or -1 with the line of why the
// program could not be started (the exec's own errno comes back through a
// close-on-exec pipe).  The child is the program's running child until it has
// been waited for: a program that ends meanwhile (a signal, a closed window)
// ends it first and waits for it.
struct Spawned : Status<StartFailure> {
    pid_t pid = -1;
};
Spawned spawn(const std::vector<std::string>& argv, bool search_path, int stdin_fd, bool own_group = false,
              int stdout_fd = -1, int stderr_fd = -1);

// Waits for pid; the exit status, or 128 + signal number.
int wait_for(pid_t pid);
// Looks whether pid has ended, without waiting: its status as wait_for gives
// it, or -2 while it runs.
int poll_child(pid_t pid);
// Ends pid (its whole process group when group, as spawn's own_group made
// it): TERM, then KILL when it is still there after `grace`; waits for it.
void end_child(pid_t pid, bool group, std::chrono::milliseconds grace);
// Ends the running child, if there is one (see spawn).  Safe to call from any
// thread; a second call finds nothing left to do.
void end_running_child();

// Makes sure the end of the run (dos::end_run, or main returning) runs, so
// that it ends the running child.
void register_end_of_run();

// Called while the printer waits, so that a window stays alive meanwhile.
void while_waiting();

// "<program>: " for messages on stderr.
std::string message_prefix();

}  // namespace looplab::dos::detail
