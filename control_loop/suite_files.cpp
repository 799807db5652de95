/*
 * Turns the object and the controllers' settings into text, one value a line, and back, with a
 * status line for what went wrong. A read fetches the file's bytes, then a parser takes them word
 * by word into a copy and hands that over only when each value was good. A write builds the whole
 * text first and replaces the file in one step. The files carry no names, so the text functions
 * and the parsers must keep the same order of values.
 */
#include "control_loop/suite_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/text/cp866.h"

namespace looplab::control_loop {

using namespace looplab::text::literals;
using looplab::real::format_default;

namespace {

// The lines of a text, a CR before the LF dropped.
class Lines {
public:
    // Holds a view, not a copy: the text must outlive the reader and the words it returns.
    explicit Lines(std::string_view text) : rest_(text) {}
    int number() const { return number_; }
    // The first word of the next line, nullopt at the end of the text.
    std::optional<std::string_view> next() {
        ++number_;  // so a missing line is counted too
        // An LF at the very end opens no further line: "5\n" gives "5", then nullopt.
        if (rest_.empty()) return std::nullopt;
        const std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t from = line.find_first_not_of(" \t");
        // A blank line gives an empty word, not nullopt. It still counts as a line, and real() and
        // degree() refuse it.
        if (from == std::string_view::npos) return std::string_view();
        line.remove_prefix(from);
        return line.substr(0, line.find_first_of(" \t"));
    }
    // Sets v only on success; a missing line, a blank one and a word that does not convert all
    // give false.
    bool real(Real& v) {
        const auto word = next();
        if (!word) return false;
        const auto c = looplab::real::convert_real(*word);
        if (word->empty() || c.error != 0) return false;
        v = c.value;
        return true;
    }
    bool degree(int16_t& v) {
        const auto word = next();
        if (!word) return false;
        const auto c = looplab::real::convert_int16(*word);
        // The upper bound also guards the arrays: ParseObject uses the degree as its last index,
        // and 6 stays inside the 11 coefficients.
        if (word->empty() || c.error != 0 || c.value < 0 || c.value > kMaxFileDegree) return false;
        v = c.value;
        return true;
    }

private:
    std::string_view rest_;
    int number_ = 0;
};

std::string Line(Real v) { return format_default(v) + "\n"; }

FileStatus NotRead(std::string_view file, int line) {
    return {FileFailure::kNotRead, std::string("Файл "_cp) + std::string(file) +
                                       std::string(" не прочитан (ошибка в строке "_cp) + std::to_string(line) +
                                       std::string("): взяты значения по умолчанию"_cp)};
}

FileStatus Write(std::string_view file, const std::string& text) {
    if (looplab::dos::write_file_atomic(std::string(file), text)) return {};
    return {FileFailure::kNotWritten,
            std::string("Файл "_cp) + std::string(file) + std::string(" не записан: значения остались только в памяти"_cp)};
}

FileStatus NotReadable(std::string_view file, int error) {
    const bool denied = error == EACCES || error == EPERM;
    return {FileFailure::kNotRead, std::string("Файл "_cp) + std::string(file) +
                                       std::string(denied ? " не прочитан (нет доступа): взяты значения по умолчанию"_cp
                                                          : " не прочитан (ошибка чтения): взяты значения по умолчанию"_cp)};
}

// The one reading path for both kinds of file; the parser passed in must take the same Value as
// out. The result has three outcomes: nullopt for no file, a kNotRead status, or an empty status
// once out is filled.
template <class Value>
std::optional<FileStatus> Read(std::string_view file, Value& out,
                               FileStatus (*parse)(std::string_view, std::string_view, Value&)) {
    // Regular files only: a FIFO, a device or a folder of the name counts as
    // no file, and the defaults stay.  A file there that cannot be read is
    // said, and stays as it is until it is written.
    const looplab::dos::FileRead got = looplab::dos::read_file_checked(std::string(file));
    // Tested before ok(), so that a missing file gives no message, while one that exists but
    // cannot be read does.
    if (got.kind == looplab::dos::ReadFailure::kMissing) return std::nullopt;
    if (!got.ok()) return NotReadable(file, got.error);
    return parse(file, got.bytes, out);
}

}  // namespace

std::string_view SettingsFile(Controller c) {
    switch (c) {
        case kPID: return "PID.dat";
        case kPI_D: return "PI_D.dat";
        case kI_PD: return "I_PD.dat";
    }
    return {};
}

// The values follow the record's field order: working frequency, K0, K1, K2. For PID that makes
// 3.35 the integral gain K0 and 2.33 the proportional gain K1.
Settings DefaultSettings(Controller c) {
    switch (c) {
        case kPID: return {2.8, 3.35, 2.33, 0.25};
        case kPI_D: return {3.6, 2.0015, 2.96156, 0.22949};
        case kI_PD: return {4.0, 2.7, 2.3, 0.27};
    }
    return {};
}

// Tries 1 to 9 significant digits and stops at the first text that strtof turns back into v; nine
// are enough for any finite float. For 1.2f, "1E+00" reads back as 1 and is passed over, then
// "1.2E+00" matches. A NaN equals nothing, itself included, so it runs through the loop to the
// final nullopt.
std::optional<Real> RealOfFloat(float v) {
    for (int digits = 1; digits <= 9; ++digits) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*E", digits - 1, double(v));
        if (std::strtof(text, nullptr) != v) continue;
        const auto c = looplab::real::convert_real(text);
        if (c.error != 0) return std::nullopt;
        return c.value;
    }
    return std::nullopt;
}

