/*
 * Runs the parameter forms as a loop of choosing a field and editing it in place. The chooser
 * draws the shared MenuItems and returns a row number, and the key that ended it goes to the field
 * editor as its first keystroke, so typing over a value needs no separate edit command. The
 * transfer-function form refills MenuItems on every pass and works out from the current degrees
 * which coefficient a row stands for. Labels and values are drawn separately, so their row orders
 * must agree.
 */
#include "graph_shared/form.h"

#include <algorithm>
#include <string>

#include "graph_shared/help.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {

using namespace looplab::text::literals;
namespace scr = looplab::screen;

char LastFieldKey = 0;

int FieldChooser(int count, int initial, ColorPair normal, ColorPair highlighted, char& key) {
    const KeysScope keys(kFieldChooserKeys);
    CursorOff();
    int current = initial;
    for (;;) {
        // The whole list is redrawn after each key, which moves the highlight without tracking the
        // old row. Rows beyond kMaxMenuItems are not drawn.
        for (int i = 1; i <= count && i <= kMaxMenuItems; ++i) {
            scr::gotoxy(1, i);
            const ColorPair pair = i == current ? highlighted : normal;
            SetColors(pair >> 8, pair & 0xFF);
            scr::cputs(MenuItems[std::size_t(i)]);
        }
        int ext = 0;
        const char ch = ReadKeyExt(ext);
        // A zero character means an extended key, with its scan code in ext; those other than Down
        // and Up change nothing.
        if (ch == 0) {
            if (ext == scr::scan::Down) NextItem(count, current);
            if (ext == scr::scan::Up) PrevItem(count, current);
        } else if (ch == scr::kEsc) {
            // On Esc key keeps its earlier value, so callers must test for 0 before using it.
            current = 0;
            break;
        } else {
            key = ch;
            break;
        }
    }
    CursorOn();
    return current;
}

namespace {
// The value column is 13 wide: a text reaching its last cell would wrap onto
// the next row, and on the form's last row scroll the whole column, leaving
// values beside the wrong labels.  Wide values lose decimals first, then
// go to exponent form.
constexpr std::size_t kMostValueChars = 12;
}  // namespace

std::string RealTextWithin(Real v, std::size_t most_chars, int exp_width) {
    // With 12 characters allowed, 123456.5 keeps five decimals (123456.50000), while 1234567.5
    // would take 13 characters and drops to four.
    return looplab::dos::fit_in_column(
        looplab::dos::ColumnRule::kKeepColumn, 5, 1, [&](int d) { return looplab::real::format_fixed(v, 4, d); },
        [&](const std::string& s) { return s.size() <= most_chars; },
        [&] {
            std::string s = looplab::real::format_exp(v, exp_width);
            // The leading blank stands where a negative number has its minus, so only non-negative
            // values get shorter here.
            if (s.front() == ' ') s.erase(0, 1);
            return s;
        });
}

std::string FormRealText(Real v) { return RealTextWithin(v, kMostValueChars, 11); }  // " d.ddddE+dd"

namespace {

// A degree the form can show: 0..6 and within the coefficient array.  A
// negative degree means nothing here and is taken as 0.
int16_t LimitDegree(int16_t degree, std::span<Real> coefficients) {
    // The highest usable degree is one less than the number of coefficients: a span of 4 limits
    // degree 9 to 3. An empty span would give -1, so the upper bound is raised to 0 to keep the
    // clamp's limits in order.
    const int most = std::min<int>(kMaxFormDegree, int(coefficients.size()) - 1);
    return int16_t(std::clamp<int>(degree, 0, std::max(most, 0)));
}

// The row order here is the field order EditTransferFunction uses: m, b0..bm, n, a0..an, gain,
// delay. A label added or moved needs the same change in the MenuItems filling and in the field
// dispatch.
void DrawLabels(int m, int n) {
    int row = 1;
    auto put = [&](std::string_view label) {
        // Positioned line by line: a new line after a label on the last row
        // would scroll the window.
        scr::gotoxy(1, row++);
        scr::cputs(label);
    };
    const form_screens::TransferFunctionScreen& f = form_screens::kTransferFunctionScreen;
    auto indexed = [&](char letter, int k) {
        std::string s(std::size_t(f.index_indent), ' ');
        s += letter;
        s += std::to_string(k);
        s += " = ";
        put(s);
    };
    put(f.m_label);
    put(f.b0_label);
    for (int k = 1; k <= m; ++k) indexed('b', k);
    put(f.n_label);
    put(f.a0_label);
    for (int k = 1; k <= n; ++k) indexed('a', k);
    put(f.k_label);
    put(f.tau_label);
}

}  // namespace

