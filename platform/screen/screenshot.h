// The PrtSc key of every screen program: what the display shows, kept as a
// picture in the current folder.  Internal to platform/screen.
#pragma once

#include <string>

#include "platform/screen/state.h"

namespace looplab::screen::detail {

// Saves the display as PROGRAM-N.png in the current folder (N from 1 up,
// the first name no file has yet; nothing is overwritten).  Returns the
// file's name, or "" and *error.
std::string save_screenshot(const Display& d, std::string* error);
// One line on stderr: the picture was not saved, and why; the program goes on.
void report_screenshot_failure(const std::string& error);

}  // namespace looplab::screen::detail
