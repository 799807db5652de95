/*
 * Tests the key script at two levels: parsing text straight into lists of ScriptItem, then pushing
 * keys and scripts into the queue of a headless screen and reading them back with getch and kbhit.
 * The parser tests compare key codes, the order of items and the start of the error line. The
 * Keyboard tests use the ScreenTest fixture and expect KeysExhausted once the queue has run dry.
 * In both halves an extended key is two ints, a 0 and then its scan code.
 */
#include "platform/screen/keyscript.h"

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/text/cp866.h"

namespace looplab::screen {
namespace {

using detail::parse_key_script;
using detail::ScriptItem;
using testing::KeysExhausted;
using testing::ScreenTest;

// Joins the keys of all items into one flat list, so a test need not know how the parser splits
// keys into items.
std::vector<int> keys_of(const std::vector<ScriptItem>& items) {
    std::vector<int> out;
    for (const auto& i : items)
        if (!i.dump) out.insert(out.end(), i.keys.begin(), i.keys.end());
    return out;
}

TEST(KeyScript, NamedKeysQuotedTextAndRepeats) {
    struct Case { const char* script; std::vector<int> keys; };
    // A repeat applies to the whole key, so Down*3 gives the pair 0, 80 three times. Ctrl+A to
    // Ctrl+Z are 1 to 26. Quoted text leaves the parser in CP866: А becomes 0x80 and ё becomes
    // 0xF1.
    const Case cases[] = {
        {"Up Down Left Right", {0, 72, 0, 80, 0, 75, 0, 77}},
        {"Home End Del PgUp PgDn Ins", {0, 71, 0, 79, 0, 83, 0, 73, 0, 81, 0, 82}},
        {"F1 F2 F10", {0, 59, 0, 60, 0, 68}},
        {"Enter Esc Backspace Space Tab", {13, 27, 8, 32, 9}},
        {"enter ESC", {13, 27}},
        {"Ctrl+A ctrl+z CTRL+C*2", {1, 26, 3, 3}},
        {"Down*3", {0, 80, 0, 80, 0, 80}},
        {"\"1.5\" Enter", {'1', '.', '5', 13}},
        {"\"Аб ё\"", {0x80, 0xA1, ' ', 0xF1}},
        {"\"say \\\"hi\\\" \\\\\"", {'s', 'a', 'y', ' ', '"', 'h', 'i', '"', ' ', '\\'}},
        {"\"# not a comment\"", {'#', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'}},
        {"Up # a comment Down\n\tDown\r\n", {0, 72, 0, 80}},
        {"\"\"", {}},
    };
    for (const auto& c : cases) {
        std::vector<ScriptItem> items;
        const auto parsed = parse_key_script(c.script, items);
        ASSERT_TRUE(parsed.ok()) << c.script << ": " << parsed.line;
        EXPECT_EQ(keys_of(items), c.keys) << c.script;
    }
}

TEST(KeyScript, DumpsKeepTheirPlace) {
    std::vector<ScriptItem> items;
    const auto parsed = parse_key_script("Down @dump menu-1.a Enter\n@dump exit2", items);
    ASSERT_TRUE(parsed.ok()) << parsed.line;
    // An assertion rather than an expectation, because the indexes below would read past the end
    // of a shorter list.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(items[0].dump);
    EXPECT_TRUE(items[1].dump);
    EXPECT_EQ(items[1].name, "menu-1.a");
    EXPECT_EQ(items[2].keys, std::vector<int>{13});
    EXPECT_EQ(items[3].name, "exit2");
}

TEST(KeyScript, PrtScIsNoKeyOfTheProgram) {
    std::vector<ScriptItem> items;
    // The repeat becomes separate items: one from PrtSc and two from prtsc*2 fill indexes 1 to 3,
    // between Up and Enter.
    const auto parsed = parse_key_script("Up PrtSc prtsc*2 Enter", items);
    ASSERT_TRUE(parsed.ok()) << parsed.line;
    ASSERT_EQ(items.size(), 5u);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_TRUE(items[i].screenshot) << i;
        EXPECT_TRUE(items[i].keys.empty()) << i;
    }
    EXPECT_FALSE(items[0].screenshot);
    EXPECT_EQ(keys_of(items), (std::vector<int>{0, 72, 13}));
}

TEST(KeyScript, ErrorsNameTheLine) {
    struct Case { const char* script; const char* message; };
    const Case cases[] = {
        {"Up\nDwn", "line 2: unknown key \"Dwn\""},
        {"\"open", "line 1: quoted text is not closed"},
        {"\"ab\ncd\"", "line 1: quoted text is not closed"},
        {"\n\n@dump ../etc/passwd", "line 3: @dump needs a name"},
        {"@dump .hidden", "line 1: @dump needs a name"},
        {"@dump", "line 1: @dump needs a name"},
        {"@dump\nname", "line 1: @dump needs a name"},
        {"\"€\"", "line 1: a character of the quoted text has no CP866 code"},
        {"\"\\n\"", "line 1: only"},
        {"Down*0", "line 1: a repeat count"},
        {"Down*x", "line 1: a repeat count"},
        {"Down*", "line 1: a repeat count"},
        {"a", "line 1: unknown key \"a\""},
        {"Ctrl+1", "line 1: unknown key \"Ctrl+1\""},
        {"Ctrl+", "line 1: unknown key \"Ctrl+\""},
        {"Ctrl+Up", "line 1: unknown key \"Ctrl+Up\""},
    };
    for (const auto& c : cases) {
        std::vector<ScriptItem> items;
        const auto parsed = parse_key_script(c.script, items);
        EXPECT_EQ(parsed.kind, ScriptFailure::kMalformed) << c.script;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test and the parser may say more after it.
        EXPECT_EQ(parsed.line.rfind(c.message, 0), 0u) << c.script << " gave: " << parsed.line;
    }
}

TEST(KeyScript, HostileBytesNeverOverrun) {
    // An opening quote, then each byte from 0x80 to 0xFF, then two bytes of a three-byte UTF-8
    // sequence. A decoder that believed the lead byte without checking the remaining length would
    // read beyond the string.
    std::string junk = "\"";
    for (int i = 128; i < 256; ++i) junk += char(i);
    junk += "\xE2\x82";  // a cut sequence at the very end
    std::vector<ScriptItem> items;
    const auto parsed = parse_key_script(junk, items);
    EXPECT_EQ(parsed.kind, ScriptFailure::kMalformed);
    EXPECT_FALSE(parsed.line.empty());
}

using Keyboard = ScreenTest;

TEST_F(Keyboard, ScriptKeysReachGetchAsPcKeys) {
    ASSERT_TRUE(push_script("\"Жx\" Up F1 Enter").ok());
    // Five keys take seven calls of getch, because Up and F1 each give their 0 and their scan code
    // separately.
    const int expected[] = {0x86, 'x', 0, 72, 0, 59, 13};
    for (int e : expected) EXPECT_EQ(getch(), e);
    EXPECT_THROW(getch(), KeysExhausted);
}

TEST_F(Keyboard, QueuedKeysComeFirstAndKbhitSeesThem) {
    EXPECT_FALSE(kbhit());
    push_extended(scan::Down);
    push_text("ab");
    ASSERT_TRUE(push_script("Esc").ok());
    EXPECT_TRUE(kbhit());
    const int expected[] = {0, 80, 'a', 'b', 27};
    // kbhit must also be true between the 0 and the 80 of Down: the second half of an extended key
    // still counts as a waiting key.
    for (int e : expected) {
        EXPECT_TRUE(kbhit());
        EXPECT_EQ(getch(), e);
    }
}

// A program that only polls for a key must not spin for ever when the
// script has nothing more to give.
TEST_F(Keyboard, PollingPastTheEndOfTheScriptEnds) {
    ASSERT_TRUE(push_script("Enter").ok());
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 13);
    // The bound on the loop turns a kbhit that never throws into a failed test instead of a hang.
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000000; ++i) kbhit();
        },
        KeysExhausted);
}

TEST_F(Keyboard, DelaysAndTonesCostNoTimeAndAreLogged) {
    sound(500);
    delay(1000);
    nosound();
    delay(100);
    // Each line starts with the clock before the event takes effect: the first delay is logged at
    // 0 and moves the clock to 1000, the second is logged at 1000 and leaves it at 1100.
    EXPECT_EQ(event_log(), "0 sound 500\n0 delay 1000\n1000 nosound\n1000 delay 100\n");
    EXPECT_EQ(headless_clock_ms(), 1100u);
}

}  // namespace
}  // namespace looplab::screen
