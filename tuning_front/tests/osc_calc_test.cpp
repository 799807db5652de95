// Exchange-file text, result read-back, printed reports and graph scale.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/text/cp866.h"
#include "tuning_exchange/exit_status.h"
#include "tuning_front/osc_graf.h"

using namespace looplab::osc;
using looplab::text::to_cp866;
using looplab::text::to_utf8;

namespace {

// Reading in binary keeps the fixture's line ends as they are, and the conversion gives the CP866
// bytes that the reports are compared in. A missing file is a non-fatal failure: the function
// records it and goes on with empty text.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(LOOPLAB_SOURCE_DIR) + "/tuning_front/tests/fixtures/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return to_cp866(s.str());  // fixtures are kept readable, as UTF-8
}

// Shows the first differing line of two reports.
void expect_same_report(const std::string& got, const std::string& want) {
    if (got == want) return;
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    // The search starts one byte before the difference, so a line feed that is itself the
    // differing byte does not count as the start of the line. With i = 0 the search position is
    // held at 0, because i - 1 would wrap round to a huge unsigned value.
    const std::size_t from = want.rfind('\n', i == 0 ? 0 : i - 1);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    // The 80-byte cut is made before the conversion to UTF-8. CP866 has one byte per character, so
    // the cut cannot split a letter.
    ADD_FAILURE() << "reports differ at byte " << i << "\n got: "
                  << to_utf8(got.substr(start, 80)) << "\nwant: " << to_utf8(want.substr(start, 80));
}

}  // namespace

TEST(TaskText, StartUpTaskInTheCoreOrderWithCrLf) {
    OscState s;
    // The values stand in the order VIBR, M, b, N, a, K, TAU, exponent_vibr, CONTR, W0, DELTA_W,
    // N_W. The polynomial orders decide how many coefficients follow: M = 0 sends one b and N = 2
    // sends three a, which makes 14 lines for a law without ALFA.
    EXPECT_EQ(task_text(s),
              "1\r\n0\r\n1\r\n2\r\n1\r\n1\r\n1\r\n1\r\n0.5\r\n1.6\r\n1\r\n0\r\n0.1\r\n15\r\n");
}

TEST(TaskText, PidTypeLawsCarryAlfaAndRealsHaveSixDigits) {
    OscState s;
    s.VIBR = 2;
    s.M = 1;
    // The six digits are significant digits, not decimals: 1.2345678 becomes 1.23457, while 1e-05
    // and 1.23457e+08 go over to exponent form.
    s.b[0] = 1.2345678f;
    s.b[1] = 1e-5f;
    s.N = 0;
    s.a[0] = 123456789.0f;
    s.K = -2;
    s.TAU = 0;
    s.exponent_vibr = 1.25f;
    s.W0 = 0.05f;
    s.DELTA_W = 0.02f;
    s.N_W = 20;
    // For these three laws ALFA has a line of its own between the law number and W0, so the task
    // is one line longer.
    for (int16_t law : {3, 4, 5}) {
        s.CONTR = law;
        s.ALFA = 0.25f;
        EXPECT_EQ(task_text(s), "2\r\n1\r\n1.23457\r\n1e-05\r\n0\r\n1.23457e+08\r\n-2\r\n0\r\n1.25\r\n" +
                                    std::to_string(law) + "\r\n0.25\r\n0.05\r\n0.02\r\n20\r\n");
    }
    // ALFA still holds 0.25 here, yet its line is gone: the law number alone decides whether it is
    // written.
    s.CONTR = 2;
    EXPECT_EQ(task_text(s),
              "2\r\n1\r\n1.23457\r\n1e-05\r\n0\r\n1.23457e+08\r\n-2\r\n0\r\n1.25\r\n2\r\n0.05\r\n0.02\r\n20\r\n");
}

