/*
 * Moves trans_gr's object and each controller's settings between the state and control_loop's file
 * routines, gathering for the caller the lines of reads that failed.
 */
#include "transient_graph/files.h"

#include <optional>

namespace looplab::transient_graph {

std::vector<std::string> LoadFiles(TransGr& st) {
    std::vector<std::string> said;
    auto say = [&](const std::optional<FileStatus>& read) {
        // An empty optional and an ok status both add nothing; a failed read does not stop the
        // others.
        if (read && !read->ok()) said.push_back(read->line);
    };
    say(control_loop::ReadObject(st.object));
    for (int c = 0; c < kControllers; ++c) say(control_loop::ReadSettings(Controller(c), st.settings[std::size_t(c)]));
    return said;
}

FileStatus SaveObject(const TransGr& st) { return control_loop::WriteObject(st.object); }

FileStatus SaveSettings(const TransGr& st, Controller c) {
    return control_loop::WriteSettings(c, st.settings[std::size_t(c)]);
}

}  // namespace looplab::transient_graph
