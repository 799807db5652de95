// The core's side of the exchange file: the task read and judged, and the
// table of 100 rows written back over it.
#include <istream>
#include <span>

#include "platform/console/console.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {

namespace {

// One free-format read statement per value, as the front end writes one
// value a line.
template <typename T>
TaskStatus read_value(console::FreeReader& in, T& out, const char* name) {
    if (in.read(out)) return {};
    return {kBadTask, std::string(in.at_end() ? "the task ends before " : "the task has a bad value for ") + name};
}

}  // namespace

// Fills a local task and hands it over only at the end, so a refusal leaves the caller's task as
// it was. The law and the index are not judged here but in check_task.
TaskStatus read_task(std::istream& stream, Task& task) {
    console::FreeReader in(stream);
    Task t;
    if (TaskStatus s = read_value(in, t.VIBR, "the criterion"); !s.ok()) return s;
    if (TaskStatus s = read_value(in, t.M, "the numerator degree"); !s.ok()) return s;
    // The degree sizes the next read, so it is judged before that read.
    if (t.M < 0 || t.M >= kCoefficients) return {kBadDegree, "the numerator degree is outside 0..19"};
    // A degree of M means M + 1 coefficients, constant term first: M = 2 reads b[0], b[1] and
    // b[2].
    if (!in.read(std::span<float>(t.b.data(), t.M + 1)))
        return {kBadTask, in.at_end() ? "the task ends inside the numerator" : "the task has a bad numerator coefficient"};
    if (TaskStatus s = read_value(in, t.N, "the denominator degree"); !s.ok()) return s;
    if (t.N < 0 || t.N >= kCoefficients) return {kBadDegree, "the denominator degree is outside 0..19"};
    if (!in.read(std::span<float>(t.a.data(), t.N + 1)))
        return {kBadTask, in.at_end() ? "the task ends inside the denominator" : "the task has a bad denominator coefficient"};
    if (TaskStatus s = read_value(in, t.K, "the gain K"); !s.ok()) return s;
    if (TaskStatus s = read_value(in, t.TAU, "the delay TAU"); !s.ok()) return s;
    if (TaskStatus s = read_value(in, t.exponent_vibr, "the index"); !s.ok()) return s;
    if (TaskStatus s = read_value(in, t.CONTR, "the controller law"); !s.ok()) return s;
    // The other laws have no such value in the file: reading one would take W0 for ALFA and shift
    // the values after it.
    if (tuning_exchange::carries_alfa(t.CONTR))
        if (TaskStatus s = read_value(in, t.ALFA, "ALFA"); !s.ok()) return s;
    if (TaskStatus s = read_value(in, t.W0, "the start frequency W0"); !s.ok()) return s;
    if (TaskStatus s = read_value(in, t.DELTA_W, "the frequency step DELTA_W"); !s.ok()) return s;
    if (TaskStatus s = read_value(in, t.N_W, "the row count N_W"); !s.ok()) return s;
    task = t;
    return {};
}

// run_task also gets tasks that never went through read_task, so the degrees are judged again
// before they index the coefficient arrays.
TaskStatus check_task(const Task& t) {
    if (t.M < 0 || t.M >= kCoefficients || t.N < 0 || t.N >= kCoefficients)
        return {kBadDegree, "a degree is outside 0..19"};
    // The frequency loop stops once row_count exceeds N_W, so N_W = 99 asks for 100 rows.
    if (t.N_W < 1 || t.N_W > kMaxRowCount) return {kBadRowCount, "the row count N_W is outside 1..499"};
    if (!control_law::valid(t.CONTR)) return {kBadLaw, "the controller law is outside 1..5"};
    const float MI = t.exponent_vibr;
    // prepare_run divides by Me when VIBR is 2 and by M*M - 1 otherwise, so an Me of 0 or an M of
    // 1 or -1 stops here. A tiny Me whose reciprocal overflows passes and is refused in run_task.
    if (t.VIBR == 2 ? MI == 0 : MI * MI - 1 == 0)
        return {kBadIndex, t.VIBR == 2 ? "the index Me is 0" : "the index M makes M*M - 1 zero"};
    return {};
}

std::string format_table(const OscCore& core) {
    std::string out;
    out.reserve(kFileRows * 5 * 16);
    // The number of rows is fixed: after a short run, those past row_count are written as
    // prepare_run's fresh core left them.
    for (int32_t row = 0; row < kFileRows; ++row) {
        const SettingPoint& p = core.SettingTable[row];
        for (float v : {p.w, p.k0, p.k1, p.k2, p.sign}) out += console::list_line({v});
    }
    return out;
}

}  // namespace looplab::tuning_core
