/*
 * Runs screen programs as child processes and reads back what they leave on disk. ProgramRun gives
 * each test a scratch folder: start_run writes the key script there, builds the child's
 * environment and starts it, run adds a bounded wait, and the readers look up dumps, output and
 * other files in that folder once the run has ended. expect_window_like_headless goes over one
 * list of screens twice: headless_dumps makes the reference pictures, then XServer types the same
 * keys into a real window and compares each screen with its reference.
 */
#include "platform/screen/tests/support/program_run.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/screen/graphics.h"
#include "platform/screen/tests/support/xserver.h"
#include "platform/screen/tests/support/status_check.h"

extern "C" char** environ;

namespace looplab::screen::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The match is exact, so a pixel one shade off gives -1. x and y must lie inside the picture, as
// the index is not checked: at width 640, pixel (3, 2) is element 2 * 640 + 3 = 1283.
int Picture::color(int x, int y) const {
    const uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    for (int c = 0; c < 16; ++c) {
        const Rgb e = ega_rgb(c);
        if (p == (uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b)) return c;
    }
    return -1;
}

int Picture::count(int color, int x1, int y1, int x2, int y2) const {
    int n = 0;
    // Both ends are included: x 1..3 and y 0..1 cover six pixels, and a reversed range covers
    // none.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += this->color(x, y) == color;
    return n;
}

Picture load_picture(const fs::path& file) {
    Frame frame;
    // Recorded as a non-fatal failure, because gtest's fatal assertions cannot be used in a
    // function that returns a value.
    if (const detail::PictureStatus read = detail::read_png(file.string(), frame); !read.ok()) ADD_FAILURE() << read.line;
    return {frame.width, frame.height, std::move(frame.pixels)};
}

