// The two printed reports of the frequency programs, as the lines of
// out.prn, and their way to the printer.
#pragma once

#include <string>

#include "frequency_response/response.h"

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

// Writes text as out.prn in the current folder (anew), then hands the file's
// bytes to the printer device, under the printing notice.  A file that
// cannot be written is said in one line on stderr; a printer that fails
// in one line on stderr and one on the screen until the next key.  The
// program goes on.
void PrintDocument(const std::string& text);

}  // namespace looplab::freq
