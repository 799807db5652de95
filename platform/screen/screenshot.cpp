#include "platform/screen/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/screen/render.h"

namespace looplab::screen::detail {

namespace {
// The last N PrtSc took: later pictures of the run count on from it.
int g_last = 0;
constexpr int kMostPictures = 100000;
}  // namespace

PictureSave save_new_picture(const Display& d, const std::string& stem, int first, int last) {
    PictureSave r;
    auto name = [&](int n) { return stem + "-" + std::to_string(n) + ".png"; };
    Frame frame;
    std::string bytes;
    const PictureStatus rendered = render_frame(d, true, frame);
    if (!rendered.ok() || !encode_png(frame, bytes)) {
        r.error = rendered.ok() ? "cannot encode the picture" : rendered.line;
        r.name = name(first);
        return r;
    }
    for (int n = first; n <= last; ++n) {
        // Written whole under a hidden name, then linked to its own: a link
        // never replaces a file, and the name never shows half a picture.
        r.name = name(n);
        if (looplab::dos::write_file_new(r.name, bytes)) {
            r.status = PictureSave::kSaved;
            r.number = n;
            r.error.clear();
            return r;
        }
        if (errno != EEXIST) {
            r.error = std::strerror(errno);
            return r;
        }
    }
    r.status = PictureSave::kNoFreeName;
    r.error = "no free picture name up to " + std::to_string(last);
    return r;
}

Screenshot save_screenshot(const Display& d) {
    const PictureSave r = save_new_picture(d, looplab::dos::program_name(), g_last + 1, kMostPictures);
    Screenshot shot;
    if (r.status != PictureSave::kSaved) {
        shot.kind = PictureFailure::kNotWritten;
        shot.line = r.status == PictureSave::kFailed ? r.name + ": " + r.error : r.error;
        return shot;
    }
    g_last = r.number;
    shot.name = r.name;
    return shot;
}

void report_screenshot_failure(const PictureStatus& failure) {
    std::fprintf(stderr, "%s: PrtSc: the screen was not saved: %s\n", looplab::dos::program_name().c_str(),
                 failure.line.c_str());
}

}  // namespace looplab::screen::detail

namespace looplab::screen {

PictureSave save_new_picture(const std::string& stem, int first, int last) {
    return detail::save_new_picture(detail::display(), stem, first, last);
}

}  // namespace looplab::screen
