// The services the programs took from DOS: files, atomic replacement,
// program start, environment, the printer device and the run-time error
// report.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/exit_status.h"
#include "platform/dos/status.h"
#include "platform/text/cp866.h"

namespace looplab::dos {

// ---- Printer ---------------------------------------------------------------
// The printer file of the current folder when LOOPLAB_PRINTER is unset.
inline constexpr const char* kPrinterFile = "PRN.TXT";
// "PRN", "LPT1" and the printer stream are one device.  LOOPLAB_PRINTER says
// where a job goes:
//   a file path   the bytes are appended as sent (CP866, or converted to
//                 UTF-8 when LOOPLAB_PRINTER_CHARSET is utf-8), written
//                 through at every write() so nothing printed is lost if the
//                 program ends;
//   |command args the job, converted to UTF-8, is handed to the command's
//                 stdin when the job ends.  The words are split on blanks and
//                 the command is started directly (no shell; a name without
//                 '/' is looked up in PATH); the job waits for it at most
//                 10 s, then ends it (its process group) and fails.  Its
//                 stdout and stderr are pipes of the job's, read as they come
//                 and dropped but for the end of stderr, whose last line is
//                 in the failure's line; a command that ends without taking
//                 the whole job has failed;
//   unset/empty   appended to PRN.TXT (kPrinterFile) in the current directory.
// A file is locked for the whole job, so jobs of programs printing at the
// same time stay whole.  A FIFO with no reader, or a device that takes
// nothing for a few seconds, fails the job instead of hanging.
// A printer that cannot be opened, a failed write or a command that cannot
// be started or fails is reported as one line on stderr and makes ok() false;
// the program goes on.
class PrinterJob {
public:
    PrinterJob();
    ~PrinterJob();
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    void write(std::string_view cp866);
    // Ends the job (closes the file, or runs the command); later writes are
    // ignored.  Returns ok().
    bool close();
    // False once anything of this job has failed.
    bool ok() const { return ok_; }
    // The reason of the first failure ("" while ok()).
    const std::string& error() const { return error_; }

private:
    void fail(const std::string& why);
    bool run_command();

