// A headless screen for in-process tests: keys queued from a key script,
// the text screen and its attributes read back as text.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace looplab::graph_shared::testing {

// Thrown when the code under test waits for a key the script did not give.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("the key script ran out") {}
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    // A fresh headless screen whose key queue running dry throws KeysExhausted.
    static void Reset();
    // Queues the keys of a script ("Down*2 \"1.5\" Enter").
    void Keys(std::string_view script);
    // Screen rectangle as UTF-8 lines joined by '\n' (what the screen shows).
    static std::string Text(int x1, int y1, int x2, int y2);
    static std::string Row(int y, int x1 = 1, int x2 = 80) { return Text(x1, y, x2, y); }
    // Attributes of screen row y, columns x1..x2, as runs: "70*26 4E*10".
    static std::string Attrs(int y, int x1 = 1, int x2 = 80);
    // What the headless presenter logged (tones and delays).
    static std::string Log();
};

}  // namespace looplab::graph_shared::testing
