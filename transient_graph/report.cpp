/*
 * Turns a calculated state into CP866 text: header, rows and notes of the on-screen table, and the
 * printed report of one controller. The functions only read the state, so the runs must have
 * filled st.results first; its unbounded, unstable and undecided flags choose between figures,
 * stars and notes. The table sets the PID beside a second controller. The report grows in one
 * string through a line-appending lambda, which is also handed on for the quality figures.
 */
#include "transient_graph/report.h"

#include <algorithm>

#include "transient_graph/tuning.h"

#include "platform/text/cp866.h"

namespace looplab::transient_graph {

using namespace looplab::text::literals;
using looplab::real::ColumnRule;
using looplab::real::format_fixed;
using looplab::real::format_in_column;

namespace {

// Makes an owning string of a CP866 view, so that pieces can be joined with +.
std::string S(std::string_view cp866) { return std::string(cp866); }

std::string Fixed(Real v, int w, int d) { return format_fixed(v, w, d); }

}  // namespace

std::string ResponseField(Real v, bool unbounded, int width, int decimals, ColumnRule rule) {
    // The flag wins over v, which is then not formatted at all; the stars fill the width exactly,
    // so the borders stay in line.
    return unbounded ? std::string(std::size_t(width), '*') : format_in_column(v, width, decimals, rule);
}

std::vector<std::string> TableHeader(Controller second) {
    // Only the fourth line depends on second: anything other than kI_PD gets the PI-D headings.
    return {
        S("┌─────────┬─────────────────────────┬─────────┬─────────────────────────┐"_cp),
        S("│         │   Переходные процессы   │         │   Переходные процессы   │"_cp),
        S("│    t    ├────────────┬────────────┤    t    ├────────────┬────────────┤"_cp),
        second == kI_PD ? S("│         │  Hз (ПИД)  │  Hв (ПИД)  │         │  Hз (И-ПД) │  Hв (И-ПД) │"_cp)
                        : S("│         │  Hз (ПИД)  │  Hв (ПИД)  │         │  Hз (ПИ-Д) │  Hв (ПИ-Д) │"_cp),
        S("├─────────┼────────────┼────────────┼─────────┼────────────┼────────────┤"_cp),
    };
}

std::string TableRow(const TransGr& st, Controller second, int i) {
    // Rows count from 1, the arrays from 0: row 1 reads element 0. An i of 0 would wrap round to a
    // huge index.
    const std::size_t k = std::size_t(i - 1);
    const TransientResult& p = st.results[kPID];
    const TransientResult& q = st.results[std::size_t(second)];
    const std::string bar = S(" │ "_cp);
    constexpr ColumnRule kKeep = ColumnRule::kKeepColumn;
    // The width adds up to 2 + 7 + 3 + 10 + 3 + 10 + 3 for the PID half and 7 + 3 + 10 + 3 + 10 +
    // 2 for the other, 73 in all. Each half has its own time axis, because the time step comes out
    // of that controller's run.
    return S("│ "_cp) + format_in_column(p.TimeAxis[k], 7, 3, kKeep) + bar +
           ResponseField(p.SetpointResponse[k], p.setpoint_unbounded, 10, 5, kKeep) + bar +
           ResponseField(p.DisturbanceResponse[k], p.disturbance_unbounded, 10, 5, kKeep) + bar +
           format_in_column(q.TimeAxis[k], 7, 3, kKeep) + bar +
           ResponseField(q.SetpointResponse[k], q.setpoint_unbounded, 10, 5, kKeep) + bar +
           ResponseField(q.DisturbanceResponse[k], q.disturbance_unbounded, 10, 5, kKeep) + S(" │"_cp);
}

std::string UnboundedColumnsLine(const TransGr& st, Controller second) {
    std::vector<std::string> names;
    // PID first and setpoint before disturbance, the order of the table's columns. Passing kPID as
    // second would name its columns twice.
    for (Controller c : {kPID, second}) {
        const TransientResult& r = st.results[std::size_t(c)];
        const std::string name = S(" ("_cp) + S(ControllerName(c)) + ")";
        if (r.setpoint_unbounded) names.push_back(S("Hз"_cp) + name);
        if (r.disturbance_unbounded) names.push_back(S("Hв"_cp) + name);
    }
    if (names.empty()) return {};
    // With two to four names the shorter plural wording leaves the list more room on its one line.
    std::string line = names.size() == 1 ? S("Растет неограниченно, столбец не рассчитан: "_cp)
                                         : S("Растут неограниченно: "_cp);
    for (std::size_t i = 0; i < names.size(); ++i) line += (i ? ", " : "") + names[i];
    return line;
}

std::string UnstableColumnsLine(const TransGr& st, Controller second) {
    const bool pid = st.results[kPID].unstable, other = st.results[std::size_t(second)].unstable;
    if (pid && other)
        return S(" Системы с "_cp) + S(ControllerName(kPID)) + S("- и "_cp) + S(ControllerName(second)) +
               S("-регуляторами неустойчивы"_cp);
    if (pid || other)
        return S(" Система с "_cp) + S(ControllerName(pid ? kPID : second)) + S("-регулятором неустойчива"_cp);
    // Reached only when neither loop is unstable. An unstable loop beside an undecided one has
    // already returned above, naming the unstable one alone.
    const bool pid_unknown = st.results[kPID].undecided, other_unknown = st.results[std::size_t(second)].undecided;
    if (pid_unknown && other_unknown)
        return S(" Устойчивость систем с "_cp) + S(ControllerName(kPID)) + S("- и "_cp) + S(ControllerName(second)) +
               S("-регуляторами не определена"_cp);
    if (!pid_unknown && !other_unknown) return {};
    return S(" Устойчивость системы с "_cp) + S(ControllerName(pid_unknown ? kPID : second)) +
           S("-регулятором не определена"_cp);
}

std::string SharedPromptRow(const std::string& line) {
    // CP866 takes one byte a character, so size() counts columns. The stripped prompt has 31
    // characters and the gap 2, so a line of up to 44 gets the whole prompt (44 + 2 + 31 = 77);
    // from 45 on it gets the short form.
    const std::string_view prompt = kTablePrompt.substr(kTablePrompt.find_first_not_of(' '));
    const std::string full = line + "  " + std::string(prompt);
    return full.size() <= 77 ? full : line + "  <Enter>";
}

namespace {

// The figures of both responses beside those of the exact ones, after the
// table of a calculation whose graphs showed the exact responses.
template <class Line>
void QualityLines(const TransGr& st, Controller c, Line& line) {
    const ExactCurves e = ExactFor(st, c);
    line("");
    line(S("                 ПОКАЗАТЕЛИ ПЕРЕХОДНЫХ ПРОЦЕССОВ"_cp));
    line(S("                      перерегулирование, %   время регулирования (5 %)"_cp));
    for (const bool setpoint : {true, false}) {
        const CurveFigures f = FiguresOf(st, c, setpoint, e);
        const std::string channel = setpoint ? S("  по заданию     "_cp) : S("  по возмущению  "_cp);
        const auto figures = [](const transient_shared::StepFigures& g) {
            // Channel and label take 24 characters; fields of 18 and 28 then end at columns 42 and
            // 70, where the two headings end.
            return FigureText(g.has_overshoot, g.overshoot, 18, 1) + FigureText(g.has_settling, g.settling, 28, 2);
        };
        line(channel + S("метод  "_cp) + figures(f.method));
        // The method's row is already out; continue skips the exact row and the deviation, which
        // needs both curves, and goes on to the other channel.
        if (!f.has_exact) {
            line(S("                 точного процесса нет: отклик содержит импульсы"_cp));
            continue;
        }
        line(S("                 точный "_cp) + figures(f.exact));
        // Beyond what a Real holds (a loop that runs away): stars.
        const std::string x = f.deviation < 1e30 ? format_fixed(Real(f.deviation), 0, 2) : std::string("**********");
        // x is stars for a NaN as well, since the comparison is false for it.
        line(S(" Отклонение метода: "_cp) + x + " %");
    }
}

}  // namespace

std::string ReportText(const TransGr& st, Controller c) {
    const TransferFunction& w = st.object;
    const ControllerSettings& s = st.settings[std::size_t(c)];
    const TransientResult& r = st.results[std::size_t(c)];
    std::string out;
    // Captures out by reference, so the lines QualityLines writes through it land in the same
    // report, in call order.
    auto line = [&](const std::string& text) { out += text + "\n"; };
    line(S("  РАСЧЕТ ПЕРЕХОДНЫХ ПРОЦЕССОВ ПО МЕТОДУ АКУЛЬШИНА"_cp));
    line(c == kPID    ? S("           В СИСТЕМЕ С ПИД-РЕГУЛЯТОРОМ"_cp)
         : c == kPI_D ? S("          В СИСТЕМЕ С ПИ-Д-РЕГУЛЯТОРОМ"_cp)
                      : S("          В СИСТЕМЕ С И-ПД-РЕГУЛЯТОРОМ"_cp));
    // At most one note is printed, and unstable comes before undecided.
    if (r.unstable) line(S(kReportUnstable));
    else if (r.undecided) line(S(kReportUndecided));
    line("");
    line(S("                 ИСХОДНЫЕ ДАННЫЕ"_cp));
    line("");
    line(S("  ПАРАМЕТРЫ ОБЪЕКТА ПО КАНАЛАМ ЗАДАНИЯ И ВОЗМУЩЕНИЯ"_cp));
    line(S("   Степень полинома числителя M = "_cp) + std::to_string(w.M));
    line(S("   Полином числителя, начиная с нулевого члена:"_cp));
    std::string b;
    // M is the degree, so the bound is inclusive: M = 2 prints b0, b1 and b2. The denominator
    // below does the same with N.
    for (int k = 0; k <= w.M; ++k) b += "  " + Fixed(w.b[std::size_t(k)], 8, 4);
    line(b);
    line(S("   Полином знаменателя, начиная с нулевого члена:"_cp));
    std::string a;
    for (int k = 0; k <= w.N; ++k) a += "  " + Fixed(w.a[std::size_t(k)], 8, 4);
    line(a);
    line(S("  Коэффициент усиления Ky = "_cp) + Fixed(w.K, 6, 4));
    line(S("  Запаздывание TAU = "_cp) + Fixed(w.TAU, 6, 4));
    line("");
    line(S("  Входной сигнал по заданию    D1 = "_cp) + Fixed(st.params.d1, 6, 4));
    line(S("  Входной сигнал по возмущению D2 = "_cp) + Fixed(st.params.d2, 6, 4));
    line("");
    // Only the labels differ: C0 to C2 for the PID, K0 to K2 for the others, all from the same
    // three fields.
    const bool pid = c == kPID;
    line(S("  Параметры регулятора: "_cp) + (pid ? "C0=" : "K0=") + Fixed(s.K0, 7, 5) +
         (pid ? " C1=" : " K1=") + Fixed(s.K1, 7, 5) + (pid ? " C2=" : " K2=") + Fixed(s.K2, 7, 5));
    line(S("  Рабочая частота Wp="_cp) + Fixed(s.WorkingFrequency, 6, 4));
    line("");
    line("");
    line(S("                   РЕЗУЛЬТАТЫ РАСЧЕТА"_cp));
    line("");
    const std::string stars = "  **************************************************";
    line(stars);
    line(S("  *         *        Переходные процессы           *"_cp));
    line(S("  *  Время  ****************************************"_cp));
    line(S("  *    t    *     по заданию    *   по возмущению  *"_cp));
    line(stars);
    // The second bound keeps k inside the arrays whatever nt holds; with nt below 1 the table has
    // no rows.
    for (int i = 1; i <= st.params.nt && i <= kMaxPoints; ++i) {
        const std::size_t k = std::size_t(i - 1);
        // A row is 4 + 7 + 5 + 10 + 10 + 10 + 6 = 52 characters, as wide as the star lines.
        // kInFull puts a value's digits before that alignment, unlike the screen's table.
        line("  * " + Fixed(r.TimeAxis[k], 7, 4) + " *   " +
             ResponseField(r.SetpointResponse[k], r.setpoint_unbounded, 10, 5, ColumnRule::kInFull) +
             "      *   " +
             ResponseField(r.DisturbanceResponse[k], r.disturbance_unbounded, 10, 5, ColumnRule::kInFull) +
             "     *");
    }
    line(stars);
    if (r.setpoint_unbounded)
        line(S("  Процесс по заданию растет неограниченно (нет установившегося значения): столбец не рассчитан"_cp));
    if (r.disturbance_unbounded)
        line(S("  Процесс по возмущению растет неограниченно (нет установившегося значения): столбец не рассчитан"_cp));
    if (st.exact_seen) {
        // The exact figures also need c to be among the drawn controllers; the report of one that
        // is not ends with the notes above.
        const std::vector<Controller> drawn = DrawnControllers(st);
        if (std::find(drawn.begin(), drawn.end(), c) != drawn.end()) QualityLines(st, c, line);
    }
    line("");
    line("");
    return out;
}

}  // namespace looplab::transient_graph
