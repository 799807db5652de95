// A screen program run as a user runs it, for the programs' run tests:
// headless with a key script in a folder of its own, its dumps, files,
// printer, output and status read back; and the same keys typed into a real
// window under a private Xvfb, every screen compared with the headless dump.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/render.h"
#include "platform/screen/tests/support/process.h"
#include "platform/screen/tests/support/screen_fixture.h"

namespace looplab::screen::testing {

using detail::Frame;

// A picture (a dump, a saved PNG) as the 16 colour indices.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    // The colour index pixel (x, y) shows, -1 for none of the 16.
    int color(int x, int y) const;
    // How many pixels of the rectangle x1..x2, y1..y2 show color.
    int count(int color, int x1, int y1, int x2, int y2) const;
};

// The PNG at file; one that cannot be read fails the test and comes back empty.
Picture load_picture(const std::filesystem::path& file);

// The fixture of a program's run tests: a fresh folder dir_ for each test,
// the program started there, and what it left read back by name.
class ProgramRun : public ::testing::Test {
protected:
    // program: its executable in the build's bin folder; fixtures: the folder
    // of expected files, relative to the source tree.
    explicit ProgramRun(std::string program, std::string fixtures = "")
        : program_(std::move(program)), fixtures_(std::move(fixtures)) {}
    void SetUp() override;
    void TearDown() override;

    // Runs the program (exe when given) in dir_ with the key script, its
    // dumps anew in dir_/dumps and its printer dir_/printer.txt; nothing of
    // the caller's display or settings reaches it, extra changes its
    // environment.  The exit status, -1 when it did not end within a minute.
    int run(const std::string& script, const Env& extra = {}, const std::filesystem::path& exe = {});
    // The same run started, not waited for.
    Child start_run(const std::string& script, const Env& extra = {}, const std::filesystem::path& exe = {});
    std::string err() const { return file("stderr.txt"); }
    std::string out() const { return file("stdout.txt"); }
    // A file of dir_, "" when there is none.
    std::string file(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;
    // The text screen of a dump in UTF-8, whole and one line a row.
    std::string screen(const std::string& dump) const;
    std::vector<std::string> text(const std::string& dump) const;
    // Row y (1-based) of a text dump, "" beyond its rows.
    std::string row(const std::string& dump, int y) const;
    // The attributes of row y, columns x1..x2 (1-based), as hex pairs.
    std::string attrs(const std::string& dump, int y, int x1, int x2) const;
    Picture picture(const std::string& dump) const;
    // An expected file of the fixtures folder.
    std::string fixture(const std::string& name) const;

    std::string program_;
    std::string fixtures_;
    std::filesystem::path dir_;
    // Who the runs run as (StartOptions): -1, the test's own user.
    uid_t uid_ = uid_t(-1);
    gid_t gid_ = gid_t(-1);
};

// Runs program headless in cwd with the key script, keys.txt, its dumps
// (dir/dump) and its stderr (dir/headless.err) in dir; asserts the exit
// status and reads the named dumps into dumps.
void headless_dumps(const TempDir& dir, const std::string& program, const std::string& script,
                    const std::string& cwd, int status, const std::vector<std::string>& names,
                    std::map<std::string, Frame>& dumps);

// One screen of a window run: the keys (xdotool names) that lead to it from
// the screen before, the name of its dump, and what it is.
struct WindowScreen {
    std::vector<std::string> keys;
    std::string dump;
    std::string what;
};

struct WindowRun {
    std::string program;            // also the window's title
    std::vector<WindowScreen> screens;  // the first one without keys: the start
    std::vector<std::string> end;   // the keys that then end the program with status 0
    std::string headless_cwd{}, window_cwd{};  // the runs' working folders; empty: dir
};

// The program headless with the keys of the screens (Return and Escape as
// Enter and Esc), dumping each, and then in a window on a private Xvfb: the
// window must show every dump pixel for pixel, and both runs end with 0.
// Skips when the X tools are missing (a caller that checks more afterwards
// looks at IsSkipped() first).
void expect_window_like_headless(const TempDir& dir, const WindowRun& run);

}  // namespace looplab::screen::testing