TEST(ReadResults, FiveHundredNumbersFillTheRowsInOrder) {
    std::string text;
    // Each pass writes one row of five numbers in the order w, k0, k1, k2, sign. Row 7 therefore
    // holds 0.7, 7.5e-2, -7, 0 and 1, and the marker drops to 0 from row 20 on.
    for (int i = 0; i < 100; ++i) {
        // the core's free-format lines, fixed or E notation
        text += " " + std::to_string(0.1 * i) + "\r\n";
        text += " " + std::to_string(i) + ".5000000E-02\r\n";
        text += " -" + std::to_string(i) + ".000000\r\n";
        text += " 0.0000000E+00\r\n";
        text += i < 20 ? " 1.000000\r\n" : " 0.000000\r\n";
    }
    OscState s;
    ASSERT_EQ(read_results(text, s), 500);
    EXPECT_FLOAT_EQ(s.w[7], 0.7f);
    EXPECT_FLOAT_EQ(s.k0[7], 7.5e-2f);
    EXPECT_FLOAT_EQ(s.k1[99], -99.0f);
    EXPECT_EQ(s.k2[50], 0.0f);
    EXPECT_EQ(s.sign[19], 1.0f);
    EXPECT_EQ(s.sign[20], 0.0f);
}

// The returned count is how many numbers were stored before the stop. A leftover task reads as
// valid numbers, so only a count below 500 tells it from a result.
TEST(ReadResults, StopsAtTheFirstTextThatIsNoFiniteNumber) {
    struct Case { const char* text; int count; };
    const Case cases[] = {
        {"", 0},
        {"1 2 3", 3},
        {"1\r\n2\r\nx 3", 2},                 // a stray word
        {"1 2 nan 4", 2},                     // the graph could not place it
        {"1 inf", 1},
        {"1 2 1e999", 2},                     // out of the float range
        {"2\r\n0\r\n1\r\n2\r\n1\r\n1\r\n1\r\n", 7},  // a task left in the file
    };
    for (const auto& c : cases) {
        OscState s;
        EXPECT_EQ(read_results(c.text, s), c.count) << c.text;
    }
    OscState s;
    s.k0[1] = 42;
    // Five numbers fill row 0 and the sixth lands in w[1], so the seventh place, k0[1], is where
    // the x stops the reading. What was read before the stop stays in the state, so a caller that
    // must keep its old table cannot read straight into it.
    EXPECT_EQ(read_results("1 2 3 4 5 6 x", s), 6);
    EXPECT_EQ(s.w[1], 6.0f);
    EXPECT_EQ(s.k0[1], 42.0f) << "values after the stop are left alone";
}

TEST(CoreFailure, OnlyTheTwoTableStatusesAreSuccess) {
    namespace tc = looplab::tuning_exchange;
    EXPECT_EQ(core_failure_text(tc::kFinished), "");
    EXPECT_EQ(core_failure_text(tc::kShortTable), "");
    for (int status : {1, 2, 3, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 200, 205, 207, 255}) {
        // The line comes in CP866 and is converted so that it can be matched with the UTF-8
        // literals below. Finding the prefix at position 0 and then asking for a greater length
        // proves that a reason follows it.
        const std::string t = to_utf8(core_failure_text(status));
        EXPECT_EQ(t.rfind("Расчет не выполнен: ", 0), 0u) << status << ": " << t;
        EXPECT_GT(t.size(), std::string("Расчет не выполнен: ").size()) << status;
    }
    // A status outside the list above still gets a line, and that line names the number.
    EXPECT_NE(to_utf8(core_failure_text(77)).find("77"), std::string::npos);
}

