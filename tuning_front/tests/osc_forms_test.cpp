// The field editor and the four forms, in-process on the headless screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/cp866.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/tests/osc_screen_support.h"

using namespace looplab::osc;
using namespace looplab::text::literals;
using namespace osc_test;

namespace {
bool box_highlighted(int x, int y) { return sc::getpixel(x, y) == 8; }
}  // namespace

class Editor : public OscScreen {};

TEST_F(Editor, RealFieldTexts) {
    struct Case { int start; const char* script; float value; int move; };
    const Case cases[] = {
        {-1, "\"1.5\" Enter", 1.5f, 80},
        {-1, "\"-.5\" Enter", -0.5f, 80},          // signs and points pass the width test
        {-1, "Enter", 0.0f, 80},                   // the old value is never kept
        {-1, "\"12345678\" Down", 123456.0f, 80},  // width 6: further digits ignored
        {-1, "\"1.5.3\" Up", 1.5f, 72},            // the leading valid part counts
        {-1, "\"12\" Backspace \"3\" Enter", 13.0f, 80},
        {-1, "Backspace Backspace \"7\" Enter", 7.0f, 80},
        {-1, "\"1\" Esc \"2\" Enter", 12.0f, 80},  // Esc does not leave the editor
        {-1, "\"1/2\" Enter", 12.0f, 80},          // '/' is no character of a number
        {-1, "\"+-\" Enter", 0.0f, 80},
        {-1, "\"---------5\" Enter", 0.0f, 80},    // the tenth character is dropped
        {-1, "\"-1234567\" \"P\"", -12345.0f, 80},  // the sign takes a position; P ends like Down
        {-1, "\"5H\"", 5.0f, 72},
        {'.', "\"5\" Enter", 0.5f, 80},            // the key that opened the field
        {'7', "\"5\" Enter", 75.0f, 80},
        {'/', "\"5\" Enter", 5.0f, 80},
    };
    for (const auto& c : cases) {
        SetUp();
        keys(c.script);
        float v = -99;
        ASSERT_TRUE(run([&] { v = record_float(280, 125, 290, 125, 6, c.start); })) << c.script;
        EXPECT_FLOAT_EQ(v, c.value) << c.script;
        EXPECT_EQ(osc.move, c.move) << c.script;
        // the field is grey again
        EXPECT_EQ(count_color(280, 125, 365, 136, 4), 0) << c.script;
    }
}

TEST_F(Editor, IntegerFieldTakesDigitsOnly) {
    struct Case { int start; const char* script; int value; };
    const Case cases[] = {
        {-1, "\"7\" Enter", 7}, {-1, "\"1234\" Enter", 123}, {-1, "\"-5\" Enter", 5},
        {-1, "\"1.5\" Enter", 15}, {-1, "Enter", 0}, {'.', "\"4\" Enter", 4}, {'9', "Enter", 9},
    };
    for (const auto& c : cases) {
        SetUp();
        keys(c.script);
        int16_t v = -99;
        ASSERT_TRUE(run([&] { v = record_int(318, 113, 335, 112, 3, c.start); })) << c.script;
        EXPECT_EQ(v, c.value) << c.script;
    }
}

TEST_F(Editor, BackspaceErasesTheLastCell) {
    keys("\"8\"");
    EXPECT_FALSE(run([] { record_float(280, 125, 290, 125, 6, -1); }));
    EXPECT_GT(count_color(290, 126, 296, 135, 7), 0) << "the digit is drawn in light grey on red";
    keys("Backspace");
    EXPECT_FALSE(run([] { record_float(280, 125, 290, 125, 6, '8'); }));
    EXPECT_EQ(count_color(290, 126, 297, 135, 7), 0);
    EXPECT_EQ(sc::getpixel(293, 130), 4);
}

class ObjectForm : public OscScreen {};

