// Pictures of what the display shows, saved as new files: the PrtSc key of
// every screen program, and a program's own save_new_picture.  Internal to
// platform/screen.
#pragma once

#include <string>

#include "platform/screen/graphics.h"
#include "platform/screen/render.h"
#include "platform/screen/state.h"

namespace looplab::screen::detail {

// What d shows, saved as STEM-N.png under the first N of first..last that
// no file has; see save_new_picture in graphics.h.
PictureSave save_new_picture(const Display& d, const std::string& stem, int first, int last);
// Saves the display as PROGRAM-N.png in the current folder (N from 1 up,
// counting on from the last one taken, the first name no file has yet;
// nothing is overwritten): the file's name, or kNotWritten and why.
struct Screenshot : PictureStatus {
    std::string name;
};
Screenshot save_screenshot(const Display& d);
// One line on stderr: the picture was not saved, and why; the program goes on.
void report_screenshot_failure(const PictureStatus& failure);

}  // namespace looplab::screen::detail
