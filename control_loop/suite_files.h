// The suite's object and its controllers' settings in the current folder:
// the object in "w.dat", the settings of trans_gr's three controllers in
// "PID.dat", "PI_D.dat" and "I_PD.dat".  osc_main, trans_gr, afc_m and afc_a
// read and write them, so that an object typed once reaches every program.
// One number a line, integers bare, reals in the 17-column default form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "control_law/control_law.h"
#include "control_loop/loop.h"
#include "platform/dos/status.h"
#include "platform/real/real.h"

namespace looplab::control_loop {

using looplab::real::Real;
using Object = TransferFunction<Real>;
using Settings = ControllerSettings<Real>;

inline constexpr std::string_view kObjectFile = "w.dat";
// The degrees a file may hold: what trans_gr's and afc's forms take.
inline constexpr int kMaxFileDegree = 6;

// trans_gr's three controllers, in the order of its menus and files.
enum Controller { kPID = 0, kPI_D = 1, kI_PD = 2 };
inline constexpr int kControllers = 3;
std::string_view SettingsFile(Controller c);  // "PID.dat", "PI_D.dat", "I_PD.dat"
// The controller of trans_gr whose settings a law's gains become: PI-D and
// I-PD their own, PI, PD and PID the PID controller's.
Controller ControllerOfLaw(control_law::Law law);

// The settings trans_gr's controllers have before any file is read.
Settings DefaultSettings(Controller c);

// A float of the tuning pair as the files' Real: the shortest decimal that
// reads back as the same float (1.2f is written 1.2, not 1.2000000477), so
// that a value typed in one program is the same value in the next;
// nullopt for a float beyond the Real range.
std::optional<Real> RealOfFloat(float v);

// What reading or writing a file ends with, and the line (CP866) the
// program shows: kNotRead, a malformed file refused as a whole (the line
// names the file and its first bad line) or one that is there but cannot be
// read (no permission); kNotWritten, a file that could not be replaced (the
// values stay in memory).
enum class FileFailure { kNone, kNotRead, kNotWritten };
using FileStatus = dos::Status<FileFailure>;

// The files' texts.
std::string ObjectText(const Object& w);
std::string SettingsText(const Settings& s);

// Reads the text of `file`: each line begins with its number (blanks before
// it allowed), the rest of the line is skipped.  The values, or kNotRead
// for the first line that is missing or does not begin with a number of its
// kind (a degree outside 0..6 included); then nothing is taken.
FileStatus ParseObject(std::string_view file, std::string_view text, Object& w);
FileStatus ParseSettings(std::string_view file, std::string_view text, Settings& s);

// Reads a file of the current folder into `out`: nullopt where there is no
// such file (a name that is not a regular file counts as none) and `out`
// stays; kNotRead where the file cannot be read; else what parsing it said.
std::optional<FileStatus> ReadObject(Object& out);
std::optional<FileStatus> ReadSettings(Controller c, Settings& out);

// Writes a file whole, atomically, or says kNotWritten.
FileStatus WriteObject(const Object& w);
FileStatus WriteSettings(Controller c, const Settings& s);

// An object whose degrees are above what a program's form takes: the line
// its start says (CP866); the program keeps its defaults and the file stays.
bool FitsForm(const Object& w, int max_M, int max_N);
std::string ObjectNotTakenLine(int max_M, int max_N);

}  // namespace looplab::control_loop
