// The demo program run as a user runs it: headless with a key script (its
// text-screen dumps compared with the reviewed ones, pixels of its graph
// dumps checked), and in a real window under Xvfb with the same keys typed
// by xdotool, whose pictures must be the headless dumps.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <string>

#include "platform/screen/render.h"
#include "graph_shared/tests/run_process.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace looplab::graph_shared {
namespace {

using namespace std::chrono_literals;
using looplab::screen::detail::Frame;
using looplab::screen::detail::read_png;
namespace proc = looplab::graph_shared::testing;

const std::string kData = std::string(LOOPLAB_SOURCE_DIR) + "/graph_shared/tests/data/";

class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("looplab-graph-shared-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }

private:
    static int& counter() {
        static int c = 0;
        return c;
    }
    std::filesystem::path path_;
};

uint32_t Rgb(int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b); }
uint32_t At(const Frame& f, int x, int y) { return f.pixels[std::size_t(y) * std::size_t(f.width) + std::size_t(x)]; }

class DemoRun : public ::testing::Test {
protected:
    TempDir dir;
    std::string dump;

    void SetUp() override {
        dump = dir.str() + "/dump";
        auto child = proc::Start(proc::Bin("graph_shared_demo"), {},
                                 {{"LOOPLAB_DISPLAY", "headless"}, {"LOOPLAB_KEYS", kData + "demo.keys"},
                                  {"LOOPLAB_DUMP", dump}},
                                 dir.str() + "/headless.err");
        ASSERT_EQ(proc::WaitFor(child, 20s), 0) << proc::ReadFile(dir.str() + "/headless.err");
    }
    Frame Png(const std::string& name) {
        Frame f;
        std::string err;
        EXPECT_TRUE(read_png(dump + "/" + name + ".png", f, &err)) << err;
        return f;
    }
};

TEST_F(DemoRun, TextScreensAreTheReviewedOnes) {
    for (const char* name : {"menu", "form", "form_edited"})
        for (const char* ext : {".txt", ".attr"})
            EXPECT_EQ(proc::ReadFile(dump + "/" + name + ext), proc::ReadFile(kData + name + ext))
                << name << ext;
}

TEST_F(DemoRun, GraphScreens) {
    const uint32_t grey = Rgb(0xAA, 0xAA, 0xAA), dark = Rgb(0x55, 0x55, 0x55);
    const uint32_t red = Rgb(0xAA, 0, 0), yellow = Rgb(0xFF, 0xFF, 0x55), white = Rgb(0xFF, 0xFF, 0xFF);
    struct Case {
        const char* name;
        bool yes;
    } cases[] = {{"graph", false}, {"graph_yes", true}, {"step_graph", false}};
    for (const auto& c : cases) {
        const Frame f = Png(c.name);
        ASSERT_EQ(f.width, 640) << c.name;
        ASSERT_EQ(f.height, 480) << c.name;
        EXPECT_EQ(At(f, 0, 0), white) << c.name;
        EXPECT_EQ(At(f, 135, 400), white) << c.name;
        EXPECT_EQ(At(f, 155, 400), dark) << c.name;
        EXPECT_EQ(At(f, 60, 400), grey) << c.name;
        const int on = c.yes ? 70 : 30, off = c.yes ? 30 : 70;
        EXPECT_EQ(At(f, on, 250), red) << c.name;
        EXPECT_EQ(At(f, on - 1, 249), yellow) << c.name;
        EXPECT_EQ(At(f, off, 250), dark) << c.name;
    }
}

// ---- the same keys in a window ------------------------------------------------

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

class XServer {
public:
    explicit XServer(const std::string& log) {
        int fds[2];
        if (pipe(fds) != 0) return;
        child_ = proc::Start("Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"},
                             {}, log, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < end && poll(&p, 1, 200) >= 0) {
            char ch;
            if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
            if (read(fds[0], &ch, 1) != 1 || ch == '\n') break;
            number += ch;
        }
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XServer() {
        if (dpy_) XCloseDisplay(dpy_);
        if (child_.pid > 0) {
            kill(child_.pid, SIGTERM);
            proc::WaitFor(child_, 10s);
        }
    }
    const std::string& name() const { return name_; }
    Display* dpy() {
        if (!dpy_ && !name_.empty()) {
            XSetErrorHandler(IgnoreXErrors);
            dpy_ = XOpenDisplay(name_.c_str());
        }
        return dpy_;
    }

private:
    proc::Child child_;
    std::string name_;
    Display* dpy_ = nullptr;
};

