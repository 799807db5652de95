// Shared set-up of the in-process screen tests: a fresh headless display
// whose key queue running dry throws instead of ending the test program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"

namespace looplab::screen::testing {

struct KeysExhausted {};

inline void throw_exhausted() { throw KeysExhausted{}; }

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_screen();
        set_exhausted_handler(throw_exhausted);
    }
    void start_graphics(int mode = VGAHI) {
        int driver = VGA, m = mode;
        initgraph(driver, m, "");
        ASSERT_EQ(graphresult(), grOk);
    }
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
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
private:
    static int& counter() { static int c = 0; return c; }
    std::filesystem::path path_;
};

}  // namespace looplab::screen::testing
