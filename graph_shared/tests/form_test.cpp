#include "graph_shared/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {
namespace {

namespace testing = looplab::screen::testing;

using testing::KeysExhausted;
namespace scr = looplab::screen;

// The frequency programs' object: arrays from 0, M = 0, N = 3.
struct Object {
    int16_t M = 0, N = 3;
    Real B[11], A[11];
    Real K = 1.5, TAU = 0;
    Object() {
        const double a[11] = {1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1};
        for (int k = 0; k < 11; ++k) B[k] = 1, A[k] = a[k];
    }
    TransferFunctionRef Ref() { return {M, B, N, A, K, TAU}; }
};

// The transient program's object: b_k in element k + 1.
struct ObjectFromOne {
    int16_t M = 0, N = 1;
    Real B[31], A[31];
    Real K = 1, TAU = 0;
    TransferFunctionRef Ref() {
        return {M, std::span<Real>(B).subspan(1), N, std::span<Real>(A).subspan(1), K, TAU};
    }
};

class Form : public testing::ScreenTest {
protected:
    // Runs the form until the script runs out (the form then waits in a
    // chooser or a field) or until Esc closes it; true when it closed.
    static bool Run(const TransferFunctionRef& tf) {
        try {
            EditTransferFunction(tf);
            return true;
        } catch (const KeysExhausted&) {
            return false;
        }
    }
    // One line of the open form: frame, label, value column.
    static std::string FormRow(std::string_view label, std::string_view value = "") {
        std::string v(value);
        v.resize(15, ' ');
        std::string l = text::to_cp866(label);  // widths in characters
        l.resize(26, ' ');
        return "│ " + text::to_utf8(l) + v + "│";
    }
    static std::vector<std::string> Labels(int m, int n) {
        std::vector<std::string> out{"Степень числителя     m = ", "Полином числителя:   b0 = "};
        for (int k = 1; k <= m; ++k) out.push_back(std::string(21, ' ') + "b" + std::to_string(k) + " = ");
        out.push_back("Степень знаменателя   n = ");
        out.push_back("Полином знаменателя: a0 = ");
        for (int k = 1; k <= n; ++k) out.push_back(std::string(21, ' ') + "a" + std::to_string(k) + " = ");
        out.push_back("Коэффициент усиления Ку = ");
        out.push_back("Запаздывание        tau = ");
        return out;
    }
    // Screen row of the highlighted value (the only 0x1E cells), 0 if none.
    static int HighlightedRow() {
        for (int y = 5; y <= 22; ++y)
            if (scr::cell(31, y).attr == 0x1E) return y;
        return 0;
    }
};

// The form stands where its table puts it, in its colours, and the table's
// labels are the form's words.
TEST_F(Form, TheScreenOfItsTable) {
    const form_screens::TransferFunctionScreen& f = form_screens::kTransferFunctionScreen;
    Object o;
    EXPECT_FALSE(Run(o.Ref()));
    EXPECT_NE(row(f.form.y1, f.form.x1, f.form.x2).find(text::to_utf8(f.form.title)), std::string::npos)
        << row(f.form.y1);
    EXPECT_EQ(text::to_utf8(f.form.title), " ПАРАМЕТРЫ ПЕРЕДАТОЧНОЙ ФУНКЦИИ ");
    EXPECT_EQ(scr::cell(f.labels.x1 + 1, f.labels.y1 + 1).attr, f.labels.background << 4 | f.labels.foreground);
    const std::vector<std::string> words = Labels(0, 0);
    const std::string_view table[] = {f.m_label, f.b0_label, f.n_label, f.a0_label, f.k_label, f.tau_label};
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(text::to_utf8(table[i]), words[i]) << i;
    // The chosen value in the chooser's highlight, the others in its colours.
    EXPECT_EQ(scr::cell(f.values.x1 + 1, f.values.y1 + 1).attr,
              (f.chooser.highlighted >> 8) << 4 | (f.chooser.highlighted & 0xF));
    EXPECT_EQ(scr::cell(f.values.x1 + 1, f.values.y1 + 2).attr, (f.chooser.normal >> 8) << 4 | (f.chooser.normal & 0xF));
}

TEST_F(Form, NineFieldsForMZeroAndNThree) {
    Object o;
    EXPECT_FALSE(Run(o.Ref()));
    EXPECT_EQ(row(3, 3, 46), "╒═════ ПАРАМЕТРЫ ПЕРЕДАТОЧНОЙ ФУНКЦИИ ═════╕");
    EXPECT_EQ(row(4, 3, 46), FormRow(""));
    const auto labels = Labels(0, 3);
    ASSERT_EQ(labels.size(), 9u);
    const char* values[] = {"0", "1.00000", "3", "1.00000", "3.00000", "3.00000", "1.00000", "1.50000", "0.00000"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(row(5 + i, 3, 46), FormRow(labels[i], values[i])) << i;
    for (int y = 14; y <= 23; ++y) EXPECT_EQ(row(y, 3, 46), FormRow("")) << y;
    std::string bottom = "╘";
    for (int i = 0; i < 42; ++i) bottom += "═";
    EXPECT_EQ(row(24, 3, 46), bottom + "╛");
    // Black on light grey, the highlighted m in yellow on blue.
    EXPECT_EQ(attrs(5, 3, 46), "70*28 1E*1 70*15");
    for (int y = 6; y <= 24; ++y) EXPECT_EQ(attrs(y, 3, 46), "70*44") << y;
    EXPECT_EQ(attrs(5, 2, 2), "07*1");  // nothing outside the form
    EXPECT_FALSE(scr::cursor_shape().visible);
}

TEST_F(Form, DegreeChangeRedrawsTheLabelsAndMovesToB0) {
    Object o;
    keys("\"2\" Enter");
    EXPECT_FALSE(Run(o.Ref()));
    EXPECT_EQ(o.M, 2);
    const auto labels = Labels(2, 3);
    const char* values[] = {"2", "1.00000", "1.00000", "1.00000", "3", "1.00000", "3.00000",
                            "3.00000", "1.00000", "1.50000", "0.00000"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(row(5 + i, 3, 46), FormRow(labels[i], values[i])) << i;
    EXPECT_EQ(row(16, 3, 46), FormRow(""));
    EXPECT_EQ(HighlightedRow(), 6);  // b0
}

TEST_F(Form, DegreesAreKeptWithinZeroToSix) {
    struct Case {
        const char* keys;
        int m, n;
    } cases[] = {
        {"\"9\" Enter Esc", 6, 3},
        {"Down*2 \"7\" Enter Esc", 0, 6},
        {"\"-\" \"1\" Enter Esc", 0, 3},  // a negative degree is taken as 0
        {"Down*2 \"-2\" Enter Esc", 0, 0},
    };
    for (const auto& c : cases) {
        reset();
        Object o;
        keys(c.keys);
        EXPECT_TRUE(Run(o.Ref())) << c.keys;
        EXPECT_EQ(o.M, c.m) << c.keys;
        EXPECT_EQ(o.N, c.n) << c.keys;
    }
    // A degree of 6 fills the 18 rows of the form without scrolling it.
    reset();
    Object o;
    o.M = 6;
    o.N = 6;
    EXPECT_FALSE(Run(o.Ref()));
    EXPECT_EQ(row(5, 3, 46), FormRow(Labels(6, 6)[0], "6"));
    EXPECT_EQ(row(22, 3, 46), FormRow(Labels(6, 6)[17], "0.00000"));
    EXPECT_EQ(row(23, 3, 46), FormRow(""));
}

TEST_F(Form, DegreesOutsideTheArraysAreLimitedOnOpening) {
    Object o;
    o.M = 40;
    o.N = -5;
    keys("Esc");
    EXPECT_TRUE(Run(o.Ref()));
    EXPECT_EQ(o.M, 6);
    EXPECT_EQ(o.N, 0);
}

TEST_F(Form, ChooserKeysAndFieldStarts) {
    struct Case {
        const char* keys;
        int highlighted;       // screen row when the script runs out, 0: in a field
        const char* field;     // the open field's text at column 31 (when in a field)
    } cases[] = {
        {"", 5, nullptr},
        {"Down*9", 5, nullptr},           // Down on tau goes round to m
        {"Up", 13, nullptr},
        {"Down \"5\"", 0, "5         "},  // a digit starts a new value
        {"Down Enter", 0, "1         "},  // Enter starts from the value, trimmed
        {"Down \"x\"", 0, "1         "},  // so does any other key
        {"Down \"5\" Enter", 7, nullptr}, // after an edit the next field is highlighted
        {"Up \"1\" Enter", 5, nullptr},   // ... and after tau, m
        {"F1 Left Down", 6, nullptr},     // other extended keys are ignored
    };
    for (const auto& c : cases) {
        reset();
        Object o;
        keys(c.keys);
        EXPECT_FALSE(Run(o.Ref())) << c.keys;
        EXPECT_EQ(HighlightedRow(), c.highlighted) << c.keys;
        if (c.field) {
            EXPECT_EQ(row(6, 31, 40), c.field) << c.keys;
            EXPECT_EQ(attrs(6, 31, 40), "4E*10") << c.keys;
            EXPECT_TRUE(scr::cursor_shape().visible) << c.keys;
        }
    }
}

TEST_F(Form, EditsAreStoredAndEscBlanksTheForm) {
    Object o;
    keys("Down \"2.5\" Enter Down*2 \"-4\" Enter Down*3 \"0.5\" Enter Esc");
    EXPECT_TRUE(Run(o.Ref()));
    EXPECT_EQ(o.B[0], Real(2.5));
    EXPECT_EQ(o.A[1], Real(-4));
    EXPECT_EQ(o.TAU, Real(0.5));
    EXPECT_EQ(o.K, Real(1.5));
    for (int y = 3; y <= 24; ++y) {
        EXPECT_EQ(row(y, 3, 46), std::string(44, ' ')) << y;
        EXPECT_EQ(attrs(y, 3, 46), "70*44") << y;
    }
    EXPECT_EQ(LastFieldKey, '0');  // the key that opened the last field; Esc is not kept
}

TEST_F(Form, SameFormForArraysFromOne) {
    struct Case {
        const char* keys;
        int index;  // k of the coefficient edited
        bool numerator;
    } cases[] = {
        {"Down \"7\" Enter Esc", 0, true},
        {"Down*3 \"7\" Enter Esc", 0, false},
    };
    for (const auto& c : cases) {
        reset();
        Object zero;
        keys(c.keys);
        EXPECT_TRUE(Run(zero.Ref()));
        const std::string dump_zero = text(1, 1, 80, 25);
        reset();
        ObjectFromOne one;
        one.N = 3;
        for (int k = 0; k <= 10; ++k) one.B[k + 1] = zero.B[k], one.A[k + 1] = Object().A[k];
        one.K = 1.5;
        keys(c.keys);
        EXPECT_TRUE(Run(one.Ref()));
        EXPECT_EQ(text(1, 1, 80, 25), dump_zero);
        const Real got = c.numerator ? one.B[c.index + 1] : one.A[c.index + 1];
        EXPECT_EQ(got, Real(7)) << c.keys;
        EXPECT_EQ(c.numerator ? zero.B[c.index] : zero.A[c.index], Real(7)) << c.keys;
        EXPECT_EQ(one.B[0], Real(0));  // element 0 is not the program's
        EXPECT_EQ(one.A[0], Real(0));
    }
}

// Values as wide as a field allows (ten characters) or wider (from a stored
// object) stay in the 13-column value column: written with fewer decimals,
// they neither wrap onto the next row nor, on the last row, scroll the form
// so that values stand beside the wrong labels.
TEST_F(Form, WideValuesStayInTheValueColumn) {
    Object o;
    o.M = 6;
    o.N = 6;
    o.B[1] = 1e20;
    o.A[0] = -0.000123456;
    // K := 123456789, tau := 9999999999 (tau is the last of 18 rows).
    keys("Up*2 \"123456789\" Enter \"9999999999\" Enter");
    EXPECT_FALSE(Run(o.Ref()));
    EXPECT_EQ(o.K, Real(123456789));
    EXPECT_EQ(o.TAU, Real(9999999999.0));
    const auto labels = Labels(6, 6);
    EXPECT_EQ(row(5, 3, 46), FormRow(labels[0], "6"));
    EXPECT_EQ(row(7, 3, 46), FormRow(labels[2], "1.0000E+20"));
    EXPECT_EQ(row(13, 3, 46), FormRow(labels[8], "6"));
    EXPECT_EQ(row(14, 3, 46), FormRow(labels[9], "-0.00012"));
    EXPECT_EQ(row(21, 3, 46), FormRow(labels[16], "123456789.00"));
    EXPECT_EQ(row(22, 3, 46), FormRow(labels[17], "9999999999.0"));
    EXPECT_EQ(row(23, 3, 46), FormRow(""));
}

TEST_F(Form, CoefficientsAboveTheDegreeComeBack) {
    Object o;
    o.B[2] = 5;
    // m := 2, b2 shows 5; m := 0; m := 2 again: b2 still 5.
    keys("\"2\" Enter Up \"0\" Enter Up \"2\" Enter");
    EXPECT_FALSE(Run(o.Ref()));
    EXPECT_EQ(o.M, 2);
    EXPECT_EQ(row(8, 3, 46), FormRow(Labels(2, 3)[3], "5.00000"));
}

// A narrower column (trans_gr's calculation parameters: 10 wide, 9 used).
TEST(RealTextWithin, LosesDecimalsThenTakesTheExponentForm) {
    EXPECT_EQ(RealTextWithin(Real(1), 9, 10), "1.00000");
    EXPECT_EQ(RealTextWithin(Real(12345.6), 9, 10), "12345.600");
    EXPECT_EQ(RealTextWithin(Real(1e20), 9, 10), "1.000E+20");
    EXPECT_EQ(RealTextWithin(Real(1e20), 12, 11), "1.0000E+20");
}

}  // namespace
}  // namespace looplab::graph_shared
