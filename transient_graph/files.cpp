/*
 * Converts the object and the controllers' settings to and from text with one value a line, and
 * moves that text between the state and the disk. Reading goes from LoadFiles through a Parse
 * function, which takes the values with Lines into a copy and assigns the copy only when every
 * value was good. Saving runs the other way, from a Text function to Save. The lines carry no
 * names, so each Text function must write its values in the order its Parse function reads them.
 */
#include "transient_graph/files.h"

#include <optional>

#include "graph_shared/form.h"
#include "platform/dos/dos.h"
#include "platform/text/cp866.h"

namespace looplab::transient_graph {

using namespace looplab::text::literals;
using looplab::real::format_default;

namespace {

// The lines of a text, a CR before the LF dropped.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    int number() const { return number_; }
    // The first word of the next line, nullopt at the end of the text.
    std::optional<std::string_view> next() {
        ++number_;  // so a missing line is counted too
        // The LF that closes the last line leaves an empty rest, so it adds no extra line.
        if (rest_.empty()) return std::nullopt;
        const std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t from = line.find_first_not_of(" \t");
        // A blank line yields an empty word, not nullopt; real and degree refuse it, so it can't
        // pass for a value.
        if (from == std::string_view::npos) return std::string_view();
        line.remove_prefix(from);
        return line.substr(0, line.find_first_of(" \t"));
    }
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
        // The degrees bound the coefficient loops in ParseObject, so one out of range has to stop
        // here, before an index is made from it.
        if (word->empty() || c.error != 0 || c.value < 0 || c.value > graph_shared::kMaxFormDegree) return false;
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

}  // namespace

std::string_view SettingsFile(Controller c) {
    switch (c) {
        case kPID: return "PID.dat";
        case kPI_D: return "PI_D.dat";
        case kI_PD: return "I_PD.dat";
    }
    // Reached only by a value outside the three controllers.
    return {};
}

// A degree m stands for m + 1 coefficients: m = 1 and n = 2 give 2 + 2 + 3 + 2 = 9 lines.
// Coefficients above the degrees are not written.
std::string ObjectText(const TransferFunction& w) {
    std::string s = std::to_string(w.m) + "\n" + std::to_string(w.n) + "\n";
    for (int k = 0; k <= w.m; ++k) s += Line(w.b[std::size_t(k)]);
    for (int k = 0; k <= w.n; ++k) s += Line(w.a[std::size_t(k)]);
    return s + Line(w.Ky) + Line(w.TAU);
}

std::string SettingsText(const ControllerSettings& s) {
    return Line(s.WorkingFrequency) + Line(s.K0) + Line(s.K1) + Line(s.K2);
}

FileStatus ParseObject(std::string_view file, std::string_view text, TransferFunction& out) {
    Lines l(text);
    // Starting from the current values means that coefficients above the degrees read keep what
    // they held before.
    TransferFunction w = out;
    bool ok = l.degree(w.m) && l.degree(w.n);
    for (int k = 0; ok && k <= w.m; ++k) ok = l.real(w.b[std::size_t(k)]);
    for (int k = 0; ok && k <= w.n; ++k) ok = l.real(w.a[std::size_t(k)]);
    ok = ok && l.real(w.Ky) && l.real(w.TAU);
    if (!ok) return NotRead(file, l.number());
    out = w;
    return {};
}

FileStatus ParseSettings(std::string_view file, std::string_view text, ControllerSettings& out) {
    Lines l(text);
    ControllerSettings s = out;
    // The && chain stops at the first bad value, which keeps number() at its line.
    if (!(l.real(s.WorkingFrequency) && l.real(s.K0) && l.real(s.K1) && l.real(s.K2)))
        return NotRead(file, l.number());
    out = s;
    return {};
}

std::vector<std::string> LoadFiles(TransGr& st) {
    std::vector<std::string> said;
    auto say = [&](const FileStatus& read) {
        if (!read.ok()) said.push_back(read.line);
    };
    // read_file takes regular files only: a FIFO, a device or a folder of the
    // name counts as no file, and the defaults stay.
    if (const auto text = looplab::dos::read_file(std::string(kObjectFile)))
        say(ParseObject(kObjectFile, *text, st.object));
    // The same index picks the file and the settings slot, so the Controller values must run from
    // 0 to kControllers - 1.
    for (int c = 0; c < kControllers; ++c) {
        const std::string_view file = SettingsFile(Controller(c));
        if (const auto text = looplab::dos::read_file(std::string(file)))
            say(ParseSettings(file, *text, st.settings[std::size_t(c)]));
    }
    return said;
}

namespace {
FileStatus Save(std::string_view file, const std::string& text) {
    // A failed write changes nothing in the state; the caller only gets the line to show.
    if (looplab::dos::write_file_atomic(std::string(file), text)) return {};
    return {FileFailure::kNotWritten,
            std::string("Файл "_cp) + std::string(file) + std::string(" не записан: значения остались только в памяти"_cp)};
}
}  // namespace

FileStatus SaveObject(const TransGr& st) { return Save(kObjectFile, ObjectText(st.object)); }

FileStatus SaveSettings(const TransGr& st, Controller c) {
    return Save(SettingsFile(c), SettingsText(st.settings[std::size_t(c)]));
}

}  // namespace looplab::transient_graph