Window FindWindow(Display* dpy, const char* title) {
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(dpy, children[i], &name) && name) {
                    if (std::string(name) == title && XGetWindowAttributes(dpy, children[i], &a) &&
                        a.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// Pixels of the window that differ from the dump enlarged by scale; -1 when
// the sizes do not match.
long Differing(Display* dpy, Window w, const Frame& dump, int scale) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return -1;
    if (a.width != dump.width * scale || a.height != dump.height * scale) return -1;
    XImage* img = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return -1;
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += uint32_t(XGetPixel(img, x, y) & 0xFFFFFF) != At(dump, x / scale, y / scale);
    XDestroyImage(img);
    return n;
}

// Waits until the window shows the dump (the cursor blinks); the last difference.
long WaitForPicture(Display* dpy, Window w, const Frame& dump) {
    long diff = -2;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        diff = Differing(dpy, w, dump, 1);
        if (diff == 0) break;
        std::this_thread::sleep_for(30ms);
    }
    return diff;
}

TEST_F(DemoRun, WindowShowsWhatTheHeadlessRunDumped) {
    XServer x(dir.str() + "/xvfb.log");
    ASSERT_FALSE(x.name().empty()) << "Xvfb did not start: " << proc::ReadFile(dir.str() + "/xvfb.log");
    ASSERT_NE(x.dpy(), nullptr);
    auto demo = proc::Start(proc::Bin("graph_shared_demo"), {},
                            {{"DISPLAY", x.name()}, {"LOOPLAB_DISPLAY", "window"}, {"LOOPLAB_SCALE", "1"},
                             {"SDL_AUDIODRIVER", "dummy"}, {"LOOPLAB_KEYS", ""}, {"LOOPLAB_DUMP", ""},
                             // The desktop libraries behind the window keep some memory to the end.
                             {"ASAN_OPTIONS", "detect_leaks=0"}},
                            dir.str() + "/window.err");
    const Window w = FindWindow(x.dpy(), "graph_shared_demo");
    ASSERT_NE(w, 0u) << proc::ReadFile(dir.str() + "/window.err");
    XSetInputFocus(x.dpy(), w, RevertToParent, CurrentTime);
    XSync(x.dpy(), False);
    auto keys = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"key", "--delay", "30"});
        auto c = proc::Start("xdotool", args, {{"DISPLAY", x.name()}}, dir.str() + "/xdotool.err");
        ASSERT_EQ(proc::WaitFor(c, 20s), 0) << proc::ReadFile(dir.str() + "/xdotool.err");
    };
    // The steps of demo.keys.
    EXPECT_EQ(WaitForPicture(x.dpy(), w, Png("menu")), 0) << "menu";
    keys({"Return"});
    EXPECT_EQ(WaitForPicture(x.dpy(), w, Png("form")), 0) << "form";
    keys({"Down", "2", "Return"});
    EXPECT_EQ(WaitForPicture(x.dpy(), w, Png("form_edited")), 0) << "form edited";
    keys({"Escape"});
    EXPECT_EQ(WaitForPicture(x.dpy(), w, Png("graph")), 0) << "graph";
    keys({"Right"});
    EXPECT_EQ(WaitForPicture(x.dpy(), w, Png("graph_yes")), 0) << "graph, ДА selected";
    keys({"Return", "Down", "Return"});
    EXPECT_EQ(WaitForPicture(x.dpy(), w, Png("step_graph")), 0) << "step graph";
    keys({"Return", "Escape"});
    EXPECT_EQ(proc::WaitFor(demo, 10s), 0) << proc::ReadFile(dir.str() + "/window.err");
}

}  // namespace
}  // namespace looplab::graph_shared
