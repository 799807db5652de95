// Starting another program, and the program's own name and folder, in a
// native build: a child process waited for with the signals watched.  The
// page has its own (process_web.cpp).
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/spawn.h"

namespace looplab::dos {

ProgramExit run_program(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const detail::Spawned child = detail::spawn(argv, false, -1);
    ProgramExit run;
    if (!child.ok()) {
        run.kind = child.kind;
        run.line = child.line;
        return run;
    }
    // Looked at now and then rather than waited for blocking: a signal to the
    // program ends the run (and the child with it) meanwhile.
    while ((run.exit_status = detail::poll_child(child.pid)) == -2) {
        end_run_on_signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that could not be waited for did not run as far as anyone knows.
    if (run.exit_status < 0) run.kind = StartFailure::kNotStarted;
    return run;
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

}  // namespace looplab::dos
