// Columns of the table and the printouts: values that do not fit, and the
// mark of a point without a value.
#include "frequency_response/printout.h"

#include <gtest/gtest.h>

#include <string>

namespace looplab::freq {
namespace {

TEST(Printout, FieldTextKeepsItsWidth) {
    struct Case { double v; int width, decimals; const char* text; };
    const Case cases[] = {
        {1.5, 10, 5, "   1.50000"},  {-0.123456, 10, 5, "  -0.12346"}, {0, 7, 4, " 0.0000"},
        {12345.6789, 10, 5, "12345.6789"}, {123456789, 10, 5, " 123456789"},
        {-1234567890, 10, 5, "-1.235E+09"}, {1e20, 10, 5, "1.0000E+20"}, {1e20, 7, 4, "1.0E+20"},
        {-1e20, 7, 4, "*******"},
    };
    for (const Case c : cases) EXPECT_EQ(FieldText(c.v, c.width, c.decimals), c.text) << c.v;
}

TEST(Printout, APointWithoutAValueIsMarkedInEveryTable) {
    TransferFunction tf = DefaultObject();
    tf.N = 2;
    tf.A[1] = 0;  // 1 + s^2: a pole at s = j
    tf.A[2] = 1;
    CalculationParameters p = DefaultParameters(0);
    p.PointCount = 8;
    p.FrequencyStep = 0.25;
    FrequencyResponse r;
    ComputeExtendedResponse(tf, p, r);
    for (int kind = 1; kind <= 3; ++kind) {
        const std::string text = ResultsText(r, 8, kind);
        const std::size_t row = text.find("*  1.0000 *");
        ASSERT_NE(row, std::string::npos) << kind;
        const std::string line = text.substr(row, text.find("\r\n", row) - row);
        EXPECT_NE(line.find("**********"), std::string::npos) << kind << ": " << line;
        EXPECT_EQ(line.size(), kind == 1 ? 50u : 28u) << line;
        const std::size_t before = text.find("*  0.7500 *");
        EXPECT_EQ(text.substr(before, 30).find("**********"), std::string::npos) << kind;
    }
}

}  // namespace
}  // namespace looplab::freq