TEST_F(ObjectForm, MFieldClampsAndRedrawsTheNumerator) {
    // m = 3, then Enter Enter: m = 0 and the screen is what a fresh form
    // with m = 0 and b(0) highlighted shows (nothing of b(1)..b(3) left).
    osc.M = 3;
    keys("Enter Enter");
    EXPECT_FALSE(run(programm_in_Wob));
    EXPECT_EQ(osc.M, 0);
    EXPECT_TRUE(box_highlighted(282, 127)) << "b(0) highlighted after Enter";
    auto edited = snapshot(50, 40, 370, 340);

    SetUp();
    keys("Down");
    EXPECT_FALSE(run(programm_in_Wob));
    auto fresh = snapshot(50, 40, 370, 340);
    auto shown = [](std::vector<uint8_t>& img) {  // index 0 shows the background, 7
        for (std::size_t i = 4; i < img.size(); ++i) if (img[i] == 0) img[i] = 7;
    };
    shown(fresh);
    shown(edited);
    for (std::size_t i = 4; i < fresh.size(); ++i)
        if (fresh[i] != edited[i]) {
            ADD_FAILURE() << "differs at x " << 50 + (i - 4) % 321 << " y " << 40 + (i - 4) / 321 << ": "
                          << int(edited[i]) << " after the edit, " << int(fresh[i]) << " fresh";
            break;
        }

    SetUp();
    keys("Enter \"7\" Enter");
    EXPECT_FALSE(run(programm_in_Wob));
    EXPECT_EQ(osc.M, 3);
    EXPECT_TRUE(text_drawn(220, 125 + 36, 8, 11, 5, "b(3) ="));

    SetUp();  // n accepts three digits and clamps to 5
    keys("Down Down Enter \"9999\" Enter");
    EXPECT_FALSE(run(programm_in_Wob));
    EXPECT_EQ(osc.N, 5);
    EXPECT_TRUE(text_drawn(220, 12 + 12 * 5 + 154, 8, 11, 5, "a(5) ="));
}

TEST_F(ObjectForm, TypedStartReplacesACoefficientAndMovesDown) {
    keys("Down \"1.5\" Enter");
    EXPECT_FALSE(run(programm_in_Wob));
    EXPECT_FLOAT_EQ(osc.b[0], 1.5f);
    // m = 0: item 2 is the n field at y = 12 + 131
    EXPECT_TRUE(box_highlighted(320, 144));
    EXPECT_TRUE(text_at(290, 125, 8, 11, 5, "    1.500"));
}

TEST_F(ObjectForm, WrapsAndKeepsValuesOnEsc) {
    // m = 0, n = 2: nine items, the exit item is the last
    keys("Up");
    EXPECT_FALSE(run(programm_in_Wob));
    EXPECT_TRUE(box_highlighted(77, 318));
    SetUp();
    keys("Up Down Down Down Down \"2\" Enter Esc");
    EXPECT_TRUE(run(programm_in_Wob));
    EXPECT_FLOAT_EQ(osc.a[0], 2.0f);
    EXPECT_EQ(count_color(50, 40, 370, 340, 8), 0) << "the form area is erased";
    EXPECT_EQ(count_color(50, 40, 370, 340, 7), 321 * 301);
}

class ControllerForm : public OscScreen {};

TEST_F(ControllerForm, PidOpensAlfaAtOnceThenTheExit) {
    keys("Down Down Enter");
    EXPECT_FALSE(run(programm_in_contr));
    EXPECT_EQ(osc.CONTR, 3);
    EXPECT_EQ(sc::getpixel(360, 212), 4) << "the ALFA field is open for editing";
    EXPECT_GT(count_color(185, 190, 215, 200, 5), 0) << "status line names the law";

    SetUp();
    keys("Down Down Enter \"0.25\" Enter");
    EXPECT_FALSE(run(programm_in_contr));
    EXPECT_FLOAT_EQ(osc.ALFA, 0.25f);
    EXPECT_TRUE(box_highlighted(122, 231)) << "exit item (6) highlighted";
    EXPECT_TRUE(text_at(275, 207, 8, 11, 5, " 0.250"));

    keys("Enter");  // back to PI: the ALFA line goes
    EXPECT_FALSE(run(programm_in_contr));
    EXPECT_EQ(osc.CONTR, 1);
    EXPECT_EQ(count_color(100, 207, 365, 219, 7), 266 * 13);
    EXPECT_TRUE(box_highlighted(142, 101));
}

TEST_F(ControllerForm, TypedCharactersActOnlyBeforeTheExit) {
    keys("\"5\"");  // on PI: nothing happens
    EXPECT_FALSE(run(programm_in_contr));
    EXPECT_EQ(osc.CONTR, 1);

    SetUp();  // on "И-ПД-регулятор" while PI: chooses it, ALFA starts with 5
    keys("Down Down Down Down \"5\" Enter Enter");
    EXPECT_TRUE(run(programm_in_contr));
    EXPECT_EQ(osc.CONTR, 5);
    EXPECT_FLOAT_EQ(osc.ALFA, 5.0f);

    SetUp();
    osc.CONTR = 4;  // on the ALFA field: edits it
    keys("Up Up \".5\" Enter Enter");
    EXPECT_TRUE(run(programm_in_contr));
    EXPECT_EQ(osc.CONTR, 4);
    EXPECT_FLOAT_EQ(osc.ALFA, 0.5f);
}

class CriterionForm : public OscScreen {};

