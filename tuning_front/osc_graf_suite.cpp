// The suite's object and the controllers' settings: osc_main opens on the
// object another program of the suite left in "w.dat", writes it back when
// a calculation starts, and hands a row of its table to trans_gr's settings.
#include <cstdio>
#include <string>

#include "control_loop/suite_files.h"
#include "platform/text/cp866.h"
#include "tuning_front/osc_graf.h"

namespace looplab::osc {

using namespace looplab::text::literals;
namespace cl = looplab::control_loop;
using looplab::real::Real;

namespace {

// A float of the task as the files' Real; false, out untouched, beyond Real.
bool as_real(float v, Real& out) {
    const std::optional<Real> r = cl::RealOfFloat(v);
    if (r) out = *r;
    return r.has_value();
}

}  // namespace

std::string take_suite_object(OscState& s, const std::optional<cl::FileStatus>& read, const cl::Object& w) {
    if (!read) return {};
    if (!read->ok()) return read->line;
    if (!cl::FitsForm(w, kMaxM, kMaxN)) return cl::ObjectNotTakenLine(kMaxM, kMaxN);
    s.M = w.M, s.N = w.N;
    for (int k = 0; k <= w.M; ++k) s.b[k] = float(w.b[std::size_t(k)].value());
    for (int k = 0; k <= w.N; ++k) s.a[k] = float(w.a[std::size_t(k)].value());
    s.K = float(w.K.value()), s.TAU = float(w.TAU.value());
    return {};
}

std::string load_suite_object(OscState& s) {
    cl::Object w;
    const std::optional<cl::FileStatus> read = cl::ReadObject(w);
    return take_suite_object(s, read, w);
}

std::optional<cl::Object> suite_object(const OscState& s) {
    cl::Object w;
    w.M = s.M < 0 ? int16_t(0) : s.M > kMaxM ? int16_t(kMaxM) : s.M;
    w.N = s.N < 0 ? int16_t(0) : s.N > kMaxN ? int16_t(kMaxN) : s.N;
    bool ok = true;
    for (int k = 0; k <= w.M; ++k) ok = as_real(s.b[k], w.b[std::size_t(k)]) && ok;
    for (int k = 0; k <= w.N; ++k) ok = as_real(s.a[k], w.a[std::size_t(k)]) && ok;
    ok = as_real(s.K, w.K) && as_real(s.TAU, w.TAU) && ok;
    if (!ok) return std::nullopt;
    return w;
}

std::string save_suite_object(const OscState& s) {
    const std::optional<cl::Object> w = suite_object(s);
    if (!w) return std::string("Файл w.dat не записан: число объекта вне пределов"_cp);
    const cl::FileStatus saved = cl::WriteObject(*w);
    return saved.ok() ? std::string() : saved.line;
}

SettingsTransfer transfer_settings(const OscState& s, int row) {
    const cl::Controller c = cl::ControllerOfLaw(control_law::Law(s.CONTR));
    const std::string_view file = cl::SettingsFile(c);
    cl::Settings settings = cl::DefaultSettings(c);
    // trans_gr's working frequency is a setting of the square-wave method,
    // not of the tuning: the file keeps its own.
    cl::Settings kept = settings;
    if (const auto read = cl::ReadSettings(c, kept); read && read->ok()) settings = kept;
    const bool pd = s.CONTR == control_law::kPD, pi = s.CONTR == control_law::kPI;
    const bool ok = as_real(pd ? 0.0f : s.k0[row], settings.K0) && as_real(s.k1[row], settings.K1) &&
                    as_real(pi ? 0.0f : s.k2[row], settings.K2);
    if (!ok)
        return {false, std::string("Файл "_cp) + std::string(file) + std::string(" не записан: настройка вне пределов"_cp)};
    if (const cl::FileStatus saved = cl::WriteSettings(c, settings); !saved.ok()) return {false, saved.line};
    char text[160];
    std::snprintf(text, sizeof text, "%s%d (w=%g)%s%s%s%g, K1=%g, K2=%g, f%s=%g",
                  std::string("Строка "_cp).c_str(), row, double(s.w[row]),
                  std::string(" передана в "_cp).c_str(), std::string(file).c_str(),
                  std::string(" для trans_gr: K0="_cp).c_str(), settings.K0.value(), settings.K1.value(),
                  settings.K2.value(), std::string("р"_cp).c_str(), settings.WorkingFrequency.value());
    return {true, text};
}

}  // namespace looplab::osc
