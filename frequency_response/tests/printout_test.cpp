// Columns of the table and the printouts: values that do not fit, and the
// mark of a point without a value.
#include "frequency_response/printout.h"

#include <gtest/gtest.h>

#include <string>

namespace looplab::freq {
namespace {

// A value wider than its field keeps every decimal on paper: the line grows.
TEST(Printout, WideValuesAreWrittenInFull) {
    TransferFunction tf = DefaultObject();
    tf.K = 20000;
    CalculationParameters p = DefaultParameters(0);
    FrequencyResponse r;
    ComputeExtendedResponse(tf, p, r);
    // -10525.71689 would be -10525.717 within the field's 10 places.
    EXPECT_NE(ResultsText(r, p.PointCount, 1).find("*  0.2000 *   15646.33591      *   -10525.71689     *\r\n"),
              std::string::npos);
    EXPECT_NE(ResultsText(r, p.PointCount, 2).find("*  0.1000 *   19703.70674   *\r\n"), std::string::npos);
}

TEST(Printout, APointWithoutAValueIsMarkedInEveryTable) {
    TransferFunction tf = DefaultObject();
    tf.N = 2;
    tf.a[1] = 0;  // 1 + s^2: a pole at s = j
    tf.a[2] = 1;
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
