// The four settings files of the current folder: the object in "w.dat", the
// three controllers' settings in "PID.dat", "PI_D.dat" and "I_PD.dat".  One
// number a line, integers bare, reals in the 17-column default form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transient_graph/state.h"

namespace looplab::transient_graph {

inline constexpr std::string_view kObjectFile = "w.dat";
std::string_view SettingsFile(Controller c);  // "PID.dat", "PI_D.dat", "I_PD.dat"

// The files' texts.
std::string ObjectText(const TransferFunction& w);
std::string SettingsText(const ControllerSettings& s);

// Reads a file's text: each line begins with its number (blanks before it
// allowed), the rest of the line is skipped.  0 and the values, or the
// number of the first line that is missing or does not begin with a number
// of its kind (a degree outside 0..6 included); then nothing is taken.
int ParseObject(std::string_view text, TransferFunction& w);
int ParseSettings(std::string_view text, ControllerSettings& s);

// Start-up: reads the four files into the state.  A file that cannot be
// opened leaves the defaults without a word; a malformed one is refused as
// a whole and left as it is, with one line (CP866) for the screen.
std::vector<std::string> LoadFiles(TransGr& st);

// Leaving a screen: the file written whole, atomically.  A line for the
// screen (CP866) when it cannot be written; the values stay in memory.
std::optional<std::string> SaveObject(const TransGr& st);
std::optional<std::string> SaveSettings(const TransGr& st, Controller c);

}  // namespace looplab::transient_graph
