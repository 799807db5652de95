// trans_gr's four settings files (control_loop/suite_files.h): read at start,
// each written when the student leaves its screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/status.h"
#include "transient_graph/state.h"

namespace looplab::transient_graph {

using control_loop::FileFailure;
using control_loop::FileStatus;
using control_loop::kObjectFile;
using control_loop::ObjectText;
using control_loop::ParseObject;
using control_loop::ParseSettings;
using control_loop::SettingsFile;
using control_loop::SettingsText;

// Start-up: reads the four files into the state.  A missing file leaves the
// defaults without a word; one that is there but cannot be read (no
// permission) or is malformed is refused as a whole and left as it is, with
// one line (CP866) for the screen.
std::vector<std::string> LoadFiles(TransGr& st);

// Leaving a screen: the file written whole, atomically, or kNotWritten.
FileStatus SaveObject(const TransGr& st);
FileStatus SaveSettings(const TransGr& st, Controller c);

}  // namespace looplab::transient_graph
