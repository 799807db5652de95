// Free-format reading, text answers and the terminal boundary.
#include <gtest/gtest.h>

#include <fenv.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "platform/console/console.h"
#include "platform/text/cp866.h"

namespace {

namespace con = looplab::console;
using namespace looplab::text::literals;

// Starting v at -99 shows whether a call stored anything: an accepted token must replace it, a
// refused one must leave it. EXPECT_FLOAT_EQ allows a few units in the last place, so "1.5D-2"
// need only come close to 0.015f.
TEST(Tokens, Reals) {
    const std::vector<std::pair<const char*, float>> good = {
        {"1", 1.0f},      {"-1", -1.0f},       {"+1.5", 1.5f},   {".5", 0.5f},
        {"5.", 5.0f},     {"1e3", 1000.0f},    {"1E+3", 1000.0f}, {"1.5d0", 1.5f},
        {"1.5D-2", 0.015f}, {"-.5e-3", -0.0005f}, {"1e-50", 0.0f}, {"007", 7.0f},
        {"3.4028234e38", 3.4028234e38f},
    };
    for (const auto& [text, value] : good) {
        float v = -99;
        EXPECT_TRUE(con::parse_real(text, v)) << text;
        EXPECT_FLOAT_EQ(v, value) << text;
    }
    // Hostile lengths: far below the float range is zero, far above refused.
    float tiny = -1;
    // The text stands for 1e-401, below the range of double as well as float, and must still be
    // accepted as 0. The next one, 1e400, lies beyond both ranges and must be refused.
    EXPECT_TRUE(con::parse_real("0." + std::string(400, '0') + "1", tiny));
    EXPECT_EQ(tiny, 0.0f);
    EXPECT_FALSE(con::parse_real("1" + std::string(400, '0'), tiny));
    // These exponents have twenty digits and overflow even a 64-bit integer, so only their sign
    // can settle the result: refusal for plus, zero for minus.
    EXPECT_FALSE(con::parse_real("1e99999999999999999999", tiny));
    EXPECT_TRUE(con::parse_real("1e-99999999999999999999", tiny));
    // Library routines such as strtod take "nan", "inf" and "0x10", so the token grammar has to
    // exclude them. "1,5" and "1 5" hold separators, which a single token may not contain.
    for (const char* text : {"", ".", "-", "+", "e5", "1e", "1e+", "1.2.3", "abc", "nan", "inf",
                             "-inf", "1e50", "0x10", "1..2", "++1", "--1", "+-1", "1.5f", "1e5.5",
                             "1,5", "1 5", "Д"}) {
        float v = -99;
        EXPECT_FALSE(con::parse_real(text, v)) << text;
        EXPECT_EQ(v, -99) << "left unchanged: " << text;
    }
}

TEST(Tokens, Integers) {
    // Both ends of the 32-bit range are accepted here, and the values one step outside are refused
    // below. "0010" is decimal ten, not octal eight.
    const std::vector<std::pair<const char*, int32_t>> good = {
        {"0", 0}, {"-7", -7}, {"+42", 42}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"0010", 10},
    };
    for (const auto& [text, value] : good) {
        int32_t v = -99;
        EXPECT_TRUE(con::parse_integer(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    for (const char* text : {"", "+", "-", "1.5", "1.", "1e3", "2147483648", "-2147483649", "abc",
                             "+-1", "--1", "0x1", "1d0", " 1"}) {
        int32_t v = -99;
        EXPECT_FALSE(con::parse_integer(text, v)) << text;
        EXPECT_EQ(v, -99) << text;
    }
}

TEST(FreeReader, ValuesAcrossLinesAndSeparators) {
    // The first read takes 1, 2, 3 from one line, skips the empty one and finishes with 4 and 5,
    // the '\r' counting as a blank. In ",,6 ,7" repeated commas create no empty values, so the
    // second read gets just 6 and 7.
    std::istringstream in("1 2,3\n\n  4\t5\r\n,,6 ,7\n");
    con::FreeReader r(in);
    std::array<float, 5> five{};
    ASSERT_TRUE(r.read(five));
    EXPECT_EQ(five, (std::array<float, 5>{1, 2, 3, 4, 5}));
    std::array<int32_t, 2> two{};
    ASSERT_TRUE(r.read(two));
    EXPECT_EQ(two, (std::array<int32_t, 2>{6, 7}));
    float more = 0;
    EXPECT_FALSE(r.read(more));
    EXPECT_TRUE(r.at_end());
}

TEST(FreeReader, EachReadDropsTheRestOfItsLine) {
    std::istringstream in("1 2\n3\n");
    con::FreeReader r(in);
    float a = 0, b = 0;
    // This read takes 1 and drops the 2 with the rest of the line, so the next read starts at 3.
    ASSERT_TRUE(r.read(a));
    ASSERT_TRUE(r.read(b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST(FreeReader, BadTokenRefusesAndKeepsTheDestination) {
    std::istringstream in("1 abc 2\n1.5\n7\n");
    con::FreeReader r(in);
    std::array<float, 3> three{9, 9, 9};
    // The 1 before "abc" is a good value, yet it must not reach the array: a failed read stores
    // nothing. The 2 goes with its line, otherwise the next read would return it.
    EXPECT_FALSE(r.read(three));
    EXPECT_FALSE(r.at_end());
    EXPECT_EQ(three, (std::array<float, 3>{9, 9, 9}));
    int32_t n = 0;
    EXPECT_FALSE(r.read(n));  // 1.5 is no integer; its line goes
    ASSERT_TRUE(r.read(n));
    EXPECT_EQ(n, 7);
}

TEST(FreeReader, EndInTheMiddleOfARead) {
    std::istringstream in("1 2");
    con::FreeReader r(in);
    std::array<float, 3> three{};
    // Two values arrive, then the stream ends without a line end. The result is false as for a bad
    // token, and only at_end() tells the cases apart.
    EXPECT_FALSE(r.read(three));
    EXPECT_TRUE(r.at_end());
}

// The console over string streams.
class ConsoleTest : public ::testing::Test {
protected:
    void use(const std::string& input, con::Encoding e) {
        in_.str(input);
        // str() replaces the text but keeps the stream's state flags. Without clear(), an end met
        // by an earlier read would make every later read fail when a test calls use() again.
        in_.clear();
        out_.str("");
        con::set_streams(in_, out_);
        con::set_encoding(e);
    }
    // The stream and encoding settings outlive the test while in_ and out_ do not, so the console
    // must let go of them before the fixture is destroyed.
    void TearDown() override {
        con::reset_streams();
        con::set_encoding(con::Encoding::Auto);
    }
    std::istringstream in_;
    std::ostringstream out_;
};

TEST_F(ConsoleTest, Utf8BoundaryConvertsBothWays) {
    use("Да\n€uro and more\n", con::Encoding::Utf8);
    con::write("(A\\)", {" Ответ "_cp});
    con::write_list({" Итог"_cp, 1.5f});
    // The backslash leaves the line open, so the list line continues it. The two blanks are the
    // prompt's last and the list text's first.
    EXPECT_EQ(out_.str(), " Ответ  Итог 1.500000\n");
    EXPECT_EQ(con::read_text(3), std::string("Да"_cp) + " ");
    EXPECT_EQ(con::read_text(4), "?uro");  // a character CP866 lacks, then cut to width
}

TEST_F(ConsoleTest, Cp866BoundaryPassesBytes) {
    const std::string typed = std::string("Да"_cp) + "\n";
    use(typed, con::Encoding::Cp866);
    con::write("(A)", {"Ж"_cp});
    EXPECT_EQ(out_.str(), std::string("Ж"_cp) + "\n");
    EXPECT_EQ(con::read_text(2), std::string("Да"_cp));
}

TEST_F(ConsoleTest, NumbersRefusedThenAccepted) {
    use("abc\n 1.5 \n2,3\n4\n", con::Encoding::Utf8);
    float x = 0;
    EXPECT_FALSE(con::read_number(x));
    ASSERT_TRUE(con::read_number(x));
    EXPECT_EQ(x, 1.5f);
    std::array<int32_t, 3> v{};
    // The three values span two lines: 2 and 3 come from "2,3", and 4 from the next.
    ASSERT_TRUE(con::read_numbers(v));
    EXPECT_EQ(v, (std::array<int32_t, 3>{2, 3, 4}));
}

// A one-value prompt refuses a line of several values (a decimal comma splits
// "1,5" in two) instead of keeping the first; lists keep the comma.
TEST_F(ConsoleTest, RefusingOneValueSaysWhyInOneLine) {
    use("x\n1,5\n7\n", con::Encoding::Utf8);
    int32_t k = -9;
    EXPECT_FALSE(con::read_one_or_refuse(k, " Не число"_cp));
    EXPECT_EQ(out_.str(), " Не число\n");
    EXPECT_FALSE(con::read_one_or_refuse(k, " Не число"_cp));
    EXPECT_EQ(out_.str(), " Не число\n Введите одно число; дробная часть отделяется точкой\n");
    EXPECT_EQ(k, -9);
    EXPECT_TRUE(con::read_one_or_refuse(k, " Не число"_cp));
    EXPECT_EQ(k, 7);
    // out_ accumulates, so unchanged text here shows that the accepted 7 wrote nothing.
    EXPECT_EQ(out_.str(), " Не число\n Введите одно число; дробная часть отделяется точкой\n");
}

TEST_F(ConsoleTest, OneValuePromptRefusesALineOfSeveral) {
    // The first token decides before the count does: "x,5" is no number, while "1,5x" is several
    // values although its second part is bad. ",5" and " ,75" are refused with only one number
    // present, yet ", .7," passes.
    const struct {
        const char* line;
        con::One got;
        float value;  // what the reals then hold
    } cases[] = {
        {"1,5", con::One::SeveralValues, -9},  {"0,3", con::One::SeveralValues, -9},
        {"2 3", con::One::SeveralValues, -9},  {" 1.5 ,\t2", con::One::SeveralValues, -9},
        {"1,5x", con::One::SeveralValues, -9}, {"x,5", con::One::NotANumber, -9},
        {"1.5", con::One::Value, 1.5f},        {"\t-2.5  ", con::One::Value, -2.5f},
        {",5", con::One::SeveralValues, -9},   {" ,75", con::One::SeveralValues, -9},
        {", .7,", con::One::Value, 0.7f},      {"\n\n 4", con::One::Value, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        use(std::string(c.line) + "\n", con::Encoding::Utf8);
        float x = -9;
        EXPECT_EQ(con::read_one(x), c.got);
        EXPECT_EQ(x, c.value);
    }
    use("3,5\n3\n1,5\n", con::Encoding::Utf8);
    int32_t k = -9;
    EXPECT_EQ(con::read_one(k), con::One::SeveralValues);
    EXPECT_EQ(k, -9);
    // The refused "3,5" is dropped whole; a leftover 5 would be returned here instead of 3.
    EXPECT_EQ(con::read_one(k), con::One::Value);
    EXPECT_EQ(k, 3);
    std::array<float, 2> list{};
    ASSERT_TRUE(con::read_numbers(list));
    EXPECT_EQ(list, (std::array<float, 2>{1, 5}));
    EXPECT_EQ(con::kOneValueOnly, " Введите одно число; дробная часть отделяется точкой"_cp);
}

// Yes is the letter Y, or the Russian letter or word typed on the Russian
// layout (CP866 inside the program); everything else, "Н" and "нет" among it,
// is no.
TEST(Answers, YesForYOrTheRussianYes) {
    // Blanks may follow the answer, as read_text pads it to width, but may not precede it: " Y "
    // is among the refusals below.
    for (const std::string_view a : {"Y"_cp, "y"_cp, "Y  "_cp, "y  "_cp, "Д"_cp, "д"_cp, "д  "_cp,
                                     "ДА"_cp, "Да"_cp, "да "_cp, "дА "_cp})
        EXPECT_TRUE(con::is_yes(a)) << looplab::text::to_utf8(a);
    for (const std::string_view a : {""_cp, "   "_cp, "N"_cp, "n  "_cp, "YES"_cp, "Yes"_cp, " Y "_cp,
                                     "yy "_cp, "Н"_cp, "н  "_cp, "нет"_cp, "Нет"_cp, " д "_cp, "дд "_cp,
                                     "дaй"_cp, "ДАА"_cp})
        EXPECT_FALSE(con::is_yes(a)) << looplab::text::to_utf8(a);
    // The UTF-8 bytes of "Д", which never reach the program unconverted.
    EXPECT_FALSE(con::is_yes("Д"));
}

using ConsoleDeathTest = ConsoleTest;

TEST_F(ConsoleDeathTest, EndOfInputStopsWithStatus2) {
    // The body sits in a lambda because the comma in std::array<float, 3> would split the macro's
    // arguments. EXPECT_EXIT runs it in a child process, so the exit does not end the test run.
    const auto three_values_from_two = [this] {
        use("1 2\n", con::Encoding::Utf8);
        std::array<float, 3> three{};
        con::read_numbers(three);
    };
    EXPECT_EXIT(three_values_from_two(), ::testing::ExitedWithCode(2),
                ": end of input, stopping\\.");
    const auto answer_from_nothing = [this] {
        use("", con::Encoding::Utf8);
        con::read_text(3);
    };
    EXPECT_EXIT(answer_from_nothing(), ::testing::ExitedWithCode(2), "end of input");
}

// Programs run with floating-point traps on; writing and reading any value
// must not trip one.
TEST(ConsoleTrapsDeathTest, FormattingRaisesNoTrap) {
    const auto run = [] {
        // A trapped operation raises SIGFPE and kills the child, so exit status 0 proves that none
        // occurred. The traps stay on in the child only.
        feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
        const double inf = std::numeric_limits<double>::infinity();
        for (double v : {0.0, -0.0, 1e-320, 3.4e38, 1.7e308, inf, -inf, std::nan("")}) {
            (void)con::format("(G14.6,F10.5,E12.4,D10.2)", {v, v, v, v});
            (void)con::list_line({v});
        }
        for (float v : {1e-45f, 3.4028235e38f, std::numeric_limits<float>::infinity(), std::nanf("")})
            (void)con::list_line({v});
        float f = 0;
        // Narrowing 1e50 to float would raise the overflow trap, so the range must be checked
        // before the conversion.
        for (const char* t : {"1e-50", "1e50", "1e999", "0.5", "-1.5d3"}) (void)con::parse_real(t, f);
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// A prompt left open by '\\' must reach a real terminal (a pipe here) before
// the program waits for the answer.
TEST(ConsolePipe, PromptIsFlushedBeforeTheRead) {
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Descriptors 0 and 1 become the pipes before the child first uses the console. Closing
        // its copy of to_child[1] matters too: while that stays open, its own input could never
        // end.
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[1]);
        close(from_child[0]);
        con::set_encoding(con::Encoding::Cp866);
        con::write("(A\\)", {" K0= "});
        float k0 = 0;
        con::read_number(k0);
        con::write_list({k0});
        std::cout.flush();
        // _exit skips the exit handlers and stream flushing inherited from the test process, hence
        // the explicit flush before it.
        _exit(0);
    }
    close(to_child[0]);
    // The parent must give up its write end, or the reading loop below would never see the end of
    // the child's output.
    close(from_child[1]);
    pollfd p{from_child[0], POLLIN, 0};
    // The answer has not been sent yet, so the child is still waiting. A prompt stuck in a buffer
    // would let the five seconds run out and leave got empty.
    const int ready = poll(&p, 1, 5000);
    std::string got;
    if (ready == 1) {
        char buf[64];
        const ssize_t n = read(from_child[0], buf, sizeof buf);
        if (n > 0) got.assign(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, " K0= ") << "the prompt did not arrive before the read";
    ASSERT_EQ(write(to_child[1], "2.5\n", 4), 4);
    close(to_child[1]);
    std::string rest;
    char buf[64];
    ssize_t n;
    while ((n = read(from_child[0], buf, sizeof buf)) > 0) rest.append(buf, static_cast<std::size_t>(n));
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The prompt was already taken into got, so only the list line remains: one blank, then 2.5
    // with seven significant digits.
    EXPECT_EQ(rest, " 2.500000\n");
}

TEST(ConsoleStop, WritesTheClosingLine) {
    // The closing line goes to the console; stderr stands in for it here.
    const auto stop = [] {
        con::set_streams(std::cin, std::cerr);
        con::stop_program();
    };
    // The anchors require the closing line to be the whole output, with nothing before or after
    // it.
    EXPECT_EXIT(stop(), ::testing::ExitedWithCode(0), "^Stop - Program terminated\\.\n$");
}

}  // namespace