TEST_F(CriterionForm, MeAsksForItsValueAndShowsIt) {
    keys("Down Enter \"1.3\" Enter");
    EXPECT_FALSE(run(programm_in_crit));
    EXPECT_EQ(osc.VIBR, 2);
    EXPECT_FLOAT_EQ(osc.exponent_vibr, 1.3f);
    EXPECT_TRUE(box_highlighted(122, 211)) << "the exit item follows the edit";
    EXPECT_TRUE(text_at(165, 185, 5, 11, 5, "Me =  1.300"));
    EXPECT_TRUE(text_at(343, 170, 5, 11, 5, "Me"));

    keys("Enter \"2\" Up");  // M, edited; Up from item 1 lands on item 0
    EXPECT_FALSE(run(programm_in_crit));
    EXPECT_EQ(osc.VIBR, 1);
    EXPECT_TRUE(box_highlighted(72, 121));
    EXPECT_TRUE(text_at(170, 185, 5, 11, 5, "M =  2.000"));
}

TEST_F(CriterionForm, TypedCharactersDoNothing) {
    keys("\"5\" Down \"7\" Esc");
    EXPECT_TRUE(run(programm_in_crit));
    EXPECT_EQ(osc.VIBR, 1);
    EXPECT_FLOAT_EQ(osc.exponent_vibr, 1.6f);
}

class ParametersForm : public OscScreen {};

TEST_F(ParametersForm, EnterKeepsTheHighlightTypedStartMovesOn) {
    keys("Enter \"0.05\" Enter Down");  // Down from the field just edited
    EXPECT_FALSE(run(programm_in_calcul));
    EXPECT_FLOAT_EQ(osc.W0, 0.05f);
    EXPECT_TRUE(box_highlighted(362, 141));

    SetUp();
    keys("Down \"2\" Enter");
    EXPECT_FALSE(run(programm_in_calcul));
    EXPECT_FLOAT_EQ(osc.DELTA_W, 2.0f);
    EXPECT_TRUE(box_highlighted(362, 161)) << "count field highlighted after a typed start";
}

TEST_F(ParametersForm, CountIsKeptWithinTheHundredRowsHeld) {
    struct Case { const char* script; int nw; };
    for (const Case& c : {Case{"\"0\" Enter", 1}, Case{"\"250\" Enter", 100},
                          Case{"\"99999\" Enter", 100}, Case{"\"40\" Enter", 40}}) {
        SetUp();
        keys(std::string("Down Down ") + c.script + " Esc");
        EXPECT_TRUE(run(programm_in_calcul)) << c.script;
        EXPECT_EQ(osc.N_W, c.nw) << c.script;
    }
}

// A form erases only its own area when it closes: a value drawn past its
// box would stay on the screen (between the form and the main menu, or
// beside the criterion's status line).  The longest texts the editor takes.
class LongValues : public OscScreen {};

