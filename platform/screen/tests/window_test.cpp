// The window presenter under a real X server (Xvfb started here, keys typed
// with xdotool): its picture is the headless dump of the same keys, pixel
// for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/tests/support/xserver.h"
#include "platform/screen/tests/support/status_check.h"

namespace looplab::screen {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Text, then every extended key (F9 beeps and F10 ends the demo: left out),
// then Ctrl with each letter but G (a beep) and M (Enter, which ends the
// text screen), as the key script names them and as X names them.
constexpr const char* kKeys =
    "\"Ab Жж\" Up Down Left Right Home End PgUp PgDn Ins Del F1 F2 F3 F4 F5 F6 F7 F8 "
    "Ctrl+A Ctrl+B Ctrl+C Ctrl+D Ctrl+E Ctrl+F Ctrl+H Ctrl+I Ctrl+J Ctrl+K Ctrl+L Ctrl+N Ctrl+O Ctrl+P "
    "Ctrl+Q Ctrl+R Ctrl+S Ctrl+T Ctrl+U Ctrl+V Ctrl+W Ctrl+X Ctrl+Y Ctrl+Z";
const std::vector<std::string> kXKeys = {
    "Up",     "Down",   "Left",   "Right",  "Home",   "End",    "Prior",  "Next",   "Insert", "Delete",
    "F1",     "F2",     "F3",     "F4",     "F5",     "F6",     "F7",     "F8",     "ctrl+a", "ctrl+b",
    "ctrl+c", "ctrl+d", "ctrl+e", "ctrl+f", "ctrl+h", "ctrl+i", "ctrl+j", "ctrl+k", "ctrl+l", "ctrl+n",
    "ctrl+o", "ctrl+p", "ctrl+q", "ctrl+r", "ctrl+s", "ctrl+t", "ctrl+u", "ctrl+v", "ctrl+w", "ctrl+x",
    "ctrl+y", "ctrl+z"};
constexpr const char* kTitle = "screen_demo";

class WindowRun : public ::testing::Test {
protected:
    TempDir dir;
    std::map<std::string, Frame> dumps;

    std::string err_file() const { return dir.str() + "/window.err"; }

    void SetUp() override {
        if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
        const std::string keys = dir.str() + "/keys.txt";
        std::ofstream(keys) << "@dump start " << kKeys << " @dump text Enter @dump vga Enter @dump ega Enter\n";
        Child child = start(bin(kTitle), {}, headless_env(keys, dir.str() + "/dump"), dir.str() + "/headless.err");
        ASSERT_EQ(wait_for(child, 20s), 0) << read_file(dir.str() + "/headless.err");
        for (const char* name : {"start", "text", "vga", "ega"})
            ASSERT_TRUE(looplab::testing::succeeded(detail::read_png(dir.str() + "/dump/" + name + ".png", dumps[name])));
    }

