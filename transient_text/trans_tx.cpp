/*
 * Runs a question-and-answer dialog that collects a control channel, a disturbance channel, a
 * controller and a working frequency, then computes and lists the transient of the loop or of the
 * open object. run_trans_tx drives the order: header, object, controller and frequency,
 * computation, screen table, optional report. The steps pass data through one TransTx, so a later
 * question can be repeated while the earlier answers stand. compute hands the entries to
 * akulshin_transient, which asks for the time step through ConsoleExchange, and a refusal sends
 * compute_until_done back to the entry that may cure it. show_table must follow a computation and
 * precede print_report, because it fills the time column that the report reads.
 */
#include "transient_text/trans_tx.h"

#include <cfloat>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "control_law/control_law.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/text/cp866.h"
#include "transient_shared/final_values.h"
#include "transient_shared/stability.h"

namespace looplab::transient_text {
namespace {

using namespace looplab::text::literals;
using console::Item;

// Where a listing goes: the console or the printed report.
using Sink = std::function<void(std::string_view)>;

// ---- Refusals: one line in the dialog's voice, then the same prompt ----

void refuse(std::string_view line) { console::write_list({line}); }

constexpr std::string_view kNotANumber = " Это не число - повторите ввод"_cp;

// Writes the prompt and reads one number until it is one the check accepts;
// the check returns the refusal line, or an empty one for a good value.
template <class T>
T ask(std::string_view fmt, std::span<const Item> prompt,
      const std::function<std::string_view(T)>& check) {
    // An unreadable entry and a rejected value both come back to the top, so the prompt is written
    // again before the next read. The check sees only values that were parsed.
    for (;;) {
        console::write(fmt, prompt);
        T value{};
        if (!console::read_one_or_refuse(value, kNotANumber)) continue;
        // Calling an empty std::function throws, so a missing check is tested for first and counts
        // as acceptance; the mode question in read_header relies on this.
        const std::string_view refusal = check ? check(value) : std::string_view();
        if (refusal.empty()) return value;
        refuse(refusal);
    }
}

float ask_real(std::string_view fmt, std::string_view prompt,
               const std::function<std::string_view(float)>& check = {}) {
    // The array lives until ask returns, which keeps the span passed to it valid through repeated
    // prompts.
    const Item items[] = {prompt};
    return ask<float>(fmt, items, check);
}

int32_t ask_integer(std::string_view fmt, std::string_view prompt,
                    const std::function<std::string_view(int32_t)>& check = {}) {
    const Item items[] = {prompt};
    return ask<int32_t>(fmt, items, check);
}

// NT is the number of rows, and T, HY, HB and HE each have kMaxPoints elements, so this check is
// what keeps the table loops inside those arrays.
std::string_view check_points(int32_t NT) {
    return NT >= 1 && NT <= kMaxPoints ? ""
                                       : " Число точек должно быть от 1 до 100"_cp;
}

// A polynomial of degree n has n + 1 coefficients. Degree 9 therefore uses indexes 0 to 9, which
// fit both the I1 index field of the prompts and the ten entries of prefix.
std::string_view check_degree(int32_t degree) {
    return degree >= 0 && degree <= kMaxDegree ? ""
                                               : " Порядок полинома должен быть от 0 до 9"_cp;
}

// The harmonics of FR reach 31*FR/7 and the recommended step is 7*pi/(NT*FR):
// a frequency whose harmonics or step leave the float range is refused.
bool frequency_in_range(double FR) {
    // The bounds are formed in double because 7 * FLT_MAX would overflow a float. They let FR run
    // from about 8.2e-38 to 7.7e37. At the lower end with NT = 1 the step is about 2.7e38, still
    // below FLT_MAX, which is about 3.4e38.
    return FR >= 7 * double(FLT_MIN) && FR <= 7 * double(FLT_MAX) / 31;
}

std::string_view check_frequency(float FR) {
    // Written as a negated comparison so that a NaN, for which FR > 0 is false, is refused along
    // with zero and negative values.
    if (!(FR > 0)) return " Рабочая частота должна быть больше нуля"_cp;
    return frequency_in_range(FR) ? "" : " Рабочая частота слишком мала или велика для расчета"_cp;
}

// Callers pass just the first N + 1 elements, since the rest of the array may hold values from an
// earlier, longer polynomial. Negative zero counts as zero here.
bool all_zero(std::span<const float> c) {
    for (float v : c)
        if (v != 0) return false;
    // An empty span would also end here as true, but the degree checks guarantee at least one
    // coefficient.
    return true;
}

constexpr std::string_view kZeroDenominator =
    " Все коэффициенты знаменателя равны нулю - введите знаменатель снова"_cp;

// Gives back the raw reply; callers keep it in st.answer and let console::is_yes judge it.
std::string answer_to(std::string_view fmt, std::initializer_list<Item> question) {
    console::write(fmt, question);
    return console::read_text(3);
}

// Terminals leave the cursor where it was on an erase; home it so that the
// new page starts at the top, as the dialog's pages are laid out.
void clear_screen() {
    // The erase comes first and the cursor move second, so the next text starts in the top left
    // corner.
    console::write("(1X,2A\\)", {'\x1b', "[2J"});
    console::put("\x1b[H");
}

// Prompts " B(0)= ", " B(1)= ", ... and reads one coefficient after each.
void read_coefficients(std::string_view letter, int32_t count, std::span<float> array) {
    // count is the degree plus one, and the printed index is I - 1: a degree of 2 gives count 3
    // and asks for indexes 0, 1 and 2. The array must have at least count elements.
    for (int32_t I = 1; I <= count; ++I) {
        // A bad entry repeats the prompt of this one coefficient, so those already typed are kept.
        for (;;) {
            console::write("(A,A,I1,A\\)", {letter, "(", I - 1, ")= "});
            if (console::read_one_or_refuse(array[I - 1], kNotANumber)) break;
        }
    }
}

// One free-format read of count coefficients, on one line or several.
void read_coefficient_list(std::string_view heading, int32_t count, std::span<float> array) {
    console::write_list({heading});
    // The read takes the coefficients as one group, so a failure asks for the whole list again,
    // unlike read_coefficients. The subspan limits the read to the polynomial's own coefficients
    // and leaves the rest of the array alone.
    while (!console::read_numbers(array.subspan(0, std::size_t(count)))) {
        refuse(kNotANumber);
        console::write_list({heading});
    }
}

void list_channel(const Sink& out, const TransTx& st, int32_t M, std::span<const float> B,
                  int32_t N, std::span<const float> A, float K, float TAU, float D) {
    // The list holds three items per coefficient, in the order the format consumes them: prefix,
    // index, value. With M = 4 that makes 15 items for five coefficients, printed as a line of
    // three and a line of two.
    std::vector<Item> items;
    for (int32_t I = 1; I <= M + 1; ++I) {
        items.emplace_back(st.prefix[std::size_t(I - 1)]);
        items.emplace_back(I - 1);
        items.emplace_back(B[std::size_t(I - 1)]);
    }
    out(console::format("(' Полином числителя'/(' ',3(A3,'B(',I1,')=',F10.5)))"_cp, items));
    // The vector is reused for the denominator; without this the numerator's items would be
    // printed again under the second heading.
    items.clear();
    for (int32_t I = 1; I <= N + 1; ++I) {
        items.emplace_back(st.prefix[std::size_t(I - 1)]);
        items.emplace_back(I - 1);
        items.emplace_back(A[std::size_t(I - 1)]);
    }
    out(console::format("(' Полином знаменателя'/(' ',3(A3,'A(',I1,')=',F10.5)))"_cp, items));
    out(console::format(
        "(' Коэффициент усиления KY=',F10.5/' Запаздывание TAU=',    F10.5/' Амплитуда входного сигнала D=',F10.5/)"_cp,
        {K, TAU, D}));
}

// Lets show_table and the data checks use the same listing functions as print_report, which passes
// a sink that collects text instead.
void put_console(std::string_view s) { console::put(s); }

// ---- The dialog ----

void read_header(TransTx& st) {
    console::write("(A\\)", {" Ваша фамилия ( 16 символов ) "_cp});
    st.surname = console::read_text(16);
    console::write("(A\\)", {" Группа "_cp});
    st.group = console::read_text(8);
    console::write("(A\\)", {" Сегодняшнее число "_cp});
    st.date = console::read_text(8);
    st.variant = ask_integer("(A\\)", " Вариант "_cp);
    const Item mode_prompt[] = {" Переходный процесс в замкнутой системе - 1"_cp,
                                "                для разомкнутой системы - 2"_cp};
    // No range check is given, so the prompt accepts any integer. read_object takes 1 as the
    // closed loop and every other value as the open object, while show_table narrows its table to
    // two columns for 2.
    st.mode = ask<int32_t>("(A/A,15X\\)", mode_prompt, {});
}

void read_open_object(TransTx& st) {
    // The test uses the frequency that will be derived from TP, and works in double so that a huge
    // TP cannot overflow before it is refused.
    const float TP = ask_real("(A\\)", " Введите время переходного процесса "_cp, [](float TP) {
        if (!(TP > 0)) return " Время переходного процесса должно быть больше нуля"_cp;
        return frequency_in_range(2 * double(kPi) / (3 * double(TP)))
                   ? ""
                   : " Время переходного процесса слишком мало или велико для расчета"_cp;
    });
    // The open object is not asked for a frequency; it follows from the duration. TP = 10 gives 2
    // * pi / 30, about 0.209. The check has limited TP to about 2.5e37, so 3 * TP fits in a float.
    st.settings.WorkingFrequency = 2 * kPi / (3 * TP);
    st.NT = ask_integer("(A\\)", " Число точек рассчитываемой кривой "_cp, check_points);
    st.object.M = ask_integer("(A\\)", " Порядок полинома числителя передаточной функции"_cp,
                       check_degree);
    console::write_list({" Полином числителя, начиная с нулевого члена"_cp});
    read_coefficients(" B", st.object.M + 1, st.object.b);
    // An all-zero denominator would leave no transfer function, so its degree and coefficients are
    // asked again. The numerator already entered is kept.
    for (;;) {
        st.object.N = ask_integer("(A\\)", " Порядок полинома знаменателя передаточной функци и"_cp,
                           check_degree);
        console::write_list({" Полином знаменателя, начиная с нулевого члена"_cp});
        read_coefficients(" A", st.object.N + 1, st.object.a);
        if (!all_zero(std::span(st.object.a).first(std::size_t(st.object.N + 1)))) break;
        refuse(kZeroDenominator);
    }
    st.object.K = ask_real("(A\\)", " Коэффициент усиления "_cp);
    st.object.TAU = ask_real("(A\\)", " Запаздывание "_cp);
}

void read_control_channel(TransTx& st) {
    clear_screen();
    console::write_list({"                           ВВЕДИТЕ ИСХОДНЫЕ ДАННЫЕ"_cp});
    st.NT = ask_integer("(//A\\)", " Число точек рассчитываемой кривой "_cp, check_points);
    // The number of points is asked before this loop, so rejecting the listing repeats the
    // channel's data but not NT.
    for (;;) {
        // "П.Ф.канала" without the blank the other prompts have: shown so.
        st.object.M = ask_integer("(A\\)", " Порядок полинома числителя П.Ф.канала управления "_cp,
                           check_degree);
        console::write_list({" Полином числителя П.Ф. канала управления "_cp});
        read_coefficients(" B", st.object.M + 1, st.object.b);
        // The inner loop repeats the denominator alone; the outer one repeats the whole channel
        // when the user does not confirm it.
        for (;;) {
            st.object.N = ask_integer("(A\\)",
                               " Порядок полинома знаменателя П.Ф. канала управления "_cp,
                               check_degree);
            console::write_list({" Полином знаменателя П.Ф. канала управления "_cp});
            read_coefficients(" A", st.object.N + 1, st.object.a);
            if (!all_zero(std::span(st.object.a).first(std::size_t(st.object.N + 1)))) break;
            refuse(kZeroDenominator);
        }
        st.object.K = ask_real("(A\\)", " Коэффициент усиления канала управления "_cp);
        st.object.TAU = ask_real("(A\\)", " Запаздывание канала управления "_cp);
        st.D = ask_real("(A\\)", " Амплитуда входного сигнала канала управления "_cp);
        clear_screen();
        console::write("(A//)", {" ПРОВЕРЬТЕ ДАННЫЕ ОБЪЕКТА ПО КАНАЛУ УПРАВЛЕНИЯ"_cp});
        list_channel(put_console, st, st.object.M, st.object.b, st.object.N, st.object.a, st.object.K, st.object.TAU, st.D);
        st.answer = answer_to("(//A\\)", {" Правильно ли введены данные ? "_cp});
        // A reply that is_yes does not accept counts as a no and starts again from the numerator's
        // degree, overwriting the earlier entries.
        if (console::is_yes(st.answer)) return;
    }
}

void read_disturbance_channel(TransTx& st) {
    st.answer = answer_to("(A/A\\)", {" Отличаются ли параметры объекта по каналу "_cp,
                                      " возмущения от параметров канала управления "_cp});
    // The question asks whether the channels differ, so a yes means separate entry and anything
    // else means a copy of the control channel.
    bool copied = !console::is_yes(st.answer);
    // The copy needs read_control_channel to have run first. The input amplitude DV is left out,
    // because it is asked below in both cases.
    if (copied) {
        st.disturbance.M = st.object.M;
        st.disturbance.b = st.object.b;
        st.disturbance.N = st.object.N;
        st.disturbance.a = st.object.a;
        st.disturbance.K = st.object.K;
        st.disturbance.TAU = st.object.TAU;
    }
    for (;;) {
        // A copied channel skips the entry but still goes through the amplitude question and the
        // listing, so the user confirms it like a typed one.
        if (!copied) {
            clear_screen();
            st.disturbance.M = ask_integer("(//A\\)",
                                " Порядок полинома числителя П.Ф. канала возмущения "_cp,
                                check_degree);
            read_coefficient_list(" Полином числителя П.Ф. канала возмущения"_cp, st.disturbance.M + 1,
                                  st.disturbance.b);
            for (;;) {
                st.disturbance.N = ask_integer("(A\\)",
                                    " Порядок полинома знаменателя П.Ф. канала возмущения "_cp,
                                    check_degree);
                read_coefficient_list(" Полином знаменателя П.Ф. канала возмущения"_cp,
                                      st.disturbance.N + 1, st.disturbance.a);
                if (!all_zero(std::span(st.disturbance.a).first(std::size_t(st.disturbance.N + 1)))) break;
                refuse(kZeroDenominator);
            }
            st.disturbance.K = ask_real("(A\\)", " Коэффициент усиления канала возмущения "_cp);
            st.disturbance.TAU = ask_real("(A\\)", " Запаздывание канала возмущения "_cp);
        }
        copied = false;  // a failed check enters the whole channel
        st.DV = ask_real("(A\\)", " Амплитуда входного сигнала канала возмущения "_cp);
        clear_screen();
        console::write("(A//)", {" ПРОВЕРЬТЕ ПАРАМЕТРЫ ОБЪЕКТА ПО КАНАЛУ ВОЗМУЩЕНИЯ"_cp});
        list_channel(put_console, st, st.disturbance.M, st.disturbance.b, st.disturbance.N, st.disturbance.a, st.disturbance.K, st.disturbance.TAU, st.DV);
        st.answer = answer_to("(//A\\)", {" Правильно ли введены данные ? "_cp});
        if (console::is_yes(st.answer)) return;
    }
}

void read_controller(TransTx& st) {
    clear_screen();
    // A reply that is not a number or not a known code shows the whole menu again. The loop ends
    // with a code that control_law::valid accepts, which the later steps rely on.
    for (;;) {
        console::write_list({" Введите код регулятора"_cp});
        // The blanks line the codes up in a column; the lines are shown so.
        console::write_list({"        ПИ -   регулятор     1     "_cp});
        console::write_list({"        ПД -   регулятор     2     "_cp});
        console::write_list({"        ПИД -  регулятор     3     "_cp});
        console::write_list({"        ПИ-Д - регулятор     4     "_cp});
        console::write_list({"        И-ПД - регулятор     5     "_cp});
        if (!console::read_one_or_refuse(st.controller_code, kNotANumber)) continue;
        if (control_law::valid(st.controller_code)) break;
        refuse(" Код регулятора должен быть от 1 до 5"_cp);
    }
    console::write_list({" Настройки регулятора - K0,K1,K2"_cp});
    st.settings.K0 = ask_real("(A\\)", " K0= ");
    st.settings.K1 = ask_real("(A\\)", " K1= ");
    st.settings.K2 = ask_real("(A\\)", " K2= ");

    // Reset on each entry, since the question below may be skipped. Otherwise a 2 chosen for an
    // earlier controller would carry over to, say, a PI controller.
    st.differentiator_code = 1;
    // A PI controller, or one with K2 = 0, has no derivative action, so the kind of differentiator
    // makes no difference and is not asked.
    if (st.controller_code != control_law::kPI && st.settings.K2 != 0) {
        for (;;) {
            console::write_list({" Введите код типа дифференциатора"_cp});
            console::write_list({" Идеальный дифференциатор       1"_cp});
            // Two blanks after "Реальный", so that the codes line up.
            console::write_list({" Реальный  дифференциатор       2"_cp});
            if (!console::read_one_or_refuse(st.differentiator_code, kNotANumber)) continue;
            if (st.differentiator_code != 1 && st.differentiator_code != 2) {
                refuse(" Код типа дифференциатора должен быть 1 или 2"_cp);
                continue;
            }
            // Its lag is a fraction of K2/K1.
            if (st.differentiator_code == 2 && st.settings.K1 == 0) {
                // loop_of divides by K1 to form the lag, so this choice is turned down when K1 is
                // zero. The user can still pick the ideal differentiator without retyping the
                // settings.
                refuse(" Реальный дифференциатор требует K1, не равного нулю - выберите 1"_cp);
                continue;
            }
            break;
        }
    }
    // Built last because the title depends on the code, on which settings are zero and on the kind
    // of differentiator.
    st.title = controller_title(st.controller_code, st.settings.K0, st.settings.K1, st.settings.K2,
                                st.differentiator_code);
}

void read_frequency(TransTx& st) {
    // Replaces the frequency alone, so it also serves to repeat a run with the same object and
    // controller.
    st.settings.WorkingFrequency = ask_real("(//A\\)", " Рабочая частота "_cp, check_frequency);
}

// " Гармоника 7*FR/7 = 1.000000 попадает на полюс замкнутой системы", or
// the line of numbers beyond the float range.
void say_refusal(const Refusal& r) {
    // Filled in by the three pole cases; the other two return from the switch, so the message
    // below is not printed with an empty ending.
    std::string_view whose;
    switch (r.kind) {
    case Refusal::ObjectPole: whose = " попадает на полюс объекта"_cp; break;
    case Refusal::DisturbancePole: whose = " попадает на полюс канала возмущения"_cp; break;
    case Refusal::ClosedLoopPole: whose = " попадает на полюс замкнутой системы"_cp; break;
    case Refusal::OutOfRange:
        refuse(" Числа расчета выходят за пределы диапазона - введите данные заново"_cp);
        return;
    case Refusal::None: return;
    }
    console::write_list({" Гармоника"_cp, r.harmonic, "*FR/7 =", r.omega, whose});
}

// The console side of the computation: recommended step, DT, messages.
struct ConsoleExchange final : TransientExchange {
    // Both values are copied when the run starts and serve to limit the step that ask_step
    // accepts.
    int32_t NT;
    float FR;
    ConsoleExchange(int32_t NT, float FR) : NT(NT), FR(FR) {}