TEST_F(LongValues, StayInsideTheirBoxes) {
    struct Case { const char* name; void (*form)(); const char* script; int x1, y1, x2, y2, color; };
    const Case cases[] = {
        {"start frequency", programm_in_calcul, "\"99999999\" Enter Esc", 371, 110, 394, 135, 8},
        {"frequency step", programm_in_calcul, "Down \"99999999\" Enter Esc", 371, 130, 394, 155, 8},
        {"start frequency, shown", programm_in_calcul, "\"99999999\" Enter", 371, 110, 394, 135, 8},
        {"index Me", programm_in_crit, "Down Enter \"99999\" Enter", 261, 183, 339, 199, 5},
        {"index M", programm_in_crit, "Enter \"99999\" Enter", 261, 183, 339, 199, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        main_menu(3);
        keys(c.script);
        run(c.form);
        EXPECT_EQ(count_color(c.x1, c.y1, c.x2, c.y2, c.color), 0) << c.name;
    }
    // The value is still there, whole.
    EXPECT_NEAR(osc.exponent_vibr, 99999.0f, 0.5f);
    EXPECT_TRUE(text_at(170, 185, 5, 11, 5, "M = 99999.000"));
}

class GraphScreen : public OscScreen {};

TEST_F(GraphScreen, NoRowsStillShowAxesAndPoints) {
    // A calculation that found nothing: every value 0, a fixed scale of -1..1.
    EXPECT_TRUE(run(paint_grafik));
    EXPECT_EQ(sc::getpixel(320, 100), 5) << "vertical axis in the middle";
    EXPECT_EQ(sc::getpixel(100, 175), 5) << "horizontal axis in the middle";
    EXPECT_EQ(sc::getpixel(322, 175), 5) << "the points' circle around (0, 0)";
}

// Gains in the millions have labels wider than the distance between ticks:
// every other label is written, apart from its neighbours, and every tick
// and grid line stays.
TEST_F(GraphScreen, LongTickLabelsAreThinnedNotMerged) {
    osc.CONTR = 1;
    osc.N_W = 15;
    for (int i = 0; i < 15; ++i) {
        osc.k1[i] = 2e5f * float(i);  // K1 from 0 to 2.8e6 along the axis
        osc.k0[i] = 1;                // the curve along the top, clear of the labels
        osc.w[i] = 0.1f * float(i);
    }
    EXPECT_TRUE(run(paint_grafik));
    const Scaling& s = osc.scale;
    // Tick marks stand out below the axis; grid lines run up from them.
    std::vector<int> ticks;
    for (int x = s.null_abc + 3; x < 585; ++x)
        if (sc::getpixel(x, s.null_ord + 1) == sc::MAGENTA) ticks.push_back(x);
    ASSERT_GE(ticks.size(), 12u);
    for (int x : ticks) EXPECT_EQ(sc::getpixel(x, 30), 8) << "grid line at " << x;
    // The label row, split where a blank as wide as a space separates ink.
    sc::settextstyle(sc::CYRILLIC_FONT, sc::HORIZ_DIR, 4);
    const int blank = sc::textwidth(" "), widest = sc::textwidth("2.8e+06");
    std::vector<std::pair<int, int>> labels;
    int gap = blank;
    for (int x = s.null_abc + 3; x < 585; ++x) {  // the axis name "K1" beyond
        const bool ink = count_color(x, s.null_ord + 3, x, s.null_ord + 12, sc::MAGENTA) > 0;
        if (ink && gap >= blank) labels.push_back({x, x});
        if (ink) labels.back().second = x, gap = 0;
        else ++gap;
    }
    ASSERT_GE(labels.size(), 5u);
    EXPECT_LE(labels.size(), ticks.size() / 2 + 1) << "every other tick labelled";
    for (const auto& [first, last] : labels) {
        EXPECT_LE(last - first + 1, widest) << "labels merged from " << first << " to " << last;
        // Each label starts 5 pixels left of its tick.
        EXPECT_NE(std::find(ticks.begin(), ticks.end(), first + 5), ticks.end()) << "a label at " << first;
    }
}

// At high frequencies the points of the setting curve crowd: a "w=" label
// whose box would overlap a tick label or a label written before it is left
// out, the point keeping its circle; the labels written stay at their points.
TEST_F(GraphScreen, CrowdedLabelsAreLeftOutNotPiled) {
    osc.CONTR = 1;
    osc.N_W = 40;
    for (int i = 0; i < 40; ++i) {
        const float t = 1 - std::exp(-float(i) / 6);  // the points close up towards the end
        osc.k1[i] = 2 * t;
        osc.k0[i] = 1.5f * t - 0.4f;
        osc.w[i] = 0.05f * float(i);
    }
    EXPECT_TRUE(run(paint_grafik));
    std::vector<int> shown;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) shown.push_back(sc::getpixel(x, y));
    auto at = [&](int x, int y) { return shown[std::size_t(y * 640 + x)]; };
    ASSERT_FALSE(osc.scale.tick_labels.empty());
    const std::vector<CurveLabel> labels = curve_labels(osc);
    ASSERT_EQ(labels.size(), 40u);
    int left_out = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const CurveLabel& l = labels[i];
        const int x = pixel_x(osc.scale, osc.k1[l.row]), y = pixel_y(osc.scale, osc.k0[l.row]);
        EXPECT_EQ(at(x + 2, y), sc::MAGENTA) << "the circle of row " << l.row;
        EXPECT_EQ(at(x - 2, y), sc::MAGENTA) << "the circle of row " << l.row;
        EXPECT_EQ(l.box.left, x);
        EXPECT_EQ(l.box.top, y);
        bool covered = std::any_of(osc.scale.tick_labels.begin(), osc.scale.tick_labels.end(),
                                   [&](const sc::TextBox& b) { return b.overlaps(l.box); });
        for (std::size_t j = 0; j < i; ++j) covered = covered || (labels[j].written && labels[j].box.overlaps(l.box));
        EXPECT_EQ(l.written, !covered) << "row " << l.row;
        left_out += !l.written;
        // Written: its text is there (the line to the next point may cross a
        // few of its pixels).  Left out: it is not.
        sc::cleardevice();
        sc::settextstyle(sc::CYRILLIC_FONT, sc::HORIZ_DIR, 4);  // the graph's font, size 4
        sc::settextjustify(sc::LEFT_TEXT, sc::TOP_TEXT);
        sc::setcolor(sc::MAGENTA);
        sc::outtextxy(x, y, l.text);
        int ink = 0, there = 0;
        for (int py = l.box.top; py <= l.box.bottom; ++py)
            for (int px = l.box.left; px <= l.box.right; ++px)
                if (sc::getpixel(px, py) == sc::MAGENTA) ++ink, there += at(px, py) == sc::MAGENTA;
        ASSERT_GT(ink, 10);
        EXPECT_EQ(there * 10 >= ink * 9, l.written) << looplab::text::to_utf8(l.text);
    }
    EXPECT_GT(left_out, 5) << "the crowded end";
    EXPECT_LT(left_out, 35) << "the spread start keeps its labels";
}

