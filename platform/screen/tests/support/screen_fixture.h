// The one fixture of the in-process screen tests (the platform's, the shared
// screen kit's and the programs'): a fresh headless display whose key queue
// running dry throws KeysExhausted instead of ending the test program, key
// scripts, the text screen read back as UTF-8 and its attributes as runs,
// and a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::screen::testing {

// Thrown when the code under test waits for a key the script did not give.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("the key script ran out") {}
};

[[noreturn]] inline void throw_exhausted() { throw KeysExhausted(); }

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { set_exhausted_handler(nullptr); }

    // A fresh headless screen (also in the middle of a test, between cases).
    static void reset() {
        reset_screen();
        set_exhausted_handler(throw_exhausted);
    }
    // Queues the keys of a script ("Down*2 \"1.5\" Enter"); a bad script fails the test.
    static void keys(std::string_view script) {
        const auto queued = push_script(script);
        ASSERT_TRUE(queued.ok()) << script << ": " << queued.line;
    }
    // Runs fn until it returns (true) or waits for a key the script does not have (false).
    template <class Fn>
    static bool run(Fn fn) {
        try {
            fn();
            return true;
        } catch (const KeysExhausted&) {
            return false;
        }
    }
    static void start_graphics(int mode = VGAHI) {
        int driver = VGA, m = mode;
        initgraph(driver, m, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    // The text screen's rectangle as UTF-8 lines joined by '\n'.
    static std::string text(int x1, int y1, int x2, int y2) {
        std::string out;
        for (int y = y1; y <= y2; ++y) {
            std::string line;
            for (int x = x1; x <= x2; ++x) line.push_back(char(cell(x, y).ch));
            if (y > y1) out.push_back('\n');
            out += looplab::text::glyphs_to_utf8(line);
        }
        return out;
    }
    static std::string row(int y, int x1 = 1, int x2 = 80) { return text(x1, y, x2, y); }
    // The attributes of row y, columns x1..x2, as runs: "70*26 4E*10".
    static std::string attrs(int y, int x1 = 1, int x2 = 80) {
        std::string out;
        int run_attr = -1, count = 0;
        const auto flush = [&] {
            if (count == 0) return;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s%02X*%d", out.empty() ? "" : " ", run_attr, count);
            out += buf;
        };
        for (int x = x1; x <= x2; ++x) {
            const int a = cell(x, y).attr;
            if (a != run_attr) {
                flush();
                run_attr = a;
                count = 0;
            }
            ++count;
        }
        flush();
        return out;
    }
    // What the headless presenter logged (tones and delays).
    static std::string events() { return event_log(); }
};

// A fresh temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("looplab-screen-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::error_code ec; std::filesystem::remove_all(path_, ec); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
private:
    static int& counter() { static int c = 0; return c; }
    std::filesystem::path path_;
};

}  // namespace looplab::screen::testing