    float ask_step(float TR) override {
        console::write("(/A,F12.4)", {" Расчетный шаг по времени         T="_cp, TR});
        // The last point's time and the top harmonic's phase there stay floats.
        const double last = double(NT - 1), top = 31 * double(FR) / 7;
        // With NT = 100 and FR = 1 the last time is 99 * DT and the top frequency is 31 / 7, about
        // 4.43, so DT may reach about 7.8e35. With NT = 1 the last time is zero and a finite
        // positive step passes.
        const float DT = ask_real("(A\\)", " Введите шаг по времени,округлив расчетный "_cp,
                                  [&](float DT) {
                                      if (!(DT > 0)) return " Шаг по времени должен быть больше нуля"_cp;
                                      // The products are formed in double, where they can exceed
                                      // FLT_MAX and still be compared; in float they would already
                                      // have become infinite.
                                      const double t = last * DT;
                                      return t <= FLT_MAX && t * top <= FLT_MAX
                                                 ? ""
                                                 : " Шаг по времени слишком велик для расчета"_cp;
                                  });
        // Shown after a step has been accepted, so the wait notice is not mixed with repeated
        // prompts.
        console::write("(//A//)", {"                    ЖДИТЕ РЕШЕНИЯ"_cp});
        return DT;
    }
    void say(std::string_view line) override { console::write_list({line}); }
};

// The run's loop in double, as the verdict takes it.
transient_shared::Loop loop_of(const TransTx& st) {
    namespace ts = looplab::transient_shared;
    ts::Loop L;
    // Each array goes with its degree, because elements past the degree may be left from an
    // earlier entry and do not belong to the polynomial.
    L.object.a = ts::coefficients<float>(st.object.a, st.object.N);
    L.object.b = ts::coefficients<float>(st.object.b, st.object.M);
    L.disturbance.a = ts::coefficients<float>(st.disturbance.a, st.disturbance.N);
    L.disturbance.b = ts::coefficients<float>(st.disturbance.b, st.disturbance.M);
    L.K0 = st.settings.K0, L.K1 = st.settings.K1, L.K2 = st.settings.K2;
    L.object.K = st.object.K, L.disturbance.K = st.disturbance.K, L.object.TAU = st.object.TAU, L.disturbance.TAU = st.disturbance.TAU;
    // The lag as the computation forms it, in float.
    if (st.differentiator_code == 2 && st.settings.K1 != 0) L.lag = double(0.125f * st.settings.K2 / st.settings.K1);
    return L;
}

// Whether the table of the run is a transient at all: a loop that does not
// settle, an open object that runs away, or a disturbance channel whose own
// unstable pole the loop leaves in HB.  A count that cannot be made (numbers
// beyond double's reach) is said as such.
std::string_view verdict(const TransTx& st) {
    namespace ts = looplab::transient_shared;
    const ts::Loop L = loop_of(st);
    // Three zero settings mean that no controller acts, whatever the mode, so the roots of the
    // object's own denominator decide and the closed-loop test is skipped.
    if (st.settings.K0 == 0 && st.settings.K1 == 0 && st.settings.K2 == 0)
        return ts::has_right_half_plane_root(L.object.a) ? " Объект неустойчив: это не переходный процесс"_cp
                                                  : std::string_view();
    // One message is returned at most. An unstable or undecided loop is reported first, and the
    // disturbance channel is examined only once the loop is known to be stable.
    switch (ts::closed_loop_stability(L)) {
    case ts::Stability::kUnstable: return " Замкнутая система неустойчива: это не переходный процесс"_cp;
    case ts::Stability::kUndecided: return " Устойчивость замкнутой системы определить не удалось"_cp;
    case ts::Stability::kStable: break;
    }
    return ts::disturbance_runs_away(L) ? " Канал возмущения неустойчив: HB - не переходный процесс"_cp
                                        : std::string_view();
}

// Computes the table, or says in one line why it cannot be and returns why.
Refusal compute(TransTx& st) {
    // The exchange gets the same NT and frequency as the inputs below, so its limit on the step
    // matches the run being computed.
    ConsoleExchange exchange(st.NT, st.settings.WorkingFrequency);
    transient_shared::SquareWaveInputs<float> in = trans_tx_inputs(st.controller_code, st.differentiator_code);
    // The numerators in the room the method has always been given.
    in.A = st.object.a, in.B = std::span<const float>(st.object.b).first(kNumeratorCapacity);
    // Taking the first kNumeratorCapacity elements requires the coefficient array to be at least
    // that long; a span does not check this by itself.
    in.AV = st.disturbance.a, in.BV = std::span<const float>(st.disturbance.b).first(kNumeratorCapacity);
    in.N = st.object.N, in.M = st.object.M, in.NV = st.disturbance.N, in.MV = st.disturbance.M;
    in.KY = st.object.K, in.KV = st.disturbance.K, in.TAU = st.object.TAU, in.TAUV = st.disturbance.TAU;
    in.K0 = st.settings.K0, in.K1 = st.settings.K1, in.K2 = st.settings.K2;
    in.FR = st.settings.WorkingFrequency, in.points = st.NT;
    // Receives HY, HB and HE from st to fill with the curves, while the step, the refusal and the
    // final values come back in run.
    const TransientRun run = akulshin_transient(in, st.D, st.DV, st.HY, st.HB, st.HE, exchange);
    // Zero can stand for a step that was not asked, because ask_step accepts positive steps only.
    // In that case the previous DT is kept.
    if (run.DT != 0) st.DT = run.DT;  // asked, even where the run was then refused
    const Refusal& refusal = run.refusal;
    // Leaves before the final values and the verdict are updated, so those in st still belong to
    // an earlier run. The caller must not show the table until a run succeeds.
    if (!refusal.ok()) {
        say_refusal(refusal);
        return refusal;
    }
    const FinalValues& f = run.finals;
    st.finals.HY = f.HY;
    st.finals.HY_unbounded = f.HY_unbounded;
    // The open object leaves HB and HE as they were, and what is known of them.
    if (st.settings.K0 != 0 || st.settings.K1 != 0 || st.settings.K2 != 0) st.finals = f;
    st.verdict = verdict(st);
    return refusal;
}

// ---- Table and report ----

void print_table_title(const Sink& out, const std::string& title) {
    out(console::list_line({"        ТАБЛИЦА ЗНАЧЕНИЙ ПЕРЕХОДНОГО ПРОЦЕССА"_cp}));
    out(console::format("(A,A,A///)", {"           В АСР С  "_cp, title, " РЕГУЛЯТОРОМ"_cp}));
}

// A process without a final value has no column of numbers: it is said so
// once, and its 14-column field is filled with asterisks on every row.
void explain_unbounded(const Sink& out, const FinalValues& f, int columns) {
    if (f.HY_unbounded)
        out(console::list_line(
            {" HY неограниченно растет (нет установившегося значения): столбец не рассчитан"_cp}));
    // The two-column table has no HB or HE, so notes about them would refer to columns the reader
    // cannot see.
    if (columns < 4) return;
    if (f.HB_unbounded)
        out(console::list_line(
            {" HB неограниченно растет (нет установившегося значения): столбец не рассчитан"_cp}));
    if (f.HE_unbounded)
        out(console::list_line(
            {" HE неограниченно растет (нет установившегося значения): столбец не рассчитан"_cp}));
}

std::string masked(std::string row, const FinalValues& f, int columns) {
    // The flags follow the order of the columns. The first stands for time, which is never masked,
    // and so the loop starts at 1.
    const bool flag[] = {false, f.HY_unbounded, f.HB_unbounded, f.HE_unbounded};
    // Column c fills characters 14 * c to 14 * c + 13, so HY, column 1, is replaced at 14 to 27.
    // The width stays the same and later columns do not shift. The length test skips a column that
    // a short row does not hold in full, where replace could throw or overrun the field.
    for (int c = 1; c < columns; ++c)
        if (flag[c] && row.size() >= std::size_t(14 * (c + 1)))
            row.replace(std::size_t(14 * c), 14, 14, '*');
    return row;
}

void show_table(TransTx& st) {
    if (st.mode == 2)
        console::write_list({"     ТАБЛИЦА ЗНАЧЕНИЙ ПЕРЕХОДНОГО ПРОЦЕССА"_cp});
    print_table_title(put_console, st.title);
    // The same count decides which notes about unbounded columns are given, so the notes and the
    // table agree.
    const int columns = st.mode == 2 ? 2 : 4;
    if (!st.verdict.empty()) console::write_list({st.verdict});
    explain_unbounded(put_console, st.finals, columns);
    for (int32_t I = 1; I <= st.NT; ++I) {
        const std::size_t i = std::size_t(I - 1);
        // Time is multiplied out from the row number rather than summed, so rounding errors do not
        // build up. With DT = 0.5 the first row is 0 and the fourth is 1.5. The values are stored
        // because print_report lists them without computing them again.
        st.T[i] = float(I - 1) * st.DT;
        if (st.mode == 2)
            console::put(masked(console::format("(2G14.6)", {st.T[i], st.HY[i]}), st.finals, 2));
        else
            console::put(masked(
                console::format("(4G14.6)", {st.T[i], st.HY[i], st.HB[i], st.HE[i]}),
                st.finals, 4));
    }
}

void print_report(const TransTx& st) {
    std::string job;
    // The report is gathered in one string and handed over in a single call at the end. The sink
    // refers to job, so it must not outlive this function.
    const Sink out = [&job](std::string_view s) { job += s; };
    out(console::format("(20X,A/)", {" МЕТОД АКУЛЬШИНА"_cp}));
    print_table_title(out, st.title);
    out(console::format(
        "(/' Параметры регулятора:  K0=',F11.7,'  K1=',F11.7,'  K2=',F11.7)"_cp,
        {st.settings.K0, st.settings.K1, st.settings.K2}));
    out(console::format("(' Рабочая частота FR=',F10.5)"_cp, {st.settings.WorkingFrequency}));
    out(console::format("(/A)", {" Параметры объекта по каналу управления"_cp}));
    list_channel(out, st, st.object.M, st.object.b, st.object.N, st.object.a, st.object.K, st.object.TAU, st.D);
    out(console::format("(A)", {" Параметры объекта по каналу возмущения"_cp}));
    list_channel(out, st, st.disturbance.M, st.disturbance.b, st.disturbance.N, st.disturbance.a, st.disturbance.K, st.disturbance.TAU, st.DV);
    if (!st.verdict.empty()) out(console::list_line({st.verdict}));
    // The report lists four columns in both modes, so the notes here cover HB and HE as well.
    explain_unbounded(out, st.finals, 4);
    out(console::format("(//' ',5X,'T',13X,'HY',13X,'HB',12X,'HE'//)"));
    for (int32_t I = 1; I <= st.NT; ++I) {
        const std::size_t i = std::size_t(I - 1);
        out(masked(console::format("(4G14.6)", {st.T[i], st.HY[i], st.HB[i], st.HE[i]}),
                   st.finals, 4));
    }
    // refuse is passed along so that a message from the printing step appears in the same form as
    // the dialog's other refusals.
    dos::print_report(job, refuse);
}

// Stores the reply in st before judging it, as the entry functions do with their own
// confirmations.
bool yes(std::string_view fmt, std::initializer_list<Item> question, TransTx& st) {
    st.answer = answer_to(fmt, question);
    return console::is_yes(st.answer);
}

}  // namespace

std::string controller_title(int32_t controller_code, float K0, float K1, float K2,
                             int32_t differentiator_code) {
    const bool real = differentiator_code == 2;
    // Set before " РЕГУЛЯТОРОМ" in the table's title, padded to its width;
    // "РЕМ." marks the real differentiator.  The leading blanks and the blank
    // before the last dash of some are the titles as the table shows them.
    std::string_view title;
    // The tests run in sequence and a later match replaces an earlier one, so their order matters.
    // For a PD code with K0 = 0, a zero K2 is tested last and gives the proportional title even if
    // the differentiator is marked real.
    if (K0 == 0) {
        title = "    ПД-"_cp;
        if (controller_code == control_law::kPD && real) title = "  ПД-РЕМ. -"_cp;
        if (controller_code == control_law::kPD && K2 == 0) title = "     П-"_cp;
    } else {
        // The plain PID title is the default and the controller code then replaces it. A PI code
        // with K1 = 0 becomes the integral title, and with K1 not zero the PI one.
        title = "   ПИД-"_cp;
        if (controller_code == control_law::kPID && real) title = "ПИД-РЕМ. -"_cp;
        if (controller_code == control_law::kPI_D) title = real ? "ПИ-Д-РЕМ. -"_cp : "   ПИ-Д -"_cp;
        if (controller_code == control_law::kI_PD) title = real ? "И-ПД-РЕМ. -"_cp : "   И-ПД -"_cp;
        if (controller_code == control_law::kPI) title = K1 == 0 ? "     И-"_cp : "    ПИ-"_cp;
    }
    std::string padded(title);
    // CP866 uses one byte per character, so the size in bytes is the printed width. The longest
    // title has exactly 11 characters and is not cut; a seven-character one gets four blanks.
    padded.resize(kTitleWidth, ' ');
    return padded;
}

namespace {

void read_object(TransTx& st) {
    if (st.mode != 1) {
        read_open_object(st);
    } else {
        // The control channel has to come first, because the disturbance channel may be copied
        // from it.
        read_control_channel(st);
        read_disturbance_channel(st);
    }
}

// A harmonic on a pole asks for another frequency; numbers beyond the float
// range go back to the whole entry (object, then controller and frequency
// where the loop has them), since any of them may be the cause.
void compute_until_done(TransTx& st) {
    for (;;) {
        const Refusal r = compute(st);
        if (r.kind == Refusal::None) return;
        // A pole is met at one particular frequency, so the object and controller are kept and a
        // new frequency is enough. The next compute starts the run from the beginning, including
        // the question about the step.
        if (r.kind != Refusal::OutOfRange) {
            read_frequency(st);
            continue;
        }
        // The settings are tested as well as the mode because an open object can also have been
        // given a controller, on a later pass through run_trans_tx. Re-entering the object does
        // not change K0, K1 or K2.
        const bool controller = st.mode == 1 || st.settings.K0 != 0 || st.settings.K1 != 0 || st.settings.K2 != 0;
        read_object(st);
        if (controller) {
            read_controller(st);
            // This comes after read_object on purpose: for an open object that function sets a
            // frequency from the duration, and the one typed here replaces it.
            read_frequency(st);
        }
    }
}

}  // namespace

void run_trans_tx(TransTx& st) {
    read_header(st);
    read_object(st);
    // On the first pass an open object goes straight to the computation, since read_open_object
    // has already set its frequency.
    bool enter_controller = st.mode == 1;
    for (;;) {
        if (enter_controller) {
            read_controller(st);
            read_frequency(st);
        }
        // The outer loop repeats only when the user asks for another controller, so from the
        // second pass on the controller is entered in both modes.
        enter_controller = true;
        // Repeats the run for new frequencies with the same object and controller. The report is
        // offered after this loop, so it prints the last table shown.
        for (;;) {
            compute_until_done(st);
            show_table(st);
            if (!yes("(/A\\)", {" Хотите изменить рабочую частоту ? "_cp}, st)) break;
            read_frequency(st);
        }
        if (yes("(///A\\)", {" Выводить таблицу на АЦПУ ? "_cp}, st)) print_report(st);
        if (!yes("(A/A\\)",
                 {" Будете рассчитывать переходный процесс"_cp,
                  " для того же объекта, но с другим регулятором ? "_cp},
                 st))
            break;
    }
    // The function is declared noreturn, so it must end in a call that does not come back;
    // returning from here would be undefined behaviour.
    console::stop_program();
}

}  // namespace looplab::transient_text
