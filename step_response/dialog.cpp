/*
 * Leads the user from a transfer function through initial values and calculation data to the
 * computed tables, on the screen and, if wanted, in a printed report. run nests the loops over one
 * Program: the entry functions write into its StepData, step_response adds the results, and the
 * Outcome it leads to chooses which entry is repeated. The order matters, since the calculation
 * data can only be completed once the polynomials and initial values are in place. The display
 * functions only read StepData and return text, so the screen and the report share the same
 * formats.
 */
#include "step_response/dialog.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/text/cp866.h"

namespace looplab::step_tf {

using namespace looplab::text::literals;
using console::Item;

namespace {

// Refusals: one line in the program's own voice, then the same prompt again.
constexpr std::string_view kNotInteger = " Нужно ввести целое число. Повторите ввод."_cp;
constexpr std::string_view kNotNumber = " Нужно ввести число. Повторите ввод."_cp;
// This text and kPointsRange spell out their limits, while the checks use kMaxDegree and
// kMaxPoints; change them together.
constexpr std::string_view kDegreeRange = " Степень полинома должна быть от 0 до 15. Повторите ввод."_cp;
constexpr std::string_view kPointsRange = " Число точек должно быть от 1 до 500. Повторите ввод."_cp;
constexpr std::string_view kZeroFreeTerm =
    " Свободный член A( 0) не может быть равен нулю. Повторите ввод."_cp;
constexpr std::string_view kZeroLeading =
    " Старший коэффициент знаменателя не может быть равен нулю. Повторите ввод."_cp;
constexpr std::string_view kZeroGain =
    " Коэффициент усиления не может быть равен нулю. Повторите ввод."_cp;
constexpr std::string_view kZeroAmplitude =
    " Амплитуда входного сигнала не может быть равна нулю. Повторите ввод."_cp;
constexpr std::string_view kGainTimesAmplitude =
    " Произведение KY на X0 вне диапазона чисел. Введите другую амплитуду."_cp;
constexpr std::string_view kInitialValuesRange =
    " Начальные условия при этих KY и X0 вне диапазона чисел. Введите другую амплитуду."_cp;
// Under a table whose fields could not hold a value: the stars are not digits.
constexpr std::string_view kStarsShown = " Значения вне поля вывода показаны звездочками"_cp;
void say(std::string_view line) { console::write_list({line}); }

// Asks until an integer in lo..hi is typed.
template <class Prompt>
int32_t ask_integer(Prompt prompt, int32_t lo, int32_t hi, std::string_view range_message) {
    // Left only with a value inside lo..hi, both ends included, so callers need no check of their
    // own.
    for (;;) {
        prompt();
        int32_t v = 0;
        // The refusal text goes into the call, so nothing more is said here before the prompt
        // comes again.
        if (!console::read_one_or_refuse(v, kNotInteger)) {
            continue;
        } else if (v < lo || v > hi) {
            say(range_message);
        } else {
            return v;
        }
    }
}

// Asks until a real is typed that refusal() does not refuse ("" = accepted).
template <class Prompt, class Refusal>
float ask_real(Prompt prompt, Refusal refusal) {
    for (;;) {
        prompt();
        float v = 0;
        if (!console::read_one_or_refuse(v, kNotNumber)) continue;
        const std::string_view why = refusal(v);
        if (why.empty()) return v;
        say(why);
    }
}

// For values without a restriction: the refusal is always empty, so the first real that can be
// read is returned.
template <class Prompt>
float ask_real(Prompt prompt) {
    return ask_real(prompt, [](float) { return std::string_view{}; });
}

// The reply stays in p.answer and replaces the one before it.
bool ask_yes(Program& p) {
    p.answer = console::read_text(3);
    return console::is_yes(p.answer);
}

// Clears everything entered and computed, so a new round starts from the defaults of StepData. A
// refused object does not pass through here: its old data stay until the entry functions overwrite
// them.
void title(Program& p) {
    console::write("(18X,A/18x,A,2(/))"_cp,
                   // The two blanks after "ПО" are the title's own.
                   {" РАСЧЕТ ПЕРЕХОДНОЙ КРИВОЙ"_cp, " ПО  ПЕРЕДАТОЧНОЙ ФУНКЦИИ"_cp});
    p.data = StepData{};
}

// Coefficients are asked from the free term upwards, and any answer but yes at the end repeats the
// whole entry from the numerator's degree.
void enter_transfer_function(Program& p) {
    StepData& d = p.data;
    for (;;) {
        say("           Введите параметры передаточной функции:"_cp);
        d.M = ask_integer([] { console::write("(/10x,A\\)"_cp, {"  Степень полинома числителя   "_cp}); },
                          0, kMaxDegree, kDegreeRange);
        // Coefficients above the degree count as zero, also after a re-entry
        // with a lower degree.
        d.b = Coefficients{};
        // The blank before the colon is the program's own (also below).
        say("           Полином числителя :"_cp);
        // A polynomial of degree M has M+1 coefficients, hence i <= d.M: M=1 asks for B(0) and
        // B(1).
        for (int32_t i = 0; i <= d.M; ++i)
            d.b[i] = ask_real([i] { console::write("(20X,A,I1,A\\)"_cp, {" B(", i, ")= "}); });

        d.N = ask_integer([] { console::write("(10x,A\\)"_cp, {"  Степень полинома знаменателя "_cp}); },
                          0, kMaxDegree, kDegreeRange);
        d.a = Coefficients{};
        say("           Полином знаменателя :"_cp);
        for (int32_t i = 0; i <= d.N; ++i) {
            // A copy for the refusal below, which captures its values and not d.
            const int32_t n = d.N;
            d.a[i] = ask_real([i] { console::write("(20X,A,I1,A\\)"_cp, {" A(", i, ")= "}); },
                              [i, n](float v) {
                                  if (v != 0.0f) return std::string_view{};
                                  // Both ends are divisors in the calculation: a[0] in the final
                                  // value, a[N] in the initial derivatives. With N=2 a zero is
                                  // refused for A(0) and A(2) but accepted for A(1). With N=0 the
                                  // one coefficient is both ends, and the free term's message
                                  // wins.
                                  return i == 0 ? kZeroFreeTerm : i == n ? kZeroLeading : std::string_view{};
                              });
        }
        // A zero gain would make KX=K*X0 zero, and form_working_numerator divides by KX.
        d.K = ask_real([] { console::write("(10x,A\\)"_cp, {"  Коэффициент усиления "_cp}); },
                        [](float v) { return v == 0.0f ? kZeroGain : std::string_view{}; });
        d.TAU = ask_real([] { console::write("(10x,A,8x\\)"_cp, {"  Запаздывание "_cp}); });

        console::write_list({});
        say("            ПРОВЕРЬТЕ ПАРАМЕТРЫ ПЕРЕДАТОЧНОЙ ФУНКЦИИ"_cp);
        console::put(parameter_display(d));
        console::write("(//15x,A\\)"_cp, {" ПРАВИЛЬНО ЛИ ВВЕДЕНЫ ДАННЫЕ ? "_cp});
        if (ask_yes(p)) return;
    }
}

// The values and the flag are reset before the question, so a yes leaves zeros and nothing from an
// earlier pass survives.
void enter_initial_values(Program& p) {
    StepData& d = p.data;
    console::write_list({});
    d.y0 = Coefficients{};
    d.initial_values = false;
    console::write("(15x,A\\)"_cp, {" НАЧАЛЬНЫЕ УСЛОВИЯ НУЛЕВЫЕ [Y/N] ? "_cp});
    const bool zero = ask_yes(p);
    console::write_list({});
    if (zero) return;
    // Order N takes N values: y0[0] is the output at 0 and y0[k] its k-th derivative.
    for (int32_t i = 0; i < d.N; ++i)
        d.y0[i] = ask_real([i] { console::write("(15X,A,I2,A\\)"_cp, {" Y", i, "(0)="}); });
    // Set even if each typed value is zero; form_working_numerator then takes the larger of M and
    // N as the working degree.
    d.initial_values = true;
    console::write_list({});
}

// Returns only with confirmed data and a working numerator that matches them, which step_response
// relies on.
void enter_calculation_data(Program& p) {
    StepData& d = p.data;
    for (;;) {
        say("               Введите параметры расчета"_cp);
        d.NT = ask_integer([] { console::write("(/10x,A\\)"_cp, {" Число точек переходной кривой "_cp}); },
                           1, kMaxPoints, kPointsRange);
        d.T0 = ask_real([] { console::write("(10x,A\\)"_cp, {" Начальный момент времени      "_cp}); });
        d.DT = ask_real([] { console::write("(10x,A\\)"_cp, {" Шаг квантования по времени    "_cp}); });
        d.X0 = ask_real([] { console::write("(10x,A\\)"_cp, {" Амплитуда входного сигнала    "_cp}); },
                        [](float v) { return v == 0.0f ? kZeroAmplitude : std::string_view{}; });
        // The working numerator divides by KX = KY*X0.
        const NumeratorFit fit = working_numerator_fits(d);
        // Checked in double before the float arithmetic below, where an overflow would trap and
        // end the program. For example K=1e20 and X0=1e20 give 1e40, beyond the limit of 1e37. A
        // refusal starts again at the number of points.
        if (fit != NumeratorFit::Fits) {
            say(fit == NumeratorFit::GainTimesAmplitude ? kGainTimesAmplitude : kInitialValuesRange);
            continue;
        }
        // Redone on each pass, since X0 enters the divisor. With A=1+2s, y0[0]=3, K=1, X0=2 and
        // M=0, the sum for j=1 is 2*3=6, so b_work[1]=6/2=3 and the working degree rises to 1.
        form_working_numerator(d);

        console::write_list({});
        say("                ПРОВЕРЬТЕ ПАРАМЕТРЫ РАСЧЕТА"_cp);
        console::put(calculation_display(d));
        console::write("(10x,A\\)"_cp, {" ПРАВИЛЬНО ЛИ ВВЕДЕНЫ ПАРАМЕТРЫ РАСЧЕТА ? "_cp});
        if (ask_yes(p)) return;
    }
}

// Tells run how far back to go: on to the print question, to the transfer function, or only to the
// calculation data.
enum class Outcome { Shown, NewObject, NewCalculationData };

// The computation and the screen tables, or a refusal that says which
// entry has to be made again.
Outcome compute_and_show(Program& p) {
    StepData& d = p.data;
    const StepResult result = step_response(d);
    if (!result.ok()) {
        // The finder's code in a line of its own: " IER=n".
        if (result.kind == StepStatus::RootsNotFound) console::write_list({"IER=" + std::to_string(result.ier)});
        say(result.line);
        // Values out of range may be cured by other times or another amplitude, so the object and
        // initial values are kept. The other failures come from the roots of the denominator and
        // need a new object.
        return result.kind == StepStatus::OutOfRange ? Outcome::NewCalculationData : Outcome::NewObject;
    }
    console::put(roots_table(d));
    console::put(response_table(d));
    console::write_list({});
    // In the order of the roots table. A pole of multiplicity g takes g lines, holding its
    // coefficients c1..cg. These lines go to the screen only; report leaves them out.
    for (int32_t k = 0; k < d.N; ++k)
        console::write("(15x,A,F15.6,3x,A,F15.6)"_cp,
                       {" RE(I)=", d.residue_re[k], "   IM(I)=", d.residue_im[k]});
    return Outcome::Shown;
}

void print_report(const StepData& d) {
    dos::print_report(report(d), say);
}

}  // namespace

// The number of items depends on the degree, so they are collected first and the last format group
// repeats over them, two coefficients to a line. The colon ends the output when the items run out:
// M=2 gives a line of two and a line of one.
std::string parameter_display(const StepData& d) {
    std::vector<Item> items{d.M};
    for (int32_t i = 0; i <= d.M; ++i) {
        items.emplace_back(i);
        items.emplace_back(d.b[i]);
    }
    std::string out = console::format(
        "(1(/),10x,' Параметры передаточной функции:'//               10x,' Степень полинома числителя  M=',I1/                         10x,' Полином числителя:'/                                       (15x,2(:'B(',i2,')=',F15.6,2X)))"_cp,
        items);
    items.assign({d.N});
    for (int32_t i = 0; i <= d.N; ++i) {
        items.emplace_back(i);
        items.emplace_back(d.a[i]);
    }
    out += console::format(
        "(/10x,' Степень полинома знаменателя  N=',I2/                10x,' Полином знаменателя:'/                                      (15x,2(:'A(',i2,')=',F15.6,2X)))"_cp,
        items);
    // "TAY" for the delay TAU: the listing has always named it so.
    out += console::format(
        "(/10x,' Коэффициент усиления  KY=',F15.6/                    10x,' Запаздывание         TAY=',F15.6)"_cp,
        {d.K, d.TAU});
    return out;
}

// F7.3 has room for -99.999 to 999.999; a value outside is shown as stars, but the calculation
// uses it as typed.
std::string calculation_display(const StepData& d) {
    return console::format(
        "(/10x,' Число точек',16X,'NT=',I3/                          10x,' Начальный момент времени   T0=',F7.3/                       10x,' Шаг по времени',13X,'DT=',F7.3/                             10x,' Амплитуда входного сигнала X0=',F7.3/)"_cp,
        {d.NT, d.T0, d.DT, d.X0});
}

// Each root gives four items, as its number stands before both the real and the imaginary part.
// With N=0 there are none, and the colon stops the format after the headings.
std::string roots_table(const StepData& d) {
    std::vector<Item> items;
    for (int32_t i = 0; i < d.N; ++i) {
        items.emplace_back(i + 1);
        items.emplace_back(d.root_re[i]);
        items.emplace_back(i + 1);
        items.emplace_back(d.root_im[i]);
    }
    return console::format(
        "(3(/),T25,'РЕЗУЛЬТАТЫ РАСЧЕТА'/                             /T19,'Корни характеристического полинома'//                       (15x,1(:'ReS(',i2,')=',F15.6,2x,:'ImS(',i2,')=',F15.6,2x)))"_cp,
        items);
}

std::string response_table(const StepData& d) {
    // One pair per instant; the format's last group is reused for each pair, so the headings
    // appear once.
    std::vector<Item> items;
    for (int32_t i = 0; i < d.NT; ++i) {
        items.emplace_back(d.T[i]);
        items.emplace_back(d.H[i]);
    }
    std::string table = console::format(
        "(//T25,' Переходный процесс'//                              T20,'T',T45,'H(T)'//(T14,F9.3,T35,F15.6))"_cp,
        items);
    // The headings hold no star: any there is a value its field could not hold.
    if (table.find('*') != std::string::npos) table += console::format("(A)", {kStarsShown});
    return table;
}

std::string report(const StepData& d) {
    std::string out = console::format("(//)");
    out += parameter_display(d);
    out += calculation_display(d);
    out += console::format("(10x,a/)"_cp, {" Начальные условия"_cp});
    // The report numbers the initial values from 1.
    std::vector<Item> items;
    // Zero initial values are listed too, as enter_initial_values leaves zeros in y0.
    for (int32_t i = 1; i <= d.N; ++i) {
        items.emplace_back(i);
        items.emplace_back(d.y0[i - 1]);
    }
    out += console::format("((15x,3(:' Y',I1,'(0)=',F9.4,2x)))", items);
    out += roots_table(d);
    out += response_table(d);
    return out;
}

// From the outside in, the loops repeat everything, the object, the initial values, and the
// calculation data; what was entered further out is kept.
void run(Program& p) {
    for (;;) {
        title(p);
        bool new_object = true;
        while (new_object) {
            enter_transfer_function(p);
            new_object = false;
            bool new_initial_values = true;
            while (new_initial_values) {
                // Cleared before the work, so the loop ends unless the answer after printing sets
                // it again.
                new_initial_values = false;
                enter_initial_values(p);
                Outcome outcome;
                do {
                    enter_calculation_data(p);
                    outcome = compute_and_show(p);
                } while (outcome == Outcome::NewCalculationData);
                if (outcome == Outcome::NewObject) {
                    new_object = true;
                    // Leaves the initial-values loop with new_object set, so the transfer function
                    // is asked again without passing through title.
                    break;
                }
                console::write("(//15x,A\\)"_cp, {" ВЫВОДИТЬ РЕЗУЛЬТАТЫ РАСЧЕТА НА ПЕЧАТЬ ? "_cp});
                // Changing the initial values is offered only after a printed report, and a yes
                // there also leads through the calculation data again.
                if (ask_yes(p)) {
                    print_report(p.data);
                    console::write("(/15x,A\\)"_cp, {" Желаете изменить начальные условия ? "_cp});
                    new_initial_values = ask_yes(p);
                }
            }
        }
        console::write("(15x,A/5x,A\\)"_cp, {" Желаете рассчитать переходный процесс"_cp,
                                             "                  для других данных ? "_cp});
        // The loop has no other way out, which the [[noreturn]] declaration depends on.
        if (!ask_yes(p)) console::stop_program();
    }
}

}  // namespace looplab::step_tf