// The core's run judged into one status: the table taken only when the
// status says it is there and the file holds all of it with a setting to
// show; every refusal leaves the last table as it was.
TEST(TakeResults, TheTableOrTheLineSayingWhyNot) {
    namespace tc = looplab::tuning_exchange;
    // 100 rows of five, row r found (marker 1) when r < found.
    auto table = [](int found) {
        std::string text;
        // Each row gives five numbers whatever `found` is, so the file always has the full 500.
        // Only the markers change, which separates a table with too few settings from a file that
        // is too short.
        for (int r = 0; r < kRows; ++r)
            for (float v : {0.1f * float(r), 1.0f, 2.0f, 3.0f, r < found ? 1.0f : 0.0f})
                text += " " + std::to_string(v) + "\r\n";
        return text;
    };
    struct Case {
        const char* what;
        int status;
        // An empty optional stands for a file that could not be read, which differs from a file
        // with too little text.
        std::optional<std::string> file;
        bool taken;
        std::string line;  // "" when taken, else the start of the line
        bool reads;        // whether the file is asked for
    };
    // The two short tables mark the boundary: row 0 is not listed in the results, so one found row
    // leaves nothing to show and two are the least that is accepted. The refused runs are offered
    // a complete table to prove that the status is judged before the file. In the last case 400
    // bytes, at 11 bytes a number, hold only 36 whole numbers.
    const Case cases[] = {
        {"finished", tc::kFinished, table(100), true, "", true},
        {"short, rows past the first", tc::kShortTable, table(2), true, "", true},
        {"short, the first row only", tc::kShortTable, table(1), false, "Расчет не выполнен: на сетке частот", true},
        {"refused by the core", tc::kBadLaw, table(100), false, "Расчет не выполнен: неизвестный тип", false},
        {"a run-time error", 205, table(100), false, "Расчет не выполнен: переполнение", false},
        {"no file", tc::kFinished, std::nullopt, false, "Расчет не выполнен: невозможно прочитать", true},
        {"fewer than 500 numbers", tc::kFinished, table(100).substr(0, 400), false,
         "Расчет не выполнен: в файле результатов меньше 500", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OscState s;
        // A taken table puts 1 in this place, so a 42 found afterwards proves that nothing was
        // copied.
        s.k0[1] = 42;
        bool asked = false;
        // The file comes through a callback, which lets the test see whether it was asked for at
        // all.
        const CalculationStatus got = take_results(c.status, [&] {
            asked = true;
            return c.file;
        }, s);
        EXPECT_EQ(asked, c.reads);
        if (c.taken) {
            EXPECT_TRUE(got.ok());
            EXPECT_EQ(got.line, "");
            EXPECT_FLOAT_EQ(s.w[3], 0.3f);
            EXPECT_EQ(s.k0[1], 1.0f);
        } else {
            EXPECT_EQ(got.kind, CalculationFailure::kRefused);
            EXPECT_EQ(to_utf8(got.line).rfind(c.line, 0), 0u) << to_utf8(got.line);
            EXPECT_EQ(s.k0[1], 42.0f) << "the last table stays";
        }
    }
}

TEST(Printouts, ProbelCalc) {
    struct Case { float x; int spaces; };
    // One space is given up for each digit after the first and one for a minus sign: 123 gives 4 -
    // 2 = 2 and -1000.5 gives 4 - 3 - 1 = 0. Exact 10 and 100 get one space more than 12 and 123.
    // The count is not held at zero, as 1e30 shows.
    const Case cases[] = {{5.0f, 4}, {12.0f, 3}, {-5.0f, 3}, {123.0f, 2}, {100.0f, 3},
                          {10.0f, 4}, {0.0f, 4}, {-1000.5f, 0}, {1e30f, -26}};
    for (const auto& c : cases) EXPECT_EQ(probel_calc(c.x), c.spaces) << c.x;
}

TEST(Printouts, SourceDataByteForByte) {
    OscState start;  // m = 0, n = 2
    expect_same_report(print_data_text(start), fixture("data_m0_n2.txt"));

    OscState five;
    five.M = 1;
    five.b[1] = 0.5f;
    five.N = 5;
    const float a[6] = {1, 5, 10, 10, 5, 1};
    for (int i = 0; i < 6; ++i) five.a[i] = a[i];
    five.K = 2.5f;
    five.TAU = 0;
    five.CONTR = 3;
    five.ALFA = 0.25f;
    five.VIBR = 2;
    five.exponent_vibr = 1.2f;
    expect_same_report(print_data_text(five), fixture("data_m1_n5.txt"));

    // The numerator is of higher order than the denominator here, the reverse of the two cases
    // above.
    OscState wide_numerator;
    wide_numerator.M = 3;
    wide_numerator.N = 1;
    wide_numerator.CONTR = 5;
    expect_same_report(print_data_text(wide_numerator), fixture("data_m3_n1.txt"));
}

TEST(Printouts, ResultsByteForByte) {
    OscState pi;
    pi.N_W = 4;
    const float w[4] = {0, 0.5f, 1, 1.5f}, k0[4] = {0, 0.125f, 12.5f, -5}, k1[4] = {-1, 123.25f, 100, 0.75f};
    for (int i = 0; i < 4; ++i) {
        pi.w[i] = w[i];
        pi.k0[i] = k0[i];
        pi.k1[i] = k1[i];
        // The value is set in every row so that a K2 column printed by mistake would show up in
        // the comparison.
        pi.k2[i] = 99;  // not a PI column
    }
    expect_same_report(print_res_text(pi), fixture("res_pi.txt"));

    OscState ipd;
    ipd.CONTR = 5;
    ipd.ALFA = 0.25f;
    ipd.VIBR = 2;
    ipd.exponent_vibr = 1.2f;
    ipd.N_W = 2;
    ipd.w[1] = 2;
    ipd.k0[1] = 1;
    ipd.k1[1] = -12.5f;
    ipd.k2[1] = 1000;
    expect_same_report(print_res_text(ipd), fixture("res_ipd.txt"));

    // With N_W = 1 the only row is the first, which is not listed, so the report has no rows.
    OscState pd;
    pd.CONTR = 2;
    pd.N_W = 1;
    expect_same_report(print_res_text(pd), fixture("res_pd_no_rows.txt"));
}

TEST(Printouts, ResultsListRowsTwoToNwOfAtMostTheHundredHeld) {
    auto rows = [](int16_t nw) {
        OscState s;
        s.N_W = nw;
        const std::string t = print_res_text(s);
        int lines = 0;
        // All w are 0 in a fresh state, so every listed row starts with this same text and
        // counting it counts the rows.
        for (std::size_t p = 0; (p = t.find("\t* 0.000000  *", p)) != std::string::npos; ++p) ++lines;
        return lines;
    };
    EXPECT_EQ(rows(15), 14);
    EXPECT_EQ(rows(100), 99);
    EXPECT_EQ(rows(1000), 99);
    EXPECT_EQ(rows(0), 0);
}

TEST(Graph, StepFind) {
    struct Case { double max, min; int count; double step; };
    // The step is the range divided by the count, rounded to a whole multiple of twice a power of
    // ten. For 0.5 over 10 that is 0.05, or 2.5 units of 0.02, which rounds to 3 units and gives
    // 0.06.
    const Case cases[] = {
        {10, 0, 15, 0.6},       // r = 0.667, q = 3.33
        {0.5, 0, 10, 0.06},     // narrow: n = 2, q = 2.5 rounds up
        {100, 0, 15, 6},        // r = 6.67 -> n = 1
        {3, -1, 10, 0.4},       // s = 4, r = 0.4, q = 2
        {0.0024, 0, 10, 0.0002}, // n = 4, q = 1.2
        {2000, 0, 10, 200},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(step_find(c.max, c.min, c.count), c.step, c.step * 1e-9) << c.max << " " << c.min;
}

TEST(Graph, ScaleMapsTheExtremesToTheEdgesOfThePlot) {
    OscState s;  // PI: K1 across, K0 up
    s.k1[0] = -2;
    s.k1[1] = 3;
    s.k0[1] = 4;
    s.k0[2] = -1;
    const Scaling sc = graph_scaling(s);
    EXPECT_FLOAT_EQ(sc.prise_abc, 5.0f / 500);
    EXPECT_FLOAT_EQ(sc.prise_ord, 5.0f / 280);
    EXPECT_EQ(sc.null_abc, 270);  // 2/0.01 + 70
    EXPECT_EQ(sc.null_ord, 259);  // 4/(5/280) + 35
    EXPECT_EQ(pixel_x(sc, -2), 70);
    EXPECT_EQ(pixel_x(sc, 3), 570);
    EXPECT_EQ(pixel_y(sc, 4), 35);
    // Zero lies at 259 and -1 is 56 pixels below it, which makes 315. One pixel of slack allows
    // for a fraction lost when the position is cut to a whole number.
    EXPECT_NEAR(pixel_y(sc, -1), 315, 1);

    OscState pd = s;
    pd.CONTR = 2;  // K2 across, K1 up
    pd.k2[5] = 10;
    const Scaling scd = graph_scaling(pd);
    EXPECT_EQ(scd.min_abc, 0);
    EXPECT_EQ(scd.max_abc, 10);
    EXPECT_EQ(scd.min_ord, -2);
    EXPECT_EQ(scd.max_ord, 3);
}

TEST(Graph, PidStartsAtTheFirstRowsK1) {
    OscState s;
    s.CONTR = 3;
    s.k1[0] = 1;  s.k0[0] = 2;
    s.k1[1] = 0.5f; s.k0[1] = 50;  // left of the first row: ignored for the top
    // Only this row lies right of the first row's K1 = 1, so the top is its 5 and not the 50 of
    // row 1. The bottom is still taken over all rows, whose untouched K0 values make it 0.
    s.k1[2] = 3;  s.k0[2] = 5;
    const Scaling sc = graph_scaling(s);
    EXPECT_EQ(sc.min_abc, 1);
    EXPECT_EQ(sc.max_abc, 3);
    EXPECT_EQ(sc.max_ord, 5);
    EXPECT_EQ(sc.min_ord, 0);

    s.CONTR = 4;  // only the PID law has the rule
    EXPECT_EQ(graph_scaling(s).min_abc, 0);
    EXPECT_EQ(graph_scaling(s).max_ord, 50);
}

TEST(Graph, EqualValuesGetAFixedRangeAroundThem) {
    OscState none;  // a calculation that found no rows: everything 0
    Scaling sc = graph_scaling(none);
    EXPECT_EQ(sc.min_abc, -1);
    EXPECT_EQ(sc.max_abc, 1);
    EXPECT_EQ(sc.min_ord, -1);
    EXPECT_EQ(sc.max_ord, 1);
    // A range of -1 to 1 over 500 pixels puts zero at 250 + 70 = 320, and over 280 pixels at 140 +
    // 35 = 175, the middle of the plot both ways.
    EXPECT_EQ(sc.null_abc, 320);
    EXPECT_EQ(sc.null_ord, 175);
    EXPECT_GT(sc.step_abc, 0);
    EXPECT_GT(sc.step_ord, 0);

    OscState flat;
    // A constant value other than 0 is widened by its own size on both sides: 5 gives 0 to 10 and
    // -2 gives -4 to 0.
    for (int i = 0; i < kRows; ++i) flat.k0[i] = 5;
    for (int i = 0; i < kRows; ++i) flat.k1[i] = -2;
    sc = graph_scaling(flat);
    EXPECT_EQ(sc.min_ord, 0);
    EXPECT_EQ(sc.max_ord, 10);
    EXPECT_EQ(sc.min_abc, -4);
    EXPECT_EQ(sc.max_abc, 0);
    EXPECT_EQ(pixel_y(sc, 5), 175);
}

TEST(Graph, ARangeFarFromZeroStillSpansThePlot) {
    OscState s;  // zero's pixel would lie millions of pixels to the left
    for (int i = 0; i < kRows; ++i) {
        // Both pairs are exact as floats, and near 1e7 neighbouring floats are 1 apart. Here one
        // pixel is 2/500 = 0.004, so zero would lie 1.25e9 pixels away, and a position reckoned
        // from a 16-bit zero pixel would be lost.
        s.k1[i] = i % 2 ? 5e6f : 5e6f + 2;
        s.k0[i] = i % 2 ? -1e7f : -1e7f - 1;
    }
    const Scaling sc = graph_scaling(s);
    EXPECT_EQ(pixel_x(sc, 5e6f), 70);
    EXPECT_EQ(pixel_x(sc, 5e6f + 2), 570);
    EXPECT_EQ(pixel_y(sc, -1e7f), 35);
    EXPECT_EQ(pixel_y(sc, -1e7f - 1), 315);
}

TEST(Graph, PixelsOfHugeValuesStayInRange) {
    OscState s;
    // The range is 6e38, more than a float can hold, so a difference taken in float would be
    // infinite.
    s.k1[0] = -3e38f;
    s.k1[1] = 3e38f;
    s.k0[1] = 1e-30f;
    const Scaling sc = graph_scaling(s);
    for (float v : {-3e38f, 0.0f, 3e38f}) {
        EXPECT_GE(pixel_x(sc, v), -30000);
        EXPECT_LE(pixel_x(sc, v), 30000);
    }
}
