// The program around a run: find the task file, refuse what cannot be
// computed, and replace the task with the table in one step.
#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/dos/dos.h"
#include "tuning_core/program.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {

namespace {

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// DOS names ignore case: the front end's lower-case spelling first (it reads
// the result back from that one), then the core's own, then any other.
std::optional<std::filesystem::path> find_task_file(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const char* name : {tuning_exchange::kFileName, tuning_exchange::kUpperFileName}) {
        const auto p = dir / name;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (same_name_ignoring_case(entry.path().filename().string(), tuning_exchange::kFileName) &&
            entry.is_regular_file(ec))
            return entry.path();
    }
    return std::nullopt;
}

int refuse(const TaskStatus& status) {
    std::fprintf(stderr, "osc_f1: %s\n", status.line.c_str());
    std::fflush(stderr);
    return status.kind;
}

}  // namespace

int osc_f1_main(const std::filesystem::path& dir) {
    const auto path = find_task_file(dir);
    if (!path) return refuse({kNoTaskFile, "no task file D_#@$.DAT in the current directory"});
    const auto text = dos::read_file(*path);
    if (!text) return refuse({kNoTaskFile, "the task file " + path->filename().string() + " cannot be read"});

    std::istringstream in(*text);
    Task task;
    if (TaskStatus read = read_task(in, task); !read.ok()) return refuse(read);

    static OscCore core;
    const TaskStatus run = run_task(core, task);
    if (!run.ok() && run.kind != kShortTable) return refuse(run);

    if (!dos::write_file_atomic(*path, format_table(core)))
        return refuse({kCannotWrite, "the table cannot be written to " + path->filename().string()});
    // A short table is in the file; the line still says why it is short.
    if (!run.ok()) return refuse(run);
    return kFinished;
}

}  // namespace looplab::tuning_core
