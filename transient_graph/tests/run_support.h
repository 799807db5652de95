// trans_gr as a user runs it: headless, with a key script, in a folder of
// its own, and its dumps, files and printouts read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/render.h"
#include "platform/screen/tests/support/process.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace trans_gr_test {

namespace fs = std::filesystem;
namespace sc = looplab::screen;
namespace st = looplab::screen::testing;

// A picture as colour indices.
struct Picture {
    int width = 0, height = 0;
    // Row after row from the top, each pixel as 0xRRGGBB.
    std::vector<uint32_t> pixels;
    // Compares the pixel with the 16 EGA colours and returns the matching index, or -1 when none
    // matches. Coordinates are 0-based and must lie inside the picture.
    int color(int x, int y) const {
        const uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        for (int c = 0; c < 16; ++c) {
            const sc::Rgb e = sc::ega_rgb(c);
            if (p == (uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b)) return c;
        }
        return -1;
    }
    // Both corners belong to the area: 0, 0, 9, 9 looks at 100 pixels.
    int count(int color, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += this->color(x, y) == color;
        return n;
    }
};

// An unreadable file is recorded as a test failure but does not stop the test; the caller still
// gets a Picture made from whatever the frame holds.
inline Picture LoadPicture(const fs::path& file) {
    looplab::screen::detail::Frame frame;
    std::string error;
    if (!looplab::screen::detail::read_png(file.string(), frame, &error)) ADD_FAILURE() << error;
    return {frame.width, frame.height, std::move(frame.pixels)};
}

// Each test has its own folder, where run() leaves the dumps, output and printout that the other
// methods read, so those are called after it.
class TransGrRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts the tests of this process, so that the folder names differ within it as the
        // process id makes them differ between processes.
        static int runs = 0;
        dir_ = fs::temp_directory_path() / ("trans_gr_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program in dir_ with the key script; returns its exit status.
    int run(const std::string& script, const st::Env& extra = {}) {
        // Only the dumps go, so a second run cannot be judged by the first one's screens, while
        // settings files saved by the first are still there to be loaded.
        fs::remove_all(dir_ / "dumps");
        std::ofstream(dir_ / "keys.txt") << script;
        st::Env env;
        // Blanks the LOOPLAB_ and DISPLAY settings of whoever runs the tests. This precedes the
        // assignments below, which would otherwise be blanked too.
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("LOOPLAB_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0) env[v.substr(0, v.find('='))] = "";
        }
        env["LOOPLAB_DISPLAY"] = "headless";
        env["LOOPLAB_KEYS"] = (dir_ / "keys.txt").string();
        env["LOOPLAB_DUMP"] = (dir_ / "dumps").string();
        env["LOOPLAB_PRINTER"] = (dir_ / "printer.txt").string();
        // Applied last, so a test can override any setting above.
        for (const auto& [k, v] : extra) env[k] = v;
        // The program is named by its full path because it starts with dir_ as its current
        // directory.
        st::Child child = st::start((fs::path(LOOPLAB_BIN_DIR) / "trans_gr").string(), {}, env,
                                    (dir_ / "stderr.txt").string(),
                                    {.keep_fd = -1, .cwd = dir_.string(), .out_path = (dir_ / "stdout.txt").string()});
        return child.wait(std::chrono::seconds(60));
    }
    std::string err() const { return st::read_file((dir_ / "stderr.txt").string()); }
    std::string file(const std::string& name) const { return st::read_file((dir_ / name).string()); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::vector<std::string> text(const std::string& name) const {
        std::vector<std::string> rows;
        std::istringstream in(screen(name));
        for (std::string row; std::getline(in, row);) rows.push_back(row);
        return rows;
    }
    std::string screen(const std::string& name) const {
        return st::read_file((dir_ / "dumps" / (name + ".txt")).string());
    }
    // Screen row y (1-based) of a text dump.
    std::string row(const std::string& name, int y) const {
        // A row outside the dump gives an empty string, so a comparison fails instead of reading
        // past the end.
        const auto rows = text(name);
        return y >= 1 && y <= int(rows.size()) ? rows[std::size_t(y - 1)] : std::string();
    }
    // Attributes of screen row y, columns x1..x2, as hex pairs.
    std::string attrs(const std::string& name, int y, int x1, int x2) const {
        std::istringstream in(st::read_file((dir_ / "dumps" / (name + ".attr")).string()));
        std::string r;
        // Reads y lines and keeps the last, which makes y 1-based.
        for (int i = 0; i < y; ++i) std::getline(in, r);
        // Two hex digits stand for one column: columns 3 to 5 are the six characters from offset
        // 4. A row too short for x2 gives an empty string.
        return r.size() >= std::size_t(2 * x2) ? r.substr(std::size_t(2 * (x1 - 1)), std::size_t(2 * (x2 - x1 + 1)))
                                              : std::string();
    }
    Picture picture(const std::string& name) const { return LoadPicture(dir_ / "dumps" / (name + ".png")); }
    // Fixtures come from the source tree, not from the test's folder.
    static std::string fixture(const std::string& name) {
        return st::read_file(std::string(LOOPLAB_SOURCE_DIR) + "/transient_graph/tests/fixtures/" + name);
    }

    fs::path dir_;
};

}  // namespace trans_gr_test
