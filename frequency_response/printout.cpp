/*
 * Builds the two reports as CP866 text and carries a finished report to out.prn and to the
 * printer. The text builders touch neither screen nor disk: they append lines to a string, which
 * the caller then passes to the printing steps. Those steps share the screen and go in order:
 * WritePrintFile puts up the notice and hides the cursor, SendToPrinter uses its status to choose
 * between the file's bytes and the text, and EndPrinting shows the cursor again. Tell serves both
 * the printer's messages and TellUnderNotice.
 */
#include "frequency_response/printout.h"
#include "frequency_response/screen_tables.h"

#include <cerrno>
#include <optional>

#include "graph_shared/kit.h"
#include "platform/dos/dos.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::freq {

using namespace looplab::text::literals;
using looplab::real::ColumnRule;
using looplab::real::format_fixed;
using looplab::real::format_in_column;
namespace gs = looplab::graph_shared;
namespace scr = looplab::screen;

namespace {

constexpr std::string_view kEol = "\r\n";

void Line(std::string& out, std::string_view text) {
    out += text;
    out += kEol;
}

// What did not come off (the report, or out.prn) is said below the notice
// until the next key; the work menu then comes back.
void Tell(std::string_view cp866) {
    // The whole screen must be the window first, because said_row counts from the screen's top
    // while WritePrintFile places its text relative to the notice's frame.
    const screens::PrintingNotice& n = screens::kPrintingNotice;
    scr::window(1, 1, 80, 25);
    gs::SetColors(n.cleared_background, n.cleared_foreground);
    scr::gotoxy(1, n.said_row);
    scr::cputs(std::string(80, ' '));  // no rest of an earlier, longer line
    gs::SetColors(n.said_background, n.said_foreground);
    // CP866 has one byte per character, so size() is the width in columns: the 41 characters of
    // file_not_written give 39 / 2 + 1, column 20.
    scr::gotoxy(int(80 - cp866.size()) / 2 + 1, n.said_row);
    scr::cputs(cp866);
    const gs::HelpScope help(screens::kNotPrintedHelp);
    const gs::KeysScope keys(gs::kAnyKey);
    if (scr::getch() == 0) scr::getch();  // an extended key comes as 0 and its scan code
}

}  // namespace

std::string MarkText(int width) { return std::string(std::size_t(width), '*'); }

std::string PointText(const PointArray& a, const PointFlags& defined, int i, int width, int decimals,
                      ColumnRule rule) {
    // The flag decides, not the number: ComputeResponse stores 0 at a point without a value, and
    // printed as it is that would read as a result. i counts from 1, as the arrays do.
    return defined[std::size_t(i)] ? format_in_column(a[std::size_t(i)], width, decimals, rule) : MarkText(width);
}

std::string SourceDataText(const TransferFunction& tf, const CalculationParameters& p) {
    std::string out;
    Line(out, "                 ИСХОДНЫЕ ДАННЫЕ"_cp);
    Line(out, std::string("   Степень полинома числителя M = "_cp) + std::to_string(tf.M));
    Line(out, "   Полином числителя, начиная с нулевого члена:"_cp);
    std::string b;
    // A degree M has M + 1 coefficients, hence <=; the second bound keeps a degree too large for
    // the array from reading past its end.
    for (int k = 0; k <= tf.M && k < kCoefficients; ++k) b += "  " + format_fixed(tf.b[std::size_t(k)], 8, 4);
    Line(out, b);
    Line(out, std::string("   Степень полинома знаменателя N = "_cp) + std::to_string(tf.N));
    Line(out, "   Полином знаменателя, начиная с нулевого члена:"_cp);
    std::string a;
    for (int k = 0; k <= tf.N && k < kCoefficients; ++k) a += "  " + format_fixed(tf.a[std::size_t(k)], 8, 4);
    Line(out, a);
    Line(out, std::string("  Коэффициент усиления Ky = "_cp) + format_fixed(tf.K, 6, 4));
    Line(out, std::string("  Запаздывание TAU = "_cp) + format_fixed(tf.TAU, 6, 4));
    Line(out, std::string("  Степень колебательности m = "_cp) + format_fixed(p.OscillationDegree, 6, 4));
    return out;
}

