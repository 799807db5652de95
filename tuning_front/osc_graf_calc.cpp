// The parts of the front end that need no screen: the exchange file's text,
// reading the result table back, the printed reports and the graph's scale.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control_law/control_law.h"
#include "numerics/elementary.h"
#include "platform/dos/exit_status.h"
#include "platform/text/cp866.h"
#include "tuning_exchange/exchange.h"
#include "tuning_exchange/exit_status.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_screens.h"

namespace looplab::osc {

using namespace looplab::text::literals;

namespace {

// printf into a std::string; the format is CP866 bytes (NUL-terminated).
[[gnu::format(printf, 2, 3)]] void put(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    // "%f" of a very large value is longer than the buffer: format again.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.pop_back();
    out += big;
}

void put(std::string& out, std::string_view text) { out += text; }

// Degrees as the forms keep them; a state set up in code could hold more.
int degree(int16_t d, int limit) { return d < 0 ? 0 : d > limit ? limit : d; }

}  // namespace

// ---- exchange file --------------------------------------------------------

tuning_exchange::Task exchange_task(const OscState& s) {
    tuning_exchange::Task t;
    t.VIBR = s.VIBR;
    t.M = degree(s.M, kMaxM);
    for (int i = 0; i <= t.M; ++i) t.b[i] = s.b[i];
    t.N = degree(s.N, kMaxN);
    for (int i = 0; i <= t.N; ++i) t.a[i] = s.a[i];
    t.K = s.K;
    t.TAU = s.TAU;
    t.exponent_vibr = s.exponent_vibr;
    t.CONTR = s.CONTR;
    t.ALFA = s.ALFA;
    t.W0 = s.W0;
    t.DELTA_W = s.DELTA_W;
    t.N_W = s.N_W;
    return t;
}

std::string task_text(const OscState& s) { return tuning_exchange::write_task(exchange_task(s)); }

int read_results(std::string_view text, OscState& s) {
    return tuning_exchange::read_rows(text, {s.w, s.k0, s.k1, s.k2, s.sign});
}

std::string core_failure_text(int status) {
    namespace tc = looplab::tuning_exchange;
    std::string t(std::string_view("Расчет не выполнен: "_cp));
    switch (status) {
        case tc::kFinished:
        case tc::kShortTable: return "";
        case tc::kNoTaskFile: put(t, "программа расчета не нашла файл задания"_cp); break;
        case tc::kBadTask: put(t, "файл задания испорчен"_cp); break;
        case tc::kBadDegree: put(t, "недопустимая степень полинома"_cp); break;
        case tc::kBadRowCount: put(t, "недопустимое количество точек"_cp); break;
        case tc::kBadLaw: put(t, "неизвестный тип регулятора"_cp); break;
        case tc::kBadIndex: put(t, "недопустимое значение показателя колебательности"_cp); break;
        case tc::kZeroStaticGain: put(t, "K*b(0)=0 на нулевой частоте"_cp); break;
        case tc::kPoleOnGrid: put(t, "полюс объекта на оси частот"_cp); break;
        case tc::kZeroOnGrid: put(t, "нуль объекта на оси частот"_cp); break;
        case tc::kCannotWrite: put(t, "программа расчета не смогла записать результат"_cp); break;
        case dos::kDivisionByZero: put(t, "деление на ноль в программе расчета"_cp); break;
        case dos::kFloatOverflow: put(t, "переполнение в программе расчета"_cp); break;
        case dos::kInvalidOperation: put(t, "недопустимая операция в программе расчета"_cp); break;
        default: put(t, "программа расчета завершилась с кодом %d"_cp.data(), status); break;
    }
    return t;
}

namespace {
// Whether the table has a found row to show: it lists the rows after the first.
bool rows_to_list(const OscState& s) {
    return std::any_of(s.sign + 1, s.sign + kRows, [](float m) { return m != 0; });
}
}  // namespace

CalculationStatus take_results(int status, const std::function<std::optional<std::string>()>& read_file,
                               OscState& s) {
    const auto refused = [](std::string_view line) { return CalculationStatus{CalculationFailure::kRefused, std::string(line)}; };
    if (std::string failure = core_failure_text(status); !failure.empty()) return refused(failure);
    // Read into a copy: a broken file must not leave half a table behind.
    OscState got = s;
    const std::optional<std::string> bytes = read_file();
    if (!bytes) return refused(screens::kCalculationMessages.not_read);
    if (read_results(*bytes, got) < kRows * 5) return refused(screens::kCalculationMessages.short_table);
    // The core gave up before a single setting past the first row (which
    // the table leaves out): a table of zeros is no result.
    if (status == tuning_exchange::kShortTable && !rows_to_list(got))
        return refused(screens::kCalculationMessages.no_rows);
    for (int i = 0; i < kRows; ++i) {
        s.w[i] = got.w[i];
        s.k0[i] = got.k0[i];
        s.k1[i] = got.k1[i];
        s.k2[i] = got.k2[i];
        s.sign[i] = got.sign[i];
    }
    return {};
}

// ---- printed reports ------------------------------------------------------

int probel_calc(float x) {
    int n = 4;
    if (x < 0) --n;
    // A double divisor keeps the loop finite for any finite x.
    for (double g = 1; std::fabs(double(x)) / g > 10; g *= 10) --n;
    return n;
}

std::string print_data_text(const OscState& s) {
    std::string t;
    const int m = degree(s.M, kMaxM), n = degree(s.N, kMaxN);
    put(t, "\n");
    put(t, "\t\t\tИ С Х О Д Н Ы Е   Д А Н Н Ы Е\n"_cp);
    put(t, "\t\t\t=============================\n\n");

    const int lb = 11 * m + 8, la = 11 * n + 8;
    const int num_spaces = la >= lb ? (la - lb) / 2 : 0;
    const int den_spaces = la >= lb ? 0 : (lb - la) / 2;

    put(t, "\t       ");
    t.append(static_cast<std::size_t>(num_spaces), ' ');
    for (int i = 0; i <= m; ++i) put(t, i == 0 ? "b(%d)*S^%d" : " + b(%d)*S^%d", i, i);
    put(t, "\n");

    put(t, "\tW(S)=K*");
    t.append(static_cast<std::size_t>(la > lb ? la : lb), '-');
    put(t, " *");
    if (n < 5) put(t, "e^(-tS)");
    put(t, "\n");

    put(t, "\t       ");
    t.append(static_cast<std::size_t>(den_spaces), ' ');
    for (int i = 0; i <= n; ++i) put(t, i == 0 ? "a(%d)*S^%d" : " + a(%d)*S^%d", i, i);
    put(t, "\n");
    if (n > 4) put(t, "\t   * e^(-tS)\n");

    put(t, "\n\t");
    for (int i = 0; i <= m; ++i) put(t, "b(%d)=%f  ", i, double(s.b[i]));
    put(t, "\n");

    put(t, "\t");
    for (int k = 0; k <= n; ++k) {
        if (n > 3 && k == 4) put(t, "\n\t");
        put(t, "a(%d)=%f  ", k, double(s.a[k]));
    }
    put(t, "\n");

    put(t, "\tK=%f\n", double(s.K));
    put(t, "\tt=%f\n", double(s.TAU));
    put(t, "\n");

    switch (s.CONTR) {
        case control_law::kPI: put(t, "\tРасчет для ПИ-регулятора\n"_cp); break;
        case control_law::kPD: put(t, "\tРасчет для ПД-регулятора\n"_cp); break;
        case control_law::kPID: put(t, "\tРасчет для ПИД-регулятора,  alfa=%g\n"_cp.data(), double(s.ALFA)); break;
        case control_law::kPI_D: put(t, "\tРасчет для ПИ-Д-регулятора,  alfa=%g\n"_cp.data(), double(s.ALFA)); break;
        // "ИП-Д" for I-PD: the report has always spelt it so.
        case control_law::kI_PD: put(t, "\tРасчет для ИП-Д-регулятора,  alfa=%g\n"_cp.data(), double(s.ALFA)); break;
        default: break;
    }
    if (s.VIBR == 1)
        put(t, "\tПоказатель колебательности M=%f\n"_cp.data(), double(s.exponent_vibr));
    else if (s.VIBR == 2)
        put(t, "\tПоказатель колебательности Me=%f\n"_cp.data(), double(s.exponent_vibr));
    return t;
}

int table_row_count(const OscState& s) {
    const int nw = s.N_W > kMaxNW ? kMaxNW : s.N_W;
    return nw > 1 ? nw - 1 : 0;
}

std::string print_res_text(const OscState& s) {
    std::string t;
    const bool pid = control_law::has_alfa(s.CONTR);
    const char* rule = pid ? "\t**********************************************************\n"
                           : "\t*******************************************\n";
    put(t, "\n\t\t");
    if (pid) put(t, "\t");
    put(t, "РЕЗУЛЬТАТЫ РАСЧЕТА НАСТРОЕК\n"_cp);
    put(t, "\t\t");
    if (pid) put(t, "\t");
    put(t, "===========================\n");

    switch (s.CONTR) {
        case control_law::kPI: put(t, "\t\t       ПИ-регулятора"_cp); break;
        case control_law::kPD: put(t, "\t\t       ПД-регулятора"_cp); break;
        case control_law::kPID: put(t, "\t\t\t ПИД-регулятора (alfa=%g)"_cp.data(), double(s.ALFA)); break;
        // The blank before "-регулятора" is the report's own, as on the screen.
        case control_law::kPI_D: put(t, "\t\t\tПИ-Д -регулятора (alfa=%g)"_cp.data(), double(s.ALFA)); break;
        case control_law::kI_PD: put(t, "\t\t\tИ-ПД -регулятора (alfa=%g)"_cp.data(), double(s.ALFA)); break;
        default: break;
    }
    put(t, "\n\t");
    if (pid) put(t, "\t");
    put(t, "на заданный показатель колебательности"_cp);
    if (s.VIBR == 1) put(t, " M=%g\n\n", double(s.exponent_vibr));
    else if (s.VIBR == 2) put(t, " Me=%g\n\n", double(s.exponent_vibr));

    put(t, rule);
    put(t, "\t*  частота  *"_cp);
    if (s.CONTR == control_law::kPD) {
        put(t, "      K1      *");
        put(t, "      K2      *\n");
    } else if (!pid) {
        put(t, "      K0      *");
        put(t, "      K1      *");
        put(t, "\n");
    } else {
        put(t, "      K0      *");
        put(t, "      K1      *");
        put(t, "      K2      *\n");
    }
    put(t, rule);

    auto column = [&](float v) {
        put(t, "  %f", double(v));
        const int pad = probel_calc(v);
        if (pad > 0) t.append(static_cast<std::size_t>(pad), ' ');
        put(t, "*");
    };
    const int rows = table_row_count(s);
    for (int i = 1; i <= rows; ++i) {
        put(t, "\t* %f  *", double(s.w[i]));
        if (s.CONTR == control_law::kPD) {
            column(s.k1[i]);
            column(s.k2[i]);
        } else if (!pid) {
            column(s.k0[i]);
            column(s.k1[i]);
        } else {
            column(s.k0[i]);
            column(s.k1[i]);
            column(s.k2[i]);
        }
        put(t, "\n");
    }
    put(t, rule);
    return t;
}

// ---- graph scale ----------------------------------------------------------

static const float* result_array(const OscState& s, int i) {
    return i == 0 ? s.k0 : i == 1 ? s.k1 : s.k2;
}

float find_min(const OscState& s, int i) {
    const float* v = result_array(s, i);
    float m = v[0];
    for (int k = 1; k < kRows; ++k)
        if (v[k] < m) m = v[k];
    return m;
}

float find_max(const OscState& s, int i) {
    const float* v = result_array(s, i);
    float m = v[0];
    for (int k = 1; k < kRows; ++k)
        if (v[k] > m) m = v[k];
    return m;
}

double step_find(double max, double min, int count) {
    const double r = (max - min) / count;
    const double s = std::floor(max - min);
    if (!(r > 0) || !std::isfinite(r)) return 1;  // no range: any step will do
    int n = 0;
    double t = r;
    double p, f, q;
    if (s >= 1) {
        while (t > 1 && n < 400) {
            ++n;
            t = r / numerics::pow(10.0, double(n));
        }
        q = t / 0.2;
        f = std::modf(q, &p);
        if (f >= 0.5) p += 1;
        if (p < 1) p = 1;
        return 2 * p * numerics::pow(10.0, double(n - 1));
    }
    while (t < 1 && n < 400) {
        ++n;
        t = r * numerics::pow(10.0, double(n));
    }
    q = t / 2;
    f = std::modf(q, &p);
    if (f >= 0.5) p += 1;
    if (p < 1) p = 1;
    return 2 * p / numerics::pow(10.0, double(n));
}

int16_t to_pixel(float v) {
    if (!(v > -30000.0f)) return -30000;
    if (v > 30000.0f) return 30000;
    return static_cast<int16_t>(v);
}

// A range of zero width (or so narrow that a pixel's share of it underflows)
// gets a fixed one around its value.
static void widen(float& lo, float& hi) {
    if (hi > lo && (hi - lo) / 500 > 0) return;
    const float v = lo;
    const float d = v != 0 ? std::fabs(v) : 1.0f;
    lo = v - d;
    hi = v + d;
}

Scaling graph_scaling(const OscState& s) {
    const QuietFp quiet;
    Scaling sc;
    if (s.CONTR == control_law::kPD) {
        sc.min_abc = find_min(s, 2);
        sc.max_abc = find_max(s, 2);
        sc.min_ord = find_min(s, 1);
        sc.max_ord = find_max(s, 1);
    } else {
        sc.min_abc = find_min(s, 1);
        sc.max_abc = find_max(s, 1);
        sc.min_ord = find_min(s, 0);
        sc.max_ord = find_max(s, 0);
        if (s.CONTR == control_law::kPID) {
            // PID: the curve is drawn from the first row's K1 on, and only the
            // rows right of it count for the top of the K0 axis.
            sc.min_abc = s.k1[0];
            sc.max_ord = s.k0[0];
            for (int k = 0; k < kRows; ++k)
                if (s.k1[k] > s.k1[0] && s.k0[k] > sc.max_ord) sc.max_ord = s.k0[k];
        }
    }
    widen(sc.min_abc, sc.max_abc);
    widen(sc.min_ord, sc.max_ord);
    sc.prise_abc = (sc.max_abc - sc.min_abc) / 500;
    sc.prise_ord = (sc.max_ord - sc.min_ord) / 280;
    sc.null_abc = to_pixel(-sc.min_abc / sc.prise_abc + 70);
    sc.null_ord = to_pixel(sc.max_ord / sc.prise_ord + 35);
    sc.step_abc = float(step_find(sc.max_abc, sc.min_abc, 15));
    sc.step_ord = float(step_find(sc.max_ord, sc.min_ord, 10));
    return sc;
}

// The pixel of zero is kept as a 16-bit pixel; when zero lies so far off
// the plot that it does not fit one, the position is taken from the edge of
// the range instead, so that the points still land on the plot.
static bool pixel_fits(float v) { return v > -30000.0f && v < 30000.0f; }

int pixel_x(const Scaling& sc, float v) {
    const QuietFp quiet;
    if (!pixel_fits(-sc.min_abc / sc.prise_abc + 70)) return to_pixel((v - sc.min_abc) / sc.prise_abc + 70);
    return to_pixel(float(sc.null_abc) + v / sc.prise_abc);
}
int pixel_y(const Scaling& sc, float v) {
    const QuietFp quiet;
    if (!pixel_fits(sc.max_ord / sc.prise_ord + 35)) return to_pixel((sc.max_ord - v) / sc.prise_ord + 35);
    return to_pixel(float(sc.null_ord) - v / sc.prise_ord);
}

}  // namespace looplab::osc