// Both enums use the same names with different numbers (PI-D is law 4 but controller 1), so a cast
// would choose wrongly. The unqualified names returned here are Controller's.
Controller ControllerOfLaw(control_law::Law law) {
    switch (law) {
        case control_law::kPI_D: return kPI_D;
        case control_law::kI_PD: return kI_PD;
        default: return kPID;
    }
}

// Degrees first, since the parser needs them to know how many coefficients follow. With M = 0 and
// N = 2 the text has 8 lines: two degrees, b0, a0 to a2, K and TAU.
std::string ObjectText(const Object& w) {
    std::string s = std::to_string(w.M) + "\n" + std::to_string(w.N) + "\n";
    for (int k = 0; k <= w.M; ++k) s += Line(w.b[std::size_t(k)]);
    for (int k = 0; k <= w.N; ++k) s += Line(w.a[std::size_t(k)]);
    return s + Line(w.K) + Line(w.TAU);
}

std::string SettingsText(const Settings& s) {
    return Line(s.WorkingFrequency) + Line(s.K0) + Line(s.K1) + Line(s.K2);
}

FileStatus ParseObject(std::string_view file, std::string_view text, Object& out) {
    Lines l(text);
    // Parsing into a copy leaves out untouched on failure. Coefficients above the degrees read
    // keep the values out had.
    Object w = out;
    bool ok = l.degree(w.M) && l.degree(w.N);
    for (int k = 0; ok && k <= w.M; ++k) ok = l.real(w.b[std::size_t(k)]);
    for (int k = 0; ok && k <= w.N; ++k) ok = l.real(w.a[std::size_t(k)]);
    ok = ok && l.real(w.K) && l.real(w.TAU);
    if (!ok) return NotRead(file, l.number());
    out = w;
    return {};
}

FileStatus ParseSettings(std::string_view file, std::string_view text, Settings& out) {
    Lines l(text);
    Settings s = out;
    // The && chain stops at the first bad value, which keeps the line number right for the
    // message.
    if (!(l.real(s.WorkingFrequency) && l.real(s.K0) && l.real(s.K1) && l.real(s.K2)))
        return NotRead(file, l.number());
    out = s;
    return {};
}

std::optional<FileStatus> ReadObject(Object& out) { return Read(kObjectFile, out, ParseObject); }
std::optional<FileStatus> ReadSettings(Controller c, Settings& out) { return Read(SettingsFile(c), out, ParseSettings); }

FileStatus WriteObject(const Object& w) { return Write(kObjectFile, ObjectText(w)); }
FileStatus WriteSettings(Controller c, const Settings& s) { return Write(SettingsFile(c), SettingsText(s)); }

bool FitsForm(const Object& w, int max_M, int max_N) { return w.M <= max_M && w.N <= max_N; }

std::string ObjectNotTakenLine(int max_M, int max_N) {
    return std::string("Объект из w.dat не взят: здесь m до "_cp) + std::to_string(max_M) +
           std::string(", n до "_cp) + std::to_string(max_N) + std::string("; взяты значения по умолчанию"_cp);
}

}  // namespace looplab::control_loop