void ProgramRun::SetUp() {
    static int runs = 0;
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // tests within one process apart.
    dir_ = fs::temp_directory_path() / (program_ + "_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void ProgramRun::TearDown() { fs::remove_all(dir_); }

int ProgramRun::run(const std::string& script, const Env& extra, const fs::path& exe) {
    return start_run(script, extra, exe).wait(60s);
}

Child ProgramRun::start_run(const std::string& script, const Env& extra, const fs::path& exe) {
    // Dumps of an earlier run in the same test must not pass for this one's. Files a test placed
    // in dir_ with write() stay, so the program can read them.
    fs::remove_all(dir_ / "dumps");
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the child starts.
    std::ofstream(dir_ / "keys.txt") << script;
    Env env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // rfind with position 0 tests the prefix only. An inherited LOOPLAB_SCALE=2 becomes an
        // empty LOOPLAB_SCALE; this comes before the assignments below so that they can replace
        // the blanks.
        if (v.rfind("LOOPLAB_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0) env[v.substr(0, v.find('='))] = "";
    }
    env["LOOPLAB_DISPLAY"] = "headless";
    env["LOOPLAB_KEYS"] = (dir_ / "keys.txt").string();
    env["LOOPLAB_DUMP"] = (dir_ / "dumps").string();
    env["LOOPLAB_PRINTER"] = (dir_ / "printer.txt").string();
    // Applied last, so a test can override any setting made above, even the headless display.
    for (const auto& [k, v] : extra) env[k] = v;
    const fs::path program = exe.empty() ? fs::path(LOOPLAB_BIN_DIR) / program_ : exe;
    return start(program.string(), {}, env, (dir_ / "stderr.txt").string(),
                 {.keep_fd = -1, .cwd = dir_.string(), .out_path = (dir_ / "stdout.txt").string(),
                  .uid = uid_, .gid = gid_});
}

std::string ProgramRun::file(const std::string& name) const { return read_file((dir_ / name).string()); }

void ProgramRun::write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
}

std::string ProgramRun::screen(const std::string& dump) const {
    return read_file((dir_ / "dumps" / (dump + ".txt")).string());
}

std::vector<std::string> ProgramRun::text(const std::string& dump) const {
    std::vector<std::string> rows;
    std::istringstream in(screen(dump));
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

std::string ProgramRun::row(const std::string& dump, int y) const {
    const auto rows = text(dump);
    return y >= 1 && y <= int(rows.size()) ? rows[std::size_t(y - 1)] : std::string();
}

std::string ProgramRun::attrs(const std::string& dump, int y, int x1, int x2) const {
    std::istringstream in(read_file((dir_ / "dumps" / (dump + ".attr")).string()));
    std::string r;
    for (int i = 0; i < y; ++i) std::getline(in, r);
    // Each cell takes two hex digits: columns 3..5 start at offset 4, are 6 characters long and
    // need a row of at least 10.
    return r.size() >= std::size_t(2 * x2) ? r.substr(std::size_t(2 * (x1 - 1)), std::size_t(2 * (x2 - x1 + 1)))
                                          : std::string();
}

Picture ProgramRun::picture(const std::string& dump) const {
    return load_picture(dir_ / "dumps" / (dump + ".png"));
}

std::string ProgramRun::fixture(const std::string& name) const {
    return read_file((fs::path(LOOPLAB_SOURCE_DIR) / fixtures_ / name).string());
}

void headless_dumps(const TempDir& dir, const std::string& program, const std::string& script,
                    const std::string& cwd, int status, const std::vector<std::string>& names,
                    std::map<std::string, Frame>& dumps) {
    std::ofstream(dir.path() / "keys.txt") << script;
    Child headless = start(bin(program.c_str()), {}, headless_env(dir.str() + "/keys.txt", dir.str() + "/dump"),
                           dir.str() + "/headless.err", {.keep_fd = -1, .cwd = cwd, .out_path = ""});
    // A fatal assertion only returns from this function, so callers have to check for it
    // themselves before using dumps.
    ASSERT_EQ(wait_for(headless, 20s), status) << read_file(dir.str() + "/headless.err");
    for (const std::string& name : names)
        ASSERT_TRUE(looplab::testing::succeeded(detail::read_png(dir.str() + "/dump/" + name + ".png", dumps[name])));
}

namespace {

// The key script's name of an xdotool key name.
std::string script_key(const std::string& xdotool) {
    if (xdotool == "Return") return "Enter";
    if (xdotool == "Escape") return "Esc";
    return xdotool;
}

std::string script_keys(const std::vector<std::string>& keys) {
    std::string s;
    for (const std::string& k : keys) s += (s.empty() ? "" : " ") + script_key(k);
    return s;
}

}  // namespace

void expect_window_like_headless(const TempDir& dir, const WindowRun& run) {
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_FALSE(run.screens.empty());
    const std::string headless_cwd = run.headless_cwd.empty() ? dir.str() : run.headless_cwd;
    const std::string window_cwd = run.window_cwd.empty() ? dir.str() : run.window_cwd;

    std::string script;
    std::vector<std::string> names;
    for (const WindowScreen& s : run.screens) {
        if (!s.keys.empty()) script += script_keys(s.keys) + "\n";
        // A first screen a, then Down and Return leading to b, and Escape as the end give the
        // lines "@dump a", "Down Enter", "@dump b" and "Esc".
        script += "@dump " + s.dump + "\n";
        names.push_back(s.dump);
    }
    script += script_keys(run.end) + "\n";
    std::map<std::string, Frame> dumps;
    ASSERT_NO_FATAL_FAILURE(headless_dumps(dir, run.program, script, headless_cwd, 0, names, dumps));

    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const std::string err = dir.str() + "/window.err";
    Child win = start(bin(run.program.c_str()), {}, window_env(x.name(), "1"), err,
                      {.keep_fd = -1, .cwd = window_cwd, .out_path = ""});
    ASSERT_NE(x.find_window(run.program, 15s), 0u) << read_file(err);
    // Keys only once the program shows its first screen.
    ASSERT_EQ(x.wait_for_picture(run.program, dumps[run.screens.front().dump]), "same") << run.screens.front().what;
    // The first screen is already compared and its keys are never typed here, so it must have
    // none. Failed typing stops the test, since later screens build on it; a differing picture
    // does not, so the remaining screens are still compared.
    for (std::size_t i = 1; i < run.screens.size(); ++i) {
        const WindowScreen& s = run.screens[i];
        ASSERT_EQ(x.keys(run.program, s.keys, 40), "") << s.what;
        EXPECT_EQ(x.wait_for_picture(run.program, dumps[s.dump]), "same") << s.what;
    }
    ASSERT_EQ(x.keys(run.program, run.end, 40), "");
    EXPECT_EQ(wait_for(win, x.left(10s)), 0) << read_file(err);
}

}  // namespace looplab::screen::testing
