// Screen programs run as a user runs them: headless with a key script, and
// without any display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/screen/render.h"
#include "platform/screen/tests/support/process.h"
#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/tests/support/status_check.h"

namespace looplab::screen {
namespace {

using namespace std::chrono_literals;
using testing::bin;
using testing::read_file;
using testing::TempDir;

// The status is what wait_for returns, so a death by signal shows as 128 + signal and a timeout as
// -1; err is all that the program wrote to stderr.
struct DemoRun { int status; std::string err; };

// Runs screen_demo on the given script with its files kept in dir, and waits up to 20 seconds. env
// is taken by value because the defaults are added to it here.
DemoRun run_demo(const TempDir& dir, const std::string& script, std::map<std::string, std::string> env) {
    const std::string keys = dir.str() + "/keys.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child is started.
    std::ofstream(keys) << script;
    // emplace leaves an existing entry alone, so a test that sets LOOPLAB_KEYS itself, as the
    // unreadable script case does, keeps its own value.
    env.emplace("LOOPLAB_KEYS", keys);
    env.emplace("LOOPLAB_DUMP", dir.str() + "/dump");
    auto child = testing::start(bin("screen_demo"), {}, env, dir.str() + "/stderr.txt");
    const int status = testing::wait_for(child, 20s);
    return {status, read_file(dir.str() + "/stderr.txt")};
}

// Counts newlines, so a message is one line only if it also ends with a newline.
size_t lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

TEST(HeadlessRun, AWholeScriptEndsNormallyWithItsDumps) {
    TempDir dir;
    const DemoRun r = run_demo(dir, "\"Жж\" Up @dump text Enter @dump vga Enter Enter\n",
                           {{"LOOPLAB_DISPLAY", "headless"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto d = dir.path() / "dump";
    // The script asks only for the dumps text and vga; exit.txt and events.log must appear without
    // being asked for.
    for (const char* f : {"text.txt", "text.attr", "text.png", "vga.png", "exit.txt", "events.log"})
        EXPECT_TRUE(std::filesystem::exists(d / f)) << f;
    const std::string txt = read_file((d / "text.txt").string());
    // Up is echoed as its two codes, [0 72], which shows that the extended key reached the program
    // whole.
    EXPECT_NE(txt.find("Введите текст и Enter: Жж [0 72]"), std::string::npos) << txt;
    detail::Frame f;
    // Asserted because the pixels are indexed below, and a picture that failed to load may have
    // none.
    ASSERT_TRUE(looplab::testing::succeeded(detail::read_png((d / "vga.png").string(), f)));
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.pixels[0], 0xFFFFFFu);              // the white screen frame
    // Pixels lie row by row, so this index is x = 50, y = 100 in a picture 640 wide.
    EXPECT_EQ(f.pixels[640 * 100 + 50], 0xAAAAAAu);  // light grey background
}

// A headless run loads no display library (the dynamic loader's own list of
// what it opened), so it needs none installed and starts as fast as a
// console program.
TEST(HeadlessRun, LoadsNoDisplayLibrary) {
    TempDir dir;
    // LD_DEBUG=files makes the dynamic loader report on stderr, so here, unlike in the other
    // successful runs, r.err is not expected to be empty.
    const DemoRun r = run_demo(dir, "Enter Enter Enter\n", {{"LOOPLAB_DISPLAY", "headless"}, {"LD_DEBUG", "files"}});
    EXPECT_EQ(r.status, 0) << r.err;
    // Shows that the loader's list was really written; without this check the loop below would
    // pass on an empty stderr.
    EXPECT_NE(r.err.find("file=libc.so"), std::string::npos) << "the loader's list: " << r.err;
    for (const char* lib : {"libSDL2", "libX11", "libwayland", "libasound", "libpulse"})
        EXPECT_EQ(r.err.find(lib), std::string::npos) << lib;
}

// events.log holds this run's events once each, in order, up to the last
// dump, also where a file of an earlier run was.
TEST(HeadlessRun, TheEventLogIsThisRunsWhole) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "dump");
    // An old log with a recognisable line, to show that the run starts the file afresh instead of
    // appending to it.
    std::ofstream(dir.path() / "dump" / "events.log") << "0 dump earlier\n";
    const DemoRun r = run_demo(dir, "@dump one \"x\" @dump two Enter @dump three Enter Enter\n",
                               {{"LOOPLAB_DISPLAY", "headless"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = read_file(dir.str() + "/dump/events.log");
    EXPECT_EQ(log.find("earlier"), std::string::npos) << log;
    // Each search starts where the previous dump was found, which proves the order; the second
    // search, from found + 1, proves that the line does not come again.
    std::size_t at = 0;
    for (const char* d : {"dump one\n", "dump two\n", "dump three\n", "dump exit\n"}) {
        const std::size_t found = log.find(d, at);
        ASSERT_NE(found, std::string::npos) << d << " in order in\n" << log;
        EXPECT_EQ(log.find(d, found + 1), std::string::npos) << d << " once in\n" << log;
        at = found;
    }
    EXPECT_EQ(log.back(), '\n');
    // The 5 is the length of "exit\n", so the sum equals the size only if nothing follows the
    // first such line.
    EXPECT_EQ(log.find("exit\n") + 5, log.size()) << "the last line is the exit dump's";
}

TEST(HeadlessRun, AScriptThatRunsOutEndsWithStatusThree) {
    TempDir dir;
    // The comment in the script yields no keys, so the demo gets a and b and then waits for a key
    // that will not come.
    const DemoRun r = run_demo(dir, "\"ab\"  # and then nothing\n", {{"LOOPLAB_DISPLAY", "headless"}});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("key script ran out"), std::string::npos) << r.err;
    // The screen as it was when the program gave up is kept.
    const std::string txt = read_file(dir.str() + "/dump/exit.txt");
    EXPECT_NE(txt.find("Введите текст и Enter: ab"), std::string::npos);
}

TEST(HeadlessRun, NoScriptAtAllEndsAtTheFirstKeyWithStatusThree) {
    TempDir dir;
    // An empty value removes the variable from the child's environment, so the demo sees no
    // LOOPLAB_KEYS even if the shell running the tests has one.
    auto child = testing::start(bin("screen_demo"), {}, {{"LOOPLAB_DISPLAY", "headless"}, {"LOOPLAB_KEYS", ""}},
                                dir.str() + "/stderr.txt");
    EXPECT_EQ(testing::wait_for(child, 20s), 3);
    const std::string err = read_file(dir.str() + "/stderr.txt");
    EXPECT_EQ(lines(err), 1u) << err;
    EXPECT_NE(err.find("LOOPLAB_KEYS"), std::string::npos) << err;
}

// The run-time error report keeps the screen of the moment of the fault.
TEST(HeadlessRun, RunTimeErrorLeavesTheExitDump) {
    TempDir dir;
    const DemoRun r = run_demo(dir, "\"x\" F10\n", {{"LOOPLAB_DISPLAY", "headless"}});
    // The exit status is the number of the run-time error, the same 200 as in the message.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.err, "Run-time error 200: Division by zero\n");
    const std::string txt = read_file(dir.str() + "/dump/exit.txt");
    EXPECT_NE(txt.find("Введите текст и Enter: x"), std::string::npos) << txt;
}

// Compares decoded size and pixels, not the bytes of the files. The frames are looked at only
// after both reads have succeeded, so a picture that cannot be read gives false.
bool same_picture(const std::string& a, const std::string& b) {
    detail::Frame fa, fb;
    return detail::read_png(a, fa).ok() && detail::read_png(b, fb).ok() && fa.width == fb.width &&
           fa.height == fb.height && fa.pixels == fb.pixels;
}

// PrtSc keeps the screen as PROGRAM-N.png in the current folder, the text
// screen and the framebuffer alike, counting on past names already taken;
// the program never reads the key.
TEST(HeadlessRun, PrtScSavesTheScreenInTheCurrentFolder) {
    TempDir dir;
    // Takes the first name, so the two screenshots must become number 2 and number 3, and this
    // text must still be there afterwards.
    std::ofstream(dir.path() / "screen_demo-1.png") << "not ours";
    // Each @dump follows its PrtSc with no key between them, so the dump and the screenshot show
    // the same screen and can be compared.
    std::ofstream(dir.path() / "keys.txt") << "\"ab\" PrtSc @dump text Enter PrtSc @dump vga Enter Enter\n";
    auto child = testing::start(bin("screen_demo"), {},
                                {{"LOOPLAB_DISPLAY", "headless"}, {"LOOPLAB_KEYS", dir.str() + "/keys.txt"},
                                 {"LOOPLAB_DUMP", dir.str() + "/dump"}},
                                dir.str() + "/stderr.txt", {.keep_fd = -1, .cwd = dir.str(), .out_path = ""});
    ASSERT_EQ(testing::wait_for(child, 20s), 0) << read_file(dir.str() + "/stderr.txt");
    EXPECT_EQ(read_file(dir.str() + "/stderr.txt"), "");
    EXPECT_EQ(read_file(dir.str() + "/screen_demo-1.png"), "not ours");
    EXPECT_TRUE(same_picture(dir.str() + "/screen_demo-2.png", dir.str() + "/dump/text.png"));
    EXPECT_TRUE(same_picture(dir.str() + "/screen_demo-3.png", dir.str() + "/dump/vga.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "screen_demo-4.png"));
    const std::string txt = read_file(dir.str() + "/dump/text.txt");
    const std::size_t at = txt.find("Введите текст и Enter: ab");
    ASSERT_NE(at, std::string::npos) << txt;
    // The row from the prompt to its end. Without the trailing blanks it must be exactly as long
    // as the prompt with "ab", so a PrtSc that had been echoed as a key would make it longer.
    const std::string rest = txt.substr(at, txt.find('\n', at) - at);
    EXPECT_EQ(rest.find_last_not_of(' ') + 1, std::string("Введите текст и Enter: ab").size()) << rest;
    EXPECT_NE(read_file(dir.str() + "/dump/events.log").find("screenshot screen_demo-2.png"), std::string::npos);
}

TEST(HeadlessRun, SetUpMistakesEndWithStatusOneAndOneLine) {
    struct Case { const char* what; std::string script; std::map<std::string, std::string> env; const char* says; };
    // The empty values in the first case take the display variables away from the child, so the
    // result does not depend on whether the tests run on a desktop.
    const Case cases[] = {
        {"no display", "", {{"LOOPLAB_DISPLAY", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         "LOOPLAB_DISPLAY=headless"},
        {"unknown presenter", "", {{"LOOPLAB_DISPLAY", "tty"}}, "window or headless"},
        {"bad script", "Up\nUpp\n", {{"LOOPLAB_DISPLAY", "headless"}}, "line 2: unknown key"},
        {"unreadable script", "", {{"LOOPLAB_DISPLAY", "headless"}, {"LOOPLAB_KEYS", "/nonexistent/keys"}},
         "cannot read the key script"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const DemoRun r = run_demo(dir, c.script, c.env);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(lines(r.err), 1u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    }
}

}  // namespace
}  // namespace looplab::screen
