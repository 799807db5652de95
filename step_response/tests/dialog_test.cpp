// Whole dialogs: the built program run on scripted stdin in a scratch
// folder, its console output and printed report compared with transcripts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/tests/support/russian_answers.h"
#include "platform/console/tests/support/signal_at_prompt.h"
#include "platform/dos/dos.h"
#include "platform/text/cp866.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DialogRun {
    int status = -1;
    std::string out, err;
    bool printed = false;
    std::string report;  // bytes sent to the printer
};

fs::path bin_dir() {
    const char* env = std::getenv("LOOPLAB_BIN_DIR");
    return env && *env ? fs::path(env) : fs::path(LOOPLAB_BIN_DIR);
}

fs::path dialogs() { return fs::path(LOOPLAB_SOURCE_DIR) / "step_response/tests/dialogs"; }

// Runs step_tf in a fresh folder with stdin from the script, in a UTF-8
// locale, the printer pointed at a file of that folder (or at printer_path).
// answers, when given, stand in for the script's own input.
DialogRun run_dialog(const std::string& name, const fs::path& printer_path = {},
                     const std::string* answers = nullptr) {
    const fs::path dir = fs::temp_directory_path() / ("step_tf_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path input = dialogs() / (name + ".in");
    if (answers) {
        input = dir / "answers.in";
        std::ofstream(input, std::ios::binary) << *answers;
    }
    const fs::path exe = bin_dir() / "step_tf";
    const std::string printer = (printer_path.empty() ? dir / "printer.out" : printer_path).string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        const std::string printer_env = "LOOPLAB_PRINTER=" + printer;
        char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        char* const envp[] = {const_cast<char*>("LANG=C.UTF-8"), const_cast<char*>("LC_ALL=C.UTF-8"),
                              const_cast<char*>(printer_env.c_str()), nullptr};
        execve(exe.c_str(), argv, envp);
        _exit(121);
    }
    DialogRun r;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(dir / "stdout");
    r.err = slurp(dir / "stderr");
    r.printed = fs::exists(printer);
    if (r.printed) r.report = slurp(printer);
    fs::remove_all(dir);
    return r;
}

struct DialogCase {
    const char* name;
    int status;
    bool printed;
    const char* err;
};

// plain: a first-order lag; initial_values: a third-order object with
// initial values, the report, and new (zero) initial values after it;
// failed_check: both confirmation loops answered "no" once;
// refused_and_restart: non-numbers, degrees, NT, zero a0, aN, KY and X0
// refused with a second chance, then other data with a double root;
// static_and_failed_roots: N = 0 (headings only, no residues), then a
// denominator whose roots cannot be found, refused back to the object;
// out_of_range: an unstable object whose table would leave the float range,
// refused back to the calculation data;
// gain_range: KY*X0 beyond the float range refused back to the calculation
// data (forming B' with it would overflow and end the run);
// stars: 1/(s - 1), whose table outgrows F15.6 from t = 20: stars, and one
// line under the table saying what they are, on the screen and in the report;
// decimal_comma: "0,5", "1,5" and "0,5" at one-value prompts (a degree, a
// coefficient, the step), each refused and asked again;
// end_of_input: stdin closes in the middle of the calculation data.
TEST(StepTfDialog, MatchesTranscripts) {
    const std::vector<DialogCase> cases = {
        {"plain", 0, false, ""},
        {"initial_values", 0, true, ""},
        {"failed_check", 0, false, ""},
        {"refused_and_restart", 0, false, ""},
        {"static_and_failed_roots", 0, false, ""},
        {"out_of_range", 0, false, ""},
        {"gain_range", 0, false, ""},
        {"stars", 0, true, ""},
        {"decimal_comma", 0, false, ""},
        {"end_of_input", 2, false, "step_tf: end of input, stopping.\n"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogRun r = run_dialog(c.name);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, slurp(dialogs() / (std::string(c.name) + ".out")));
        EXPECT_EQ(r.printed, c.printed);
        if (c.printed) {
            EXPECT_EQ(r.report, slurp(dialogs() / (std::string(c.name) + ".prn")));
        }
    }
}

// "Д", "д", "да" answer yes and "Н", "н", "нет" no, as typed on the Russian
// layout: the whole run is the one the Latin letters give, down to the report.
TEST(StepTfDialog, RussianAnswersRunAsTheLatinLetters) {
    // failed_check: both confirmations answered no once; initial_values: the
    // initial values asked for, a report, new initial values.
    for (const std::string name : {"failed_check", "initial_values"}) {
        SCOPED_TRACE(name);
        const std::string answers =
            looplab::console::testing::WithRussianAnswers(slurp(dialogs() / (name + ".in")));
        const DialogRun r = run_dialog(name, {}, &answers);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, slurp(dialogs() / (name + ".out")));
        const fs::path prn = dialogs() / (name + ".prn");
        EXPECT_EQ(r.printed, fs::exists(prn));
        if (r.printed) {
            EXPECT_EQ(r.report, slurp(prn));
        }
    }
}

// A printer that cannot be reached costs the report, not the run: one line on
// stderr, one to the student, and the dialog goes on as if it had printed.
TEST(StepTfDialog, UnavailablePrinterIsSaidAndTheDialogGoesOn) {
    const DialogRun r = run_dialog("initial_values", "/nonexistent/printer.out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "step_tf: printer: cannot open '/nonexistent/printer.out': No such file or directory\n");
    const std::string told = looplab::text::to_utf8(looplab::dos::kReportNotPrinted) + "\n";
    std::string out = r.out;
    const std::size_t at = out.find(told);
    ASSERT_NE(at, std::string::npos);
    out.erase(at, told.size());
    EXPECT_EQ(out, slurp(dialogs() / "initial_values.out"));
}

// A signal while the program waits for an answer ends it at once.
TEST(Ending, ASignalAtAPromptEndsTheRun) {
    looplab::console::testing::expect_signals_end_the_run_at_a_prompt((bin_dir() / "step_tf").string());
}

}  // namespace
