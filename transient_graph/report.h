// What trans_gr shows and prints of a run: the rows of the result table and
// the printed report of one controller (CP866).
#pragma once

#include <string>
#include <vector>

#include "platform/text/cp866.h"
#include "transient_graph/state.h"

namespace looplab::transient_graph {

// A response value in a field of width w with d decimals by the rule (the
// screen's table keeps its columns, the report its digits); asterisks
// across the field for a response without a final value.
std::string ResponseField(Real v, bool unbounded, int width, int decimals, looplab::real::ColumnRule rule);

// The header of the result table (five lines of 73 characters), for the
// second controller shown beside the PID (PI-D or I-PD).
std::vector<std::string> TableHeader(Controller second);
// Row i (1-based) of the result table, without its new line: 73 characters
// whatever the values, so that every row stays one line under its heading.
std::string TableRow(const TransGr& st, Controller second, int i);
inline constexpr std::string_view kTablePrompt = [] {
    using namespace looplab::text::literals;
    return "                    Для продолжения нажмите <Enter>"_cp;
}();
// The line above the table saying which columns have no final value
// (CP866), empty when none.
std::string UnboundedColumnsLine(const TransGr& st, Controller second);

// The line under the table on a page showing an unstable controller's
// columns (CP866), or else one whose verdict could not be made; empty when
// both loops shown settle.
std::string UnstableColumnsLine(const TransGr& st, Controller second);
// The prompt's row of a full last page, which also holds that line: the
// line, then the prompt without its leading blanks, or only "<Enter>" of it
// where the row has no room for more (77 columns).
std::string SharedPromptRow(const std::string& line);
// The line under the report's title of a loop that does not settle.
inline constexpr std::string_view kReportUnstable = [] {
    using namespace looplab::text::literals;
    return " Замкнутая система неустойчива: это не переходный процесс"_cp;
}();

// The line in its place of a loop whose verdict could not be made.
inline constexpr std::string_view kReportUndecided = [] {
    using namespace looplab::text::literals;
    return " Устойчивость замкнутой системы определить не удалось"_cp;
}();

// The report of one controller, line by line, every line ended with '\n'.
std::string ReportText(const TransGr& st, Controller c);

}  // namespace looplab::transient_graph
