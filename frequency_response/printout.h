// The two printed reports of the frequency programs, as the lines of
// out.prn, and their way to the printer.
#pragma once

#include <string>
#include <string_view>

#include "frequency_response/response.h"
#include "platform/dos/status.h"

namespace looplab::freq {

// The mark of a point without a value: the field full of stars.
std::string MarkText(int width);
// Point i of a with `decimals` decimals in `width` columns by the rule (the
// screen's table keeps its columns, a printout its digits), or the mark
// where it has no value.
std::string PointText(const PointArray& a, const PointFlags& defined, int i, int width, int decimals,
                      looplab::real::ColumnRule rule);

// "ИСХОДНЫЕ ДАННЫЕ": degrees, coefficients, gain, delay and m (CP866 lines,
// each ended by CR LF as in a DOS text file).
std::string SourceDataText(const TransferFunction& tf, const CalculationParameters& p);
// "РЕЗУЛЬТАТЫ РАСЧЕТА" for plot kind 1 (Re/Im), 2 (amplitude) or 3 (phase)
// over the points 1..count.
std::string ResultsText(const FrequencyResponse& r, int count, int plot_kind);

// The out.prn of the current folder.
inline constexpr const char* kPrintFile = "out.prn";

// Printing a document: out.prn in the current folder (anew), then the
// file's bytes to the printer device, under the printing notice; the
// program goes on whatever fails.  The caller says what went wrong: a file
// that could not be written in one line on its log and the status's line
// under the notice until the next key (TellUnderNotice), after the printer
// has had the text.  A printer that fails says so itself (one line on
// stderr, one under the notice).
enum class PrintFailure { kNone, kFileNotWritten };
using PrintStatus = looplab::dos::Status<PrintFailure>;

// Puts up the notice and writes out.prn.
PrintStatus WritePrintFile(const std::string& text);
// Hands out.prn as written to the printer; where it was not written, the
// text itself.
void SendToPrinter(const std::string& text, const PrintStatus& written);
// One CP866 line under the notice until the next key.
void TellUnderNotice(std::string_view cp866);
// The notice is done with: the cursor is back.
void EndPrinting();

}  // namespace looplab::freq
