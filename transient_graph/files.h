// The four settings files of the current folder: the object in "w.dat", the
// three controllers' settings in "PID.dat", "PI_D.dat" and "I_PD.dat".  One
// number a line, integers bare, reals in the 17-column default form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/status.h"
#include "transient_graph/state.h"

namespace looplab::transient_graph {

inline constexpr std::string_view kObjectFile = "w.dat";
std::string_view SettingsFile(Controller c);  // "PID.dat", "PI_D.dat", "I_PD.dat"

// The files' texts.
std::string ObjectText(const TransferFunction& w);
std::string SettingsText(const ControllerSettings& s);

// What reading or writing a file ends with, and the line (CP866) the
// work-order screen shows: kNotRead, a malformed file refused as a whole
// (the line names the file and its first bad line); kNotWritten, a file that
// could not be replaced (the values stay in memory).
enum class FileFailure { kNone, kNotRead, kNotWritten };
using FileStatus = dos::Status<FileFailure>;

// Reads the text of `file`: each line begins with its number (blanks before
// it allowed), the rest of the line is skipped.  The values, or kNotRead
// for the first line that is missing or does not begin with a number of its
// kind (a degree outside 0..6 included); then nothing is taken.
FileStatus ParseObject(std::string_view file, std::string_view text, TransferFunction& w);
FileStatus ParseSettings(std::string_view file, std::string_view text, ControllerSettings& s);

// Start-up: reads the four files into the state.  A file that cannot be
// opened leaves the defaults without a word; a malformed one is refused as
// a whole and left as it is, with one line (CP866) for the screen.
std::vector<std::string> LoadFiles(TransGr& st);

// Leaving a screen: the file written whole, atomically, or kNotWritten.
FileStatus SaveObject(const TransGr& st);
FileStatus SaveSettings(const TransGr& st, Controller c);

}  // namespace looplab::transient_graph
