// Whole runs of the built trans_tx with scripted stdin, compared with stored
// transcripts, and the printed report's bytes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
#include "transient_text/trans_tx.h"

namespace looplab::transient_text {
namespace {

namespace fs = std::filesystem;
namespace dos = looplab::dos;
using namespace looplab::text::literals;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path bin_dir() {
    const char* env = std::getenv("LOOPLAB_BIN_DIR");
    return env && *env ? fs::path(env) : fs::path(LOOPLAB_BIN_DIR);
}

const fs::path kDialogs = fs::path(LOOPLAB_SOURCE_DIR) / "transient_text/tests/dialogs";

struct DialogRun {
    int status = -1;
    std::string out, err;
    fs::path dir;
};

// Runs trans_tx in a fresh folder with stdin from the fixture, UTF-8 output
// and the printer going to prn.txt in that folder (or to printer_path).
// answers, when given, stand in for the fixture's own input.
DialogRun run_dialog(const std::string& name, const fs::path& printer_path = {},
                     const std::string* answers = nullptr) {
    DialogRun r;
    char templ[] = "/tmp/trans_tx_test.XXXXXX";
    r.dir = mkdtemp(templ);
    fs::path input = kDialogs / (name + ".in");
    if (answers) {
        input = r.dir / "answers.in";
        std::ofstream(input, std::ios::binary) << *answers;
    }
    const fs::path exe = bin_dir() / "trans_tx";
    const std::string printer =
        "LOOPLAB_PRINTER=" + (printer_path.empty() ? r.dir / "prn.txt" : printer_path).string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open((r.dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((r.dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(r.dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        char* argv[] = {const_cast<char*>("trans_tx"), nullptr};
        std::string path = "PATH=/usr/bin:/bin";
        char* envp[] = {const_cast<char*>("LANG=C.UTF-8"), const_cast<char*>("LC_ALL=C.UTF-8"),
                        const_cast<char*>(printer.c_str()), path.data(), nullptr};
        execve(exe.c_str(), argv, envp);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(r.dir / "stdout");
    r.err = slurp(r.dir / "stderr");
    return r;
}

struct Dialog {
    const char* name;
    int status;
};
void PrintTo(const Dialog& d, std::ostream* os) { *os << d.name; }


class WholeDialog : public testing::TestWithParam<Dialog> {};

TEST_P(WholeDialog, MatchesTranscript) {
    const Dialog& d = GetParam();
    const DialogRun r = run_dialog(d.name);
    EXPECT_EQ(r.status, d.status) << r.err;
    EXPECT_EQ(r.out, slurp(kDialogs / (std::string(d.name) + ".out")));
    const fs::path err = kDialogs / (std::string(d.name) + ".err");
    EXPECT_EQ(r.err, fs::exists(err) ? slurp(err) : std::string());
    // The report goes to the printer device and nowhere else.
    const fs::path prn = kDialogs / (std::string(d.name) + ".prn");
    if (fs::exists(prn))
        EXPECT_EQ(slurp(r.dir / "prn.txt"), slurp(prn));
    else
        EXPECT_FALSE(fs::exists(r.dir / "prn.txt"));
    EXPECT_FALSE(fs::exists(r.dir / "PRN.TXT"));
    fs::remove_all(r.dir);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, WholeDialog,
    testing::Values(
        // closed loop, disturbance copied from the control channel, new frequency
        Dialog{"closed_copy", 0},
        // own disturbance channel; both data checks fail once; a bad coefficient
        // list is asked again; report printed
        Dialog{"closed_own", 0},
        // open object (mode 2), report, then a controller with no disturbance channel
        Dialog{"open_mode2", 0},
        // mode 3 takes the open-object path but shows four columns; integrating object
        Dialog{"open_integrating", 0},
        // a failed check of the copied disturbance channel enters it in full;
        // PID: real differentiator refused with K1 = 0, then titled "ПИД-РЕМ. -"
        Dialog{"pid_real", 0},
        // non-numbers and values out of range, each refused and asked again
        Dialog{"refusals", 0},
        // "2,5", "2,1", "1,0", "0,5" at one-value prompts (the gain, the
        // controller's code, K1, the frequency): refused, asked again
        Dialog{"decimal_comma", 0},
        // 1/(s(s+1)^2) under P control with K1 = 2 at FR = 1: the harmonic
        // 7*FR/7 falls on the closed loop's pole j1, refused, FR asked again;
        // a loop at the edge never settles, which the table is told
        Dialog{"edge_of_stability", 0},
        // PI on e^(-s)/(1 + s), K0 = 2, K1 = 3: a table that seems to settle
        // from a loop that runs away, said before the table and in the
        // report; the next controller (K0 = 0.2, K1 = 0.5) holds it: no word
        Dialog{"closed_unstable_delay", 0},
        // the open object 1/(s - 1): its step response runs away
        Dialog{"open_unstable", 0},
        // a disturbance channel 1/(s - 1) of its own under a stable loop:
        // HB keeps that pole
        Dialog{"disturbance_unstable", 0},
        // a disturbance channel 1/(s - 1)^2 of its own over the object
        // 1/((s - 1)(s + 2)) under a stable PI loop: the object takes out one
        // of the double pole, the other stays in HB
        Dialog{"disturbance_double_pole", 0},
        // P control of 0.1/(s-0.3) with K1 = 3: a closed-loop pole at s = 0
        // that the decimals cancel only to their rounding; no final value, so
        // each column is said once and shown as asterisks, on the screen and
        // in the report
        Dialog{"edge_of_static_stability", 0},
        // open object: TP = 1e-40, a run overflowing with KY = 1e38 (back to
        // the object), DT = 1e37 for 40 points, FR = 1e-40 and 1e38, refused
        Dialog{"float_range", 0},
        // closed loop overflowing with KY = 1e38: back to the whole entry
        Dialog{"closed_float_range", 0},
        // stdin closed in the middle of the coefficients
        Dialog{"end_of_input", 2}),
    [](const testing::TestParamInfo<Dialog>& info) { return std::string(info.param.name); });

// "Д", "д", "да" answer yes and "Н", "н", "нет" no, as typed on the Russian
// layout: the whole run is the one the Latin letters give, down to the report.
TEST(RussianAnswers, RunAsTheLatinLetters) {
    // closed_own: both data checks answered no once, the report asked for;
    // closed_copy: the copied channel and a new working frequency.
    for (const std::string name : {"closed_own", "closed_copy"}) {
        SCOPED_TRACE(name);
        const std::string answers =
            console::testing::WithRussianAnswers(slurp(kDialogs / (name + ".in")));
        const DialogRun r = run_dialog(name, {}, &answers);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, slurp(kDialogs / (name + ".out")));
        const fs::path prn = kDialogs / (name + ".prn");
        EXPECT_EQ(fs::exists(r.dir / "prn.txt"), fs::exists(prn));
        if (fs::exists(prn)) {
            EXPECT_EQ(slurp(r.dir / "prn.txt"), slurp(prn));
        }
        fs::remove_all(r.dir);
    }
}

// The report is CP866 text with the method's heading, both channels and a
// four-column table of NT rows.
TEST(PrintedReport, IsCp866WithFourColumns) {
    const DialogRun r = run_dialog("closed_own");
    const std::string prn = slurp(r.dir / "prn.txt");
    fs::remove_all(r.dir);
    std::istringstream lines(prn);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, std::string(20, ' ') + std::string(" МЕТОД АКУЛЬШИНА"_cp));
    EXPECT_NE(prn.find(" Параметры объекта по каналу управления"_cp), std::string::npos);
    EXPECT_NE(prn.find(" Параметры объекта по каналу возмущения"_cp), std::string::npos);
    const std::string header = "      T             HY             HB            HE";
    const std::size_t at = prn.find(header);
    ASSERT_NE(at, std::string::npos);
    lines.str(prn.substr(at + header.size()));
    lines.clear();
    int rows = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        ASSERT_EQ(line.size(), 56u) << line;
        for (int c = 0; c < 4; ++c) {
            const std::string field = line.substr(std::size_t(14 * c), 14);
            char* end = nullptr;
            std::strtod(field.c_str(), &end);
            EXPECT_NE(end, field.c_str()) << field;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 6);  // NT of the fixture
}

// A printer that cannot be reached costs the report, not the dialog: one line
// on stderr, the student told, and the run goes on as it would have.
TEST(PrintedReport, UnavailablePrinterIsSaidAndTheDialogGoesOn) {
    const DialogRun r = run_dialog("open_mode2", "/nonexistent/prn.txt");
    fs::remove_all(r.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // The fixture asks for two reports: each is said once on stderr and once
    // to the student, and without those lines the run is the one that printed.
    const std::string line = "trans_tx: printer: cannot open '/nonexistent/prn.txt': "
                             "No such file or directory\n";
    EXPECT_EQ(r.err, line + line);
    const std::string told = text::to_utf8(dos::kReportNotPrinted) + "\n";
    std::string out = r.out;
    int said = 0;
    for (std::size_t at; (at = out.find(told)) != std::string::npos; ++said) out.erase(at, told.size());
    EXPECT_EQ(said, 2);
    EXPECT_EQ(out, slurp(kDialogs / "open_mode2.out"));
}

TEST(ControllerTitle, FollowsCodeSettingsAndDifferentiator) {
    struct Case {
        int32_t code;
        float K0, K1, K2;
        int32_t diff;
        std::string_view title;
    } cases[] = {
        {1, 0.5f, 1, 0, 1, "    ПИ-    "_cp},
        {1, 0.5f, 0, 0, 1, "     И-    "_cp},
        {1, 0, 1, 0.3f, 1, "    ПД-    "_cp},  // no rule of its own without K0
        {2, 0, 1, 0.3f, 1, "    ПД-    "_cp},
        {2, 0, 1, 0.3f, 2, "  ПД-РЕМ. -"_cp},
        {2, 0, 1, 0, 1, "     П-    "_cp},
        {2, 0.5f, 1, 0.3f, 1, "   ПИД-    "_cp},  // PD code with integral action
        {3, 0.5f, 1, 0.3f, 1, "   ПИД-    "_cp},
        {3, 0.5f, 1, 0.3f, 2, "ПИД-РЕМ. - "_cp},
        {3, 0, 1, 0.3f, 2, "    ПД-    "_cp},
        {4, 0.5f, 1, 0.3f, 1, "   ПИ-Д -  "_cp},
        {4, 0.5f, 1, 0.3f, 2, "ПИ-Д-РЕМ. -"_cp},
        {5, 0.5f, 1, 0.3f, 1, "   И-ПД -  "_cp},
        {5, 0.5f, 1, 0.3f, 2, "И-ПД-РЕМ. -"_cp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller_title(c.code, c.K0, c.K1, c.K2, c.diff), c.title)
            << c.code << ' ' << c.K0 << ' ' << c.K1 << ' ' << c.K2 << ' ' << c.diff;
}

// A signal while the program waits for an answer ends it at once.
TEST(Ending, ASignalAtAPromptEndsTheRun) {
    looplab::console::testing::expect_signals_end_the_run_at_a_prompt((bin_dir() / "trans_tx").string());
}

}  // namespace
}  // namespace looplab::transient_text