    int fd_ = -1;
    bool command_ = false;
    bool utf8_ = false;
    bool closed_ = false;
    bool ok_ = true;
    std::vector<std::string> argv_;
    std::string target_;
    std::string job_;
    std::string error_;
};

// What every program tells the student when a report was not printed (CP866).
inline constexpr std::string_view kReportNotPrinted = [] {
    using namespace text::literals;
    return " Отчет не напечатан: принтер недоступен."_cp;
}();
// Prints a report as one job; a failure is one stderr line and tell(kReportNotPrinted).
bool print_report(std::string_view cp866, const std::function<void(std::string_view)>& tell);

// ---- Run-time errors -------------------------------------------------------
// Their codes and the programs' exit statuses: platform/dos/exit_status.h.

// Traps float/double division by zero, overflow and invalid operations (and
// integer division by zero) into the run-time error report, where the
// platform has such traps (hardware_fp_faults).  A FaultGuard
// (platform/dos/numeric_fault.h) holds them off for a scope and catches
// every numeric fault there, the ones found by checks in code included.
void enable_fp_traps();
// Called first by the report to give the terminal back (text mode, cursor,
// colours).  It may run inside a signal handler: keep it to plain writes.
void set_screen_restorer(void (*fn)());
// The report: restorer, "Run-time error NNN: <text>" on stderr, exit status NNN.
[[noreturn]] void runtime_error(int code);
// The text of a code ("Unknown run-time error" for codes without one).
const char* runtime_error_text(int code);

// ---- Ending a run ----------------------------------------------------------

// The one way out of a run, on the main thread: the running child (osc_f1, a
// printer command) is ended and waited for, the hooks of at_end_of_run run
// newest first, then the process exits with status.  main returning runs the
// same hooks.  A hook that ends the run again leaves at once with its status.
[[noreturn]] void end_run(int status);
// Adds a hook to the end of every run (normal or not; not a run-time error,
// which keeps the screen as it was at the fault, nor SIGKILL).
void at_end_of_run(void (*fn)());
// From now on SIGTERM, SIGHUP and SIGINT are recorded, not fatal, and the
// program's next wait (a key, a delay, a printer, a child, a line of input)
// ends the run through end_run with 128 + the signal's number.  A signal the
// program was started with ignored (nohup) stays ignored.  Once is enough.
void end_on_signals();
// Ends the run here when a signal has been recorded; every wait calls it.
// Main thread only.
void end_run_on_signal();
// Called now and then while the printer waits (a FIFO, a lock, a command), so
// that a window stays drawn and a window closed meanwhile still ends the
// program at once.  A recorded signal ends the run there, too.
void set_wait_hook(void (*fn)());

// ---- Files -----------------------------------------------------------------

// Replaces path with bytes through a temporary file in the same folder
// (written, synced, renamed over), so a failure leaves the old file as it
// was.  A new file gets the usual permissions, a replaced one keeps its own;
// either way the owner may read and write it, whatever the umask or the old
// file's mode.  A path that is a symbolic link is written through: its
// target is replaced the same way, in the target's folder, and the link
// stays (not a link a stranger put into a shared sticky folder: EACCES).
// The temporary lives while SIGTERM, SIGHUP and SIGINT wait; the first
// replacement of a name in a run removes the temporaries of that name that
// killed runs left behind.
// sync = false skips waiting for the disk: for what only has to be whole
// when read (the pictures and logs of a headless run), not survive a crash.
bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool sync = true);
// Writes a new file whole the same way, but never over an existing file: the
// temporary is linked to the name, so no one sees it half written.  False with
// errno EEXIST when the name is taken (errno says why on other failures).
bool write_file_new(const std::filesystem::path& path, std::string_view bytes);
// Adds bytes at the end of an existing file (a missing one is not made, so a
// file removed under the writer is not started again without its beginning).
// False, errno saying why, when it cannot.
bool append_file(const std::filesystem::path& path, std::string_view bytes);
// The whole file, or nullopt when it cannot be read.  Only a regular file
// (also through a link) is read; a FIFO, a device or a folder fails at once.
std::optional<std::string> read_file(const std::filesystem::path& path);
// The same, saying why: kMissing where there is no file of the name to read
// (none, or a FIFO, a device, a folder), kUnreadable where there is one the
// program may not or cannot read (no permission, an I/O error); line is
// "<path>: <reason>" in English, error the errno.
enum class ReadFailure { kNone, kMissing, kUnreadable };
struct FileRead : Status<ReadFailure> {
    std::string bytes;
    int error = 0;
};
FileRead read_file_checked(const std::filesystem::path& path);
// Removes now the temporaries of path's name that no live writer holds (a
// program removing its exchange file also removes what a killed core left).
void remove_leftover_temporaries(const std::filesystem::path& path);

// ---- Programs and environment ----------------------------------------------

// The name of the running executable without its folder, for messages on
// stderr and the window title ("program" when it cannot be found).
const std::string& program_name();
// The folder of the running executable (/proc/self/exe).
std::filesystem::path own_executable_dir();
// A program that could not be started (its line says why, in English, as
// "<exe>: No such file or directory").
enum class StartFailure { kNone, kNotStarted };
struct ProgramExit : Status<StartFailure> {
    int exit_status = -1;  // 128 + signal number when killed; -1 where it did not run
};
// Starts exe directly (no PATH lookup, no shell) with argv = exe, args...,
// waits and returns its exit status.
ProgramExit run_program(const std::filesystem::path& exe, const std::vector<std::string>& args);
// The variable's value, nullopt when unset.
std::optional<std::string> get_env(const char* name);

}  // namespace looplab::dos