    void run(int scale, const char* scale_setting) {
        XServer x(dir.str());
        ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
        Child demo = start(bin(kTitle), {}, window_env(x.name(), scale_setting), err_file());
        x.bind_keysyms({"Cyrillic_ZHE", "Cyrillic_zhe"});
        ASSERT_NE(x.find_window(kTitle, 15s), 0u) << read_file(err_file());
        // Keys typed before the program reads the keyboard may be lost, as
        // they would be for a person typing ahead of the window.
        // The window keeps the room of a 640x480 screen through every switch
        // of mode, and stays where it is.
        auto expect_room = [&](const char* screen) {
            const Geometry g = x.geometry(x.find_window(kTitle, 1s));
            EXPECT_EQ(g.width, 640 * scale) << screen;
            EXPECT_EQ(g.height, 480 * scale) << screen;
            return g;
        };
        ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"], scale), "same") << "first screen";
        const Geometry first = expect_room("first screen");
        ASSERT_EQ(x.type(kTitle, "Ab Жж"), "");
        ASSERT_EQ(x.keys(kTitle, kXKeys), "");
        EXPECT_EQ(x.wait_for_picture(kTitle, dumps["text"], scale), "same") << "text screen";
        ASSERT_EQ(x.keys(kTitle, {"Return"}), "");
        EXPECT_EQ(x.wait_for_picture(kTitle, dumps["vga"], scale), "same") << "640x480 graphics";
        expect_room("640x480 graphics");
        ASSERT_EQ(x.keys(kTitle, {"Return"}), "");
        EXPECT_EQ(x.wait_for_picture(kTitle, dumps["ega"], scale), "same") << "640x350 graphics";
        const Geometry last = expect_room("640x350 graphics");
        EXPECT_EQ(last.x, first.x);
        EXPECT_EQ(last.y, first.y);
        // Closing the window ends the program at once.
        ASSERT_TRUE(x.close_window(kTitle));
        EXPECT_EQ(wait_for(demo, x.left(10s)), 130) << read_file(err_file());
    }
};

TEST_F(WindowRun, LooksLikeTheHeadlessDumpsAtScaleOne) { run(1, "1"); }

// The Print Screen key keeps the window's picture in the current folder
// and does not reach the program.
TEST_F(WindowRun, PrintScreenKeepsThePicture) {
    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const std::string cwd = dir.str() + "/cwd";
    std::filesystem::create_directories(cwd);
    Child demo = start(bin(kTitle), {}, window_env(x.name(), "1"), err_file(),
                       {.keep_fd = -1, .cwd = cwd, .out_path = ""});
    x.bind_keysyms({"Cyrillic_ZHE", "Cyrillic_zhe"});
    ASSERT_NE(x.find_window(kTitle, 15s), 0u) << read_file(err_file());
    ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"]), "same") << "first screen";
    ASSERT_EQ(x.keys(kTitle, {"Print"}), "");
    const std::string saved = cwd + "/screen_demo-1.png";
    Frame picture;
    detail::PictureStatus read;
    for (int i = 0; i < 100 && !(read = detail::read_png(saved, picture)).ok(); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(picture.width, dumps["start"].width) << read.line;
    EXPECT_TRUE(picture.pixels == dumps["start"].pixels) << "the picture of the first screen";
    ASSERT_EQ(x.type(kTitle, "Ab Жж"), "");
    ASSERT_EQ(x.keys(kTitle, kXKeys), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["text"]), "same") << "the program saw no extra key";
    ASSERT_TRUE(x.close_window(kTitle));
    EXPECT_EQ(wait_for(demo, x.left(10s)), 130) << read_file(err_file());
}

// The run-time error report takes the window away and keeps its status.
TEST_F(WindowRun, RunTimeErrorEndsWithItsStatus) {
    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    Child demo = start(bin(kTitle), {}, window_env(x.name(), "1"), err_file());
    ASSERT_NE(x.find_window(kTitle, 15s), 0u) << read_file(err_file());
    ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"], 1), "same");
    ASSERT_EQ(x.keys(kTitle, {"F10"}), "");
    EXPECT_EQ(wait_for(demo, x.left(10s)), 200);
    EXPECT_EQ(read_file(err_file()), "Run-time error 200: Division by zero\n");
}

// With no sound device the beeps are silent and the program says so in one
// line of its own, once a run; the sound library's own complaints (ALSA's
// about card 0 or an unknown device) never reach the terminal.
TEST_F(WindowRun, BeepsWithoutASoundDeviceAreSilentAndSaidOnce) {
    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const struct {
        const char* what;
        Env audio;
        bool may_have_device;
    } cases[] = {
        {"the library's own choice", {{"SDL_AUDIODRIVER", ""}}, true},
        {"a device that is not there", {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "looplab_no_such_device"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Env env = window_env(x.name(), "1");
        for (const auto& [k, v] : c.audio) env[k] = v;
        Child demo = start(bin(kTitle), {}, env, err_file());
        ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"]), "same") << read_file(err_file());
        ASSERT_EQ(x.keys(kTitle, {"F9", "F9", "F9"}, 200), "");
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(x.close_window(kTitle));
        EXPECT_EQ(wait_for(demo, x.left(10s)), 130);
        const std::string err = read_file(err_file());
        if (c.may_have_device && err.empty()) continue;  // a machine with sound
        EXPECT_EQ(err, "screen_demo: no sound device, beeps are silent\n");
    }
}

// The display library is loaded only when a window starts: one that cannot
// be used is the window's start-up error, status 1 and one line naming it.
TEST_F(WindowRun, ADisplayLibraryThatCannotBeLoadedIsAStartUpError) {
    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    Env env = window_env(x.name(), "1");
    env["LD_LIBRARY_PATH"] = LOOPLAB_NOT_SDL_DIR;
    Child demo = start(bin(kTitle), {}, env, err_file());
    EXPECT_EQ(wait_for(demo, x.left(10s)), 1);
    const std::string err = read_file(err_file());
    EXPECT_EQ(err.rfind("screen_demo: ", 0), 0u) << err;
    EXPECT_NE(err.find("libSDL2-2.0.so.0"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// On a 1280x1024 screen the largest factor that fits 640x480 is 2.
TEST_F(WindowRun, LooksLikeTheHeadlessDumpsEnlargedToFit) { run(2, ""); }

}  // namespace
}  // namespace looplab::screen