TEST_F(GraphScreen, ExtremeResultsAreDrawnWithoutHanging) {
    struct Case { const char* name; float k0a, k0b, k1a, k1b; int16_t contr; };
    const Case cases[] = {
        {"huge range", -3e38f, 3e38f, -3e38f, 3e38f, 1},
        {"far from zero", 1e7f, 1e7f + 1, 5e6f, 5e6f + 2, 1},  // ticks from 0 never reach the plot
        {"tiny range", 1e-30f, 2e-30f, 0, 1e-38f, 2},
        {"PID right of zero", 1, 2, 1000, 1001, 3},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int i = 0; i < kRows; ++i) {
            osc.k0[i] = i % 2 ? c.k0a : c.k0b;
            osc.k1[i] = i % 2 ? c.k1a : c.k1b;
            osc.k2[i] = osc.k0[i];
            osc.w[i] = float(i);
        }
        osc.CONTR = c.contr;
        osc.N_W = 100;
        EXPECT_TRUE(run(paint_grafik)) << c.name;
        EXPECT_GT(count_color(6, 3, 634, 327, 5), 0) << c.name << ": something is drawn";
    }
}

class TableScreen : public OscScreen {};

// Gains far from 1 are real results: each value stays inside its column,
// with fewer decimals or in exponent form, and every star stays whole.
TEST_F(TableScreen, LargeValuesKeepTheColumnsApart) {
    struct Col { int value_x, star_x; };
    struct Case { int16_t contr; int first_star; std::vector<Col> cols; };
    const Case cases[] = {
        {1, 190, {{206, 266}, {289, 354}, {375, 442}}},
        {3, 145, {{162, 221}, {244, 309}, {330, 397}, {422, 487}}},
    };
    const float values[] = {-293382.6875f, 554456.1875f, -1e12f, 3e38f, -12.345678f, 0.5f};
    for (const auto& c : cases) {
        SetUp();
        osc.CONTR = c.contr;
        osc.N_W = 7;
        for (int i = 1; i < 7; ++i) osc.w[i] = osc.k0[i] = osc.k1[i] = osc.k2[i] = values[i - 1];
        EXPECT_TRUE(run(show_hide_frec));
        for (int i = 1; i < 7; ++i) {
            const int y = 72 + 9 * (i - 1);
            EXPECT_TRUE(text_at(c.first_star, y, 1, 11, 4, "*")) << "row " << i;
            for (const Col& col : c.cols)
                EXPECT_TRUE(text_at(col.star_x, y, 1, 11, 4, "*"))
                    << "law " << c.contr << ", row " << i << ", star at " << col.star_x;
        }
        // Values that fit are written as "%f" writes them.
        EXPECT_TRUE(text_at(c.cols[1].value_x, 72 + 9 * 5, 1, 11, 4, "0.500000"));
        EXPECT_TRUE(text_at(c.cols[1].value_x, 72 + 9 * 4, 1, 11, 4, "-12.345678"));
    }
}

class ResultsMenu : public OscScreen {};

TEST_F(ResultsMenu, LeftAndRightWrapAround) {
    struct Case { int16_t from; const char* key; int16_t to; int box_x; };
    const Case cases[] = {
        {0, "Left", 3, 502}, {3, "Right", 0, 22}, {1, "Left", 0, 22}, {2, "Right", 3, 502},
        {0, "\"K\"", 3, 502}, {3, "\"M\"", 0, 22},  // the scan codes typed as letters
    };
    for (const auto& c : cases) {
        SetUp();
        sub_menu(c.from);
        keys(c.key);
        EXPECT_FALSE(run(serch_sub_menu)) << c.key;
        EXPECT_EQ(osc.sub_punkt, c.to) << c.from << " " << c.key;
        EXPECT_EQ(sc::getpixel(c.box_x, 337), 8) << c.from << " " << c.key << ": the highlighted box";
    }
}