std::string ResultsText(const FrequencyResponse& r, int count, int plot_kind) {
    // On paper a value keeps all its digits, however wide.
    constexpr ColumnRule kFull = ColumnRule::kInFull;
    std::string out;
    Line(out, "");
    Line(out, plot_kind == 1 ? "                 РЕЗУЛЬТАТЫ РАСЧЕТА"_cp : "     РЕЗУЛЬТАТЫ РАСЧЕТА"_cp);
    Line(out, "");
    if (plot_kind == 1) {
        // A row adds up to the same 50 columns: 2 + 7 + 5 + 10 + 10 + 10 + 6. A value wider than
        // its field pushes the stars after it to the right.
        const std::string stars(50, '*');
        Line(out, stars);
        Line(out, "*         *   Амплитудно-фазовая характеристика  *"_cp);
        Line(out, "* Частота ****************************************"_cp);
        Line(out, "*         *        Re         *        Im        *");
        Line(out, stars);
        for (int i = 1; i <= count; ++i)
            Line(out, "* " + format_fixed(r.Omega[std::size_t(i)], 7, 4) + " *   " +
                          PointText(r.ReExt, r.ExtDefined, i, 10, 5, kFull) + "      *   " +
                          PointText(r.ImExt, r.ExtDefined, i, 10, 5, kFull) + "     *");
        Line(out, stars);
    } else {
        const std::string stars(28, '*');
        Line(out, stars);
        Line(out, plot_kind == 2 ? "* Частота *      ЛАЧХ      *"_cp : "* Частота *   ЛФЧХ (град)  *"_cp);
        Line(out, stars);
        // Amplitude has a flag of its own, since the modulus can leave the range where Re and Im
        // do not; the phase goes by ExtDefined. A row is 2 + 7 + 5 + 10 + 4 = 28 columns.
        for (int i = 1; i <= count; ++i)
            Line(out, "* " + format_fixed(r.Omega[std::size_t(i)], 7, 4) + " *   " +
                          (plot_kind == 2 ? PointText(r.Amplitude, r.AmplitudeDefined, i, 10, 5, kFull)
                                          : PointText(r.PhaseDeg, r.ExtDefined, i, 10, 5, kFull)) +
                          "   *");
        Line(out, stars);
    }
    Line(out, "");
    Line(out, "");
    return out;
}

PrintStatus WritePrintFile(const std::string& text) {
    // The notice stays while the document goes out.
    const screens::PrintingNotice& n = screens::kPrintingNotice;
    // The frame is opened before gotoxy because the notice's place is given within it.
    gs::Open(n.frame);
    scr::gotoxy(n.notice.x, n.notice.y);
    gs::SetColors(n.notice.background, n.notice.foreground);
    scr::cputs(n.notice.text);
    gs::CursorOff();
    if (looplab::dos::write_file_atomic(kPrintFile, text)) return {};
    // The student may look for the file afterwards.
    return {PrintFailure::kFileNotWritten, std::string(n.file_not_written)};
}

void SendToPrinter(const std::string& text, const PrintStatus& written) {
    // The file as written is what goes out; without it, the text itself.
    const std::optional<std::string> bytes =
        written.ok() ? looplab::dos::read_file(kPrintFile) : std::nullopt;
    looplab::dos::print_report(bytes ? *bytes : text, Tell);
}

void TellUnderNotice(std::string_view cp866) { Tell(cp866); }

// Undoes the CursorOff of WritePrintFile, so it is due after a failed write too.
void EndPrinting() { gs::CursorOn(); }

}  // namespace looplab::freq