void OpenParameterForm(int x1, int y1, int x2, int y2, std::string_view title,
                       std::initializer_list<std::string_view> labels) {
    const form_screens::ParameterFormFrames& f = form_screens::kParameterFormFrames;
    FramedWindow(x1, y1, x2, y2, f.background, f.foreground, kNoFill, f.outer_style, title);
    FramedWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1, f.background, f.foreground, kNoFill, f.inner_style, {});
    bool first = true;
    for (std::string_view label : labels) {
        // No line break after the last: on the last row it would scroll.
        if (!first) scr::putch('\n');
        scr::cputs(label);
        first = false;
    }
}

void EditTransferFunction(const TransferFunctionRef& tf) {
    // Even degree 0 reads element 0 of each span, so both need at least one coefficient.
    if (tf.b.empty() || tf.a.empty()) return;  // nothing a form could show
    // The limited degrees are written back to the caller's variables before anything is drawn,
    // even if the user leaves at once with Esc.
    tf.M = LimitDegree(tf.M, tf.b);
    tf.N = LimitDegree(tf.N, tf.a);
    const form_screens::TransferFunctionScreen& f = form_screens::kTransferFunctionScreen;
    const HelpScope help(form_screens::kTransferFunctionHelp);
    Open(f.form);
    int field = 0;
    do {
        Open(f.labels);
        DrawLabels(tf.M, tf.N);
        for (;;) {
            const int m = tf.M, n = tf.N;
            // Six rows are always present: both degrees, b0, a0, gain and delay. With m = 0 and n
            // = 3 there are 9 fields; at the largest degrees there are 18, exactly the rows inside
            // the label and value frames.
            const int count = m + n + 6;
            MenuItems[1] = std::to_string(m);
            for (int k = 0; k <= m; ++k) MenuItems[std::size_t(2 + k)] = FormRealText(tf.b[std::size_t(k)]);
            MenuItems[std::size_t(m + 3)] = std::to_string(n);
            for (int k = 0; k <= n; ++k)
                MenuItems[std::size_t(m + 4 + k)] = FormRealText(tf.a[std::size_t(k)]);
            MenuItems[std::size_t(m + n + 5)] = FormRealText(tf.K);
            MenuItems[std::size_t(m + n + 6)] = FormRealText(tf.TAU);

            // The chooser and the editors position themselves from column 1 of the current text
            // window, so the value column has to be opened before either runs.
            Open(f.values);
            // Moves on to the field after the one just edited, wrapping from the last to the
            // first; the initial 0 makes the first pass start at field 1. The number survives a
            // label redraw, so after n is edited the highlight lands on a0.
            field = field >= count ? 1 : field + 1;
            field = FieldChooser(count, field, f.chooser.normal, f.chooser.highlighted, LastFieldKey);
            if (field == 0) break;
            const char key = LastFieldKey;
            if (field == 1) {
                tf.M = ReadInteger(1, field, f.degree_width, f.field_colors, key, tf.M);
            } else if (field <= m + 2) {
                Real& b = tf.b[std::size_t(field - 2)];
                b = ReadReal(1, field, f.value_width, f.field_colors, key, b);
            } else if (field == m + 3) {
                tf.N = ReadInteger(1, field, f.degree_width, f.field_colors, key, tf.N);
            } else if (field <= m + n + 4) {
                // With m = 0, field 6 is a[2], because a0 sits on row m + 4.
                Real& a = tf.a[std::size_t(field - m - 4)];
                a = ReadReal(1, field, f.value_width, f.field_colors, key, a);
            } else if (field == m + n + 5) {
                tf.K = ReadReal(1, field, f.value_width, f.field_colors, key, tf.K);
            } else {
                tf.TAU = ReadReal(1, field, f.value_width, f.field_colors, key, tf.TAU);
            }
            // Runs after every edit, so a typed degree is back within its span before the next
            // pass indexes coefficients with it.
            tf.M = LimitDegree(tf.M, tf.b);
            tf.N = LimitDegree(tf.N, tf.a);
            if (field == 1 || field == m + 3) break;  // new degrees: redraw the labels
        }
    } while (field != 0);
    // Covers the same rectangle as the outer form with a blank frame.
    Open(f.erase);
}

}  // namespace looplab::graph_shared
