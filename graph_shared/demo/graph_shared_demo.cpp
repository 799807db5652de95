// A look at the shared parts of the graphical calculators: an input screen
// with a menu, the transfer-function form, and the graph window of the
// amplitude-phase response of the form's object.  Not one of the programs:
// it exists for tests and for looking at (keys from the keyboard, or a key
// script when headless).
//
// Menu: 1 opens the form, 2 a trans_gr-style graph of the step of a lag,
// 3 ends; Esc ends too.  After a graph the menu comes back.
#include <array>
#include <string>

#include "graph_shared/complex.h"
#include "graph_shared/form.h"
#include "graph_shared/graph.h"
#include "graph_shared/kit.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

using namespace looplab::graph_shared;
using namespace looplab::text::literals;
namespace scr = looplab::screen;

namespace {

struct Demo {
    int16_t M = 0, N = 3;
    std::array<Real, 11> B{}, A{};
    Real K = 1.5, TAU = 0;
    Real m = 0.15;
    std::array<Real, 100> omega{}, re_ext{}, im_ext{}, re_ord{}, im_ord{};
    int n = 15;
};

// W(s) = K * B(s) / A(s) * e^(-tau s); false when s is a pole (or out of range).
bool Evaluate(const Demo& d, Complex s, Complex& w) {
    Complex num{d.B[std::size_t(d.M)], 0}, den{d.A[std::size_t(d.N)], 0};
    bool ok = true;
    for (int k = d.M - 1; k >= 0; --k)
        ok = ok && ComplexMulChecked(num, s, num) && ComplexAddRealChecked(num, d.B[std::size_t(k)], num);
    for (int k = d.N - 1; k >= 0; --k)
        ok = ok && ComplexMulChecked(den, s, den) && ComplexAddRealChecked(den, d.A[std::size_t(k)], den);
    Complex delay;
    ok = ok && ComplexDivChecked(num, den, w) && ComplexMulRealChecked(w, d.K, w) &&
         ComplexExpChecked({-(d.TAU * s.Re), -(d.TAU * s.Im)}, delay) && ComplexMulChecked(w, delay, w);
    return ok;
}

void InputScreen() {
    FramedWindow(1, 1, 80, 25, 7, 0, 0, 1, " ВВОД ИСХОДНЫХ ДАННЫХ "_cp);
    FramedWindow(49, 3, 77, 7, 5, 15, 0, 1, " ПОРЯДОК ВВОДА "_cp);
    MenuItems[1] = std::string(" Параметры W(s)          "_cp);
    MenuItems[2] = std::string(" График                  "_cp);
    MenuItems[3] = std::string(" Выход                   "_cp);
}

GraphStatus FrequencyGraph(Demo& d) {
    Real w = 0;
    for (int i = 0; i < d.n; ++i) {
        Complex ext{}, ord{};
        if (!Evaluate(d, {-(d.m * w), w}, ext)) ext = {};
        if (!Evaluate(d, {0, w}, ord)) ord = {};
        d.omega[std::size_t(i)] = w;
        d.re_ext[std::size_t(i)] = ext.Re, d.im_ext[std::size_t(i)] = ext.Im;
        d.re_ord[std::size_t(i)] = ord.Re, d.im_ord[std::size_t(i)] = ord.Im;
        w = w + Real(0.1);
    }
    const Curve curves[] = {{d.re_ext, d.im_ext, d.n}, {d.re_ord, d.im_ord, d.n}};
    GraphStyle style;
    style.question = {std::string("Желаете"_cp), std::string("изменить"_cp), std::string("параметры"_cp),
                      std::string("цикла?"_cp)};
    style.question_y = {200, 210, 220, 230};
    style.omega = d.omega;
    style.equal_scales = true;
    return GraphWindow(curves, "Re", "Im", style).status;
}

GraphStatus StepGraph() {
    std::array<Real, 100> t{}, h{};
    for (int i = 0; i < 30; ++i) {
        t[std::size_t(i)] = Real(i) * Real(0.5);
        h[std::size_t(i)] = Real(1) - looplab::real::exp(-t[std::size_t(i)] / Real(3));
    }
    const Curve curves[] = {{t, h, 30}};
    GraphStyle style;
    style.question = {std::string("Желаете"_cp), std::string("напечатать"_cp), std::string("график?"_cp)};
    style.question_y = {210, 220, 230};
    return GraphWindow(curves, "t", "Hз(t)"_cp, style).status;
}

}  // namespace

int main() {
    scr::open_display();
    Demo d;
    const double a[11] = {1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int k = 0; k < 11; ++k) d.B[std::size_t(k)] = 1, d.A[std::size_t(k)] = a[k];
    int choice = 1;
    for (;;) {
        InputScreen();
        choice = Menu(3, choice, 0x050E, 0x010F);
        if (choice == 0 || choice == 3) break;
        GraphStatus shown;
        if (choice == 1) {
            EditTransferFunction({d.M, d.B, d.N, d.A, d.K, d.TAU});
            shown = FrequencyGraph(d);
        } else {
            shown = StepGraph();
        }
        if (!shown.ok()) return EndWithoutGraphics(shown);
    }
    scr::window(1, 1, 80, 25);
    SetColors(0, 7);
    scr::clrscr();
    return 0;
}
