#include "platform/screen/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/screen/render.h"

namespace looplab::screen::detail {

namespace {
// The last N taken: later pictures of the run count on from it.
int g_last = 0;
constexpr int kMostPictures = 100000;
}  // namespace

std::string save_screenshot(const Display& d, std::string* error) {
    Frame frame;
    if (!render_frame(d, true, frame, error)) return "";
    for (int n = g_last + 1; n <= kMostPictures; ++n) {
        const std::string name = looplab::dos::program_name() + "-" + std::to_string(n) + ".png";
        // The name is taken by creating the file, so a picture of another
        // run (or any file of that name) is never replaced.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *error = name + ": " + std::strerror(errno);
            return "";
        }
        ::close(fd);
        g_last = n;
        if (!write_png(name, frame, error)) {
            std::remove(name.c_str());
            return "";
        }
        return name;
    }
    *error = "no free picture name up to " + std::to_string(kMostPictures);
    return "";
}

void report_screenshot_failure(const std::string& error) {
    std::fprintf(stderr, "%s: PrtSc: the screen was not saved: %s\n", looplab::dos::program_name().c_str(),
                 error.c_str());
}

}  // namespace looplab::screen::detail
