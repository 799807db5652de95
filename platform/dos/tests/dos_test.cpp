// The printer device, the run-time error report, files and program start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"

namespace {

namespace fs = std::filesystem;
namespace dos = looplab::dos;
using namespace looplab::text::literals;

// A fresh folder per test, the printer setting restored afterwards.
class DosTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/looplab_dos_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_cwd_ = fs::current_path();
        if (const char* p = std::getenv("LOOPLAB_PRINTER")) old_printer_ = p;
        unsetenv("LOOPLAB_PRINTER");
        unsetenv("LOOPLAB_PRINTER_CHARSET");
    }
    void TearDown() override {
        fs::current_path(old_cwd_);
        if (old_printer_) setenv("LOOPLAB_PRINTER", old_printer_->c_str(), 1);
        else unsetenv("LOOPLAB_PRINTER");
        unsetenv("LOOPLAB_PRINTER_CHARSET");
        fs::remove_all(dir_);
    }
    static void print(std::string_view bytes) {
        dos::PrinterJob job;
        job.write(bytes);
        EXPECT_TRUE(job.close()) << job.error();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
    fs::path old_cwd_;
    std::optional<std::string> old_printer_;
};

const std::string kReport = std::string(" МЕТОД АКУЛЬШИНА\n"_cp) + "   0.00000    \n";

TEST_F(DosTest, PrinterFileGetsTheBytesAppended) {
    const fs::path out = dir_ / "printer.out";
    setenv("LOOPLAB_PRINTER", out.c_str(), 1);
    print(kReport);
    {
        dos::PrinterJob job;  // a job in several writes, ended by the destructor
        job.write(" a");
        job.write("b\n");
    }
    EXPECT_EQ(dos::read_file(out), kReport + " ab\n");
}

TEST_F(DosTest, PrinterDefaultsToPrnTxtInTheCurrentFolder) {
    fs::current_path(dir_);
    print("one\n");
    setenv("LOOPLAB_PRINTER", "", 1);  // empty counts as unset
    print("two\n");
    EXPECT_EQ(dos::read_file(dir_ / "PRN.TXT"), "one\ntwo\n");
}

TEST_F(DosTest, PrinterThatCannotBeOpenedIsReported) {
    setenv("LOOPLAB_PRINTER", (dir_ / "missing" / "out").c_str(), 1);
    ::testing::internal::CaptureStderr();
    dos::PrinterJob job;
    job.write("lost\n");
    EXPECT_FALSE(job.close());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(job.ok());
    EXPECT_NE(job.error().find("cannot open"), std::string::npos) << job.error();
    EXPECT_NE(err.find("printer: cannot open"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(DosTest, PrinterCommandGetsTheJobAsUtf8) {
    const fs::path out = dir_ / "cmd.out";
    setenv("LOOPLAB_PRINTER", ("|  /bin/cp\t/dev/stdin   " + out.string() + " ").c_str(), 1);
    print(kReport);
    EXPECT_EQ(dos::read_file(out), " МЕТОД АКУЛЬШИНА\n   0.00000    \n");
}

TEST_F(DosTest, PrinterCommandIsNotInterpretedByAShell) {
    fs::current_path(dir_);
    setenv("LOOPLAB_PRINTER", "|/bin/echo a;touch X $(touch Y) `touch Z` >W", 1);
    // echo may exit before it takes the job, so only the absence of files counts here.
    ::testing::internal::CaptureStderr();
    dos::PrinterJob job;
    job.write("job\n");
    job.close();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(entries(), 0u);
}

TEST_F(DosTest, PrinterCommandFailuresAreReportedNotFatal) {
    const std::string big(1 << 20, 'x');
    const struct {
        const char* setting;
        std::string job;
        const char* reason;
    } cases[] = {
        {"|/nonexistent/lp -d x", "job\n", "cannot start /nonexistent/lp"},
        {"|/bin/false", "job\n", "status 1"},
        {"|/bin/true", big, "did not take the whole job"},  // must not die of SIGPIPE
        {"|/bin/true", "job\n", "did not take the whole job"},  // fits in the pipe, read by no one
        {"|", "job\n", "no command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        setenv("LOOPLAB_PRINTER", c.setting, 1);
        ::testing::internal::CaptureStderr();
        dos::PrinterJob job;
        job.write(c.job);
        EXPECT_FALSE(job.close());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(job.error().find(c.reason), std::string::npos) << job.error();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

// A printer command's output is its own: nothing of it reaches the
// program's stdout or stderr, however much it writes, and the last line of
// its stderr (made harmless for a terminal) is in the one line said when the
// job fails.
TEST_F(DosTest, PrinterCommandOutputIsItsOwn) {
    const fs::path script = dir_ / "talks";
    ASSERT_TRUE(dos::write_file_atomic(script, "#!/bin/sh\n"
                                               "case \"$1\" in\n"
                                               "ok) cat > \"$2\"; echo HELLO-FROM-PRINTER; echo noise >&2 ;;\n"
                                               "fails) cat > /dev/null; echo first >&2;"
                                               " printf 'no \\033[31mpaper\\n\\n' >&2; exit 4 ;;\n"
                                               "floods) cat > \"$2\"; head -c 30000000 /dev/zero;"
                                               " head -c 30000000 /dev/zero >&2 ;;\n"
                                               "esac\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    const fs::path got = dir_ / "got";
    const struct {
        const char* mode;
        bool printed;
        const char* said;  // in the error, "" when printed
    } cases[] = {
        {"ok", true, ""},
        {"fails", false, "ended with status 4: no ?[31mpaper"},
        {"floods", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(got);
        setenv("LOOPLAB_PRINTER", ("|" + script.string() + " " + c.mode + " " + got.string()).c_str(), 1);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        dos::PrinterJob job;
        job.write(kReport);
        const bool printed = job.close();
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, c.printed) << job.error();
        EXPECT_EQ(out, "");
        if (c.printed) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(dos::read_file(got), looplab::text::to_utf8(kReport));
        } else {
            EXPECT_NE(job.error().find(c.said), std::string::npos) << job.error();
            EXPECT_EQ(err, dos::program_name() + ": printer: " + job.error() + "\n");
        }
    }
}

// A command that leaves something running in a session of its own does not
// keep the program's output open: a reader of the program's output (the
// program run as "prog 2>&1 | cat") sees its end when the program ends.
TEST_F(DosTest, PrinterCommandsChildDoesNotHoldTheProgramsOutput) {
    const fs::path script = dir_ / "leaves";
    const fs::path pid_file = dir_ / "left.pid";
    ASSERT_TRUE(dos::write_file_atomic(script, "#!/bin/sh\ncat > /dev/null\nsetsid sleep 60 &\n"
                                               "echo $! > \"$1\"\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    setenv("LOOPLAB_PRINTER", ("|" + script.string() + " " + pid_file.string()).c_str(), 1);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        close(output[1]);
        _exit(dos::print_report(kReport, nullptr) ? 0 : 1);
    }
    close(output[1]);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The end of the output must come at once; a held pipe would never end.
    pollfd end{output[0], POLLIN, 0};
    const int ready = poll(&end, 1, 10000);
    char c;
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(ready == 1 ? ::read(output[0], &c, 1) : -1, 0) << "the program's output is still held";
    close(output[0]);
    const std::string left = dos::read_file(pid_file).value_or("");
    ASSERT_FALSE(left.empty());
    kill(std::stoi(left), SIGKILL);
}

TEST_F(DosTest, PrintReportTellsTheStudentOnlyWhenItFails) {
    std::vector<std::string> told;
    const auto tell = [&told](std::string_view line) { told.emplace_back(line); };
    const fs::path out = dir_ / "printer.out";
    setenv("LOOPLAB_PRINTER", out.c_str(), 1);
    EXPECT_TRUE(dos::print_report(kReport, tell));
    EXPECT_EQ(dos::read_file(out), kReport);
    EXPECT_TRUE(told.empty());

    setenv("LOOPLAB_PRINTER", (dir_ / "missing" / "out").c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dos::print_report(kReport, tell));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, std::vector<std::string>{std::string(" Отчет не напечатан: принтер недоступен."_cp)});
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A printer file gets the report in the charset asked for, with the same line
// ends; a command always gets UTF-8.
TEST_F(DosTest, PrinterCharsetOfAFile) {
    const std::string report = std::string(" МЕТОД АКУЛЬШИНА\r\n"_cp) + "   0.00000\r\n\f";
    const std::string utf8 = " МЕТОД АКУЛЬШИНА\r\n   0.00000\r\n\f";
    const struct {
        const char* charset;  // nullptr: unset
        bool in_utf8;
        bool said;
    } cases[] = {
        {nullptr, false, false}, {"", false, false},      {"cp866", false, false},
        {"CP866", false, false}, {"utf-8", true, false},  {"UTF-8", true, false},
        {"koi8-r", false, true}, {"utf8x", false, true},
    };
    const fs::path out = dir_ / "printer.out";
    setenv("LOOPLAB_PRINTER", out.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset ? c.charset : "unset");
        if (c.charset) setenv("LOOPLAB_PRINTER_CHARSET", c.charset, 1);
        else unsetenv("LOOPLAB_PRINTER_CHARSET");
        fs::remove(out);
        ::testing::internal::CaptureStderr();
        print(report);
        print(report);  // a wrong value is said once, not at every job
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(dos::read_file(out), c.in_utf8 ? utf8 + utf8 : report + report);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.said ? 1 : 0) << err;
        if (c.said) {
            EXPECT_NE(err.find("LOOPLAB_PRINTER_CHARSET"), std::string::npos) << err;
        }
    }
    const fs::path cmd_out = dir_ / "cmd.out";
    setenv("LOOPLAB_PRINTER", ("|/bin/cp /dev/stdin " + cmd_out.string()).c_str(), 1);
    for (const char* charset : {"cp866", "utf-8"}) {
        setenv("LOOPLAB_PRINTER_CHARSET", charset, 1);
        print(report);
        EXPECT_EQ(dos::read_file(cmd_out), utf8) << charset;
    }
}

// Whether pid is gone (a zombie left to init counts as gone).
bool process_gone(pid_t pid) {
    const std::string stat = dos::read_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const std::size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z");
}

// A command that never ends, whether it takes the job or not, holds the
// program 10 s; then it is ended with what it started, even when it ignores
// SIGTERM, and the job fails.
TEST_F(DosTest, PrinterCommandThatNeverEndsIsStoppedAfterTenSeconds) {
    const fs::path script = dir_ / "stuck";
    ASSERT_TRUE(dos::write_file_atomic(script, "#!/bin/sh\ntrap '' TERM\n/bin/sleep 100000 &\n"
                                               "echo $! > \"$1\"\nwait\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    const struct {
        const char* what;
        std::string job;
        fs::path pid_file;
    } cases[] = {
        {"takes nothing", std::string(1 << 20, 'x'), dir_ / "full.pid"},  // more than a pipe holds
        {"never ends", "job\n", dir_ / "taken.pid"},
    };
    // Both at once, so the test waits the bound only once.
    std::vector<std::unique_ptr<dos::PrinterJob>> jobs;
    for (const auto& c : cases) {
        setenv("LOOPLAB_PRINTER", ("|" + script.string() + " " + c.pid_file.string()).c_str(), 1);
        jobs.push_back(std::make_unique<dos::PrinterJob>());
        jobs.back()->write(c.job);
    }
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::chrono::steady_clock::duration> took(jobs.size());
    std::vector<bool> ok(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] {
            ok[i] = jobs[i]->close();
            took[i] = std::chrono::steady_clock::now() - start;
        });
    for (auto& t : threads) t.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_FALSE(ok[i]);
        EXPECT_NE(jobs[i]->error().find("did not finish within 10 s"), std::string::npos) << jobs[i]->error();
        EXPECT_GE(took[i], std::chrono::seconds(10));
        EXPECT_LT(took[i], std::chrono::seconds(16));  // 10 s, 1 s of grace, room for a loaded machine
        const std::string pid = dos::read_file(cases[i].pid_file).value_or("");
        ASSERT_FALSE(pid.empty());
        // A killed process may take a moment to die on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!process_gone(std::stoi(pid)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(process_gone(std::stoi(pid))) << "what the command started is ended too";
    }
}

// Programs printing to one file at the same time: every job comes out whole.
TEST_F(DosTest, ConcurrentJobsOnOneFileStayWhole) {
    const fs::path out = dir_ / "printer.out";
    setenv("LOOPLAB_PRINTER", out.c_str(), 1);
    constexpr int kJobs = 24, kLines = 200;
    std::vector<pid_t> children;
    for (int j = 0; j < kJobs; ++j) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dos::PrinterJob job;  // a line per write, as a report is sent
            for (int i = 0; i < kLines; ++i)
                job.write("job " + std::to_string(j) + " line " + std::to_string(i) + "\n");
            _exit(job.close() ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = dos::read_file(out).value_or("");
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    for (int j = 0; j < kJobs; ++j) {
        ASSERT_TRUE(std::getline(lines, line));
        const std::string job = line.substr(0, line.find(" line "));
        ++count;
        for (int i = 1; i < kLines; ++i, ++count) {
            ASSERT_TRUE(std::getline(lines, line));
            ASSERT_EQ(line, job + " line " + std::to_string(i)) << "after " << count << " lines";
        }
    }
    EXPECT_FALSE(std::getline(lines, line));
}

// A FIFO as the printer: read, it gets the job; with no reader, or a reader
// that takes nothing, the job gives up within seconds with one stderr line.
TEST_F(DosTest, PrinterFifoGetsTheJobOrGivesUp) {
    const fs::path fifo = dir_ / "lp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("LOOPLAB_PRINTER", fifo.c_str(), 1);

    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // Read as a printer spooler would, until the job closes its end
        // (read_file takes regular files only).
        const int fd = open(fifo.c_str(), O_RDONLY);
        std::string got;
        char buf[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
        _exit(got == kReport ? 0 : 1);
    }
    print(kReport);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got the job";

    // The job must give up in a few seconds, said in one line.
    const auto gives_up = [](const std::string& bytes, const char* reason) {
        SCOPED_TRACE(reason);
        ::testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        dos::PrinterJob job;
        job.write(bytes);
        EXPECT_FALSE(job.close());
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The 3 seconds the README gives a FIFO.
        EXPECT_GE(took, std::chrono::milliseconds(2900));
        EXPECT_LT(took, std::chrono::seconds(6));
        EXPECT_NE(job.error().find(reason), std::string::npos) << job.error();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    };
    gives_up(kReport, "nothing reads");
    const int idle = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // open, never read
    ASSERT_GE(idle, 0);
    gives_up(std::string(1 << 20, 'x'), "takes nothing more");  // more than a pipe holds
    close(idle);
}

// ---- Run-time errors -------------------------------------------------------

volatile float g_zero = 0.0f;
volatile float g_one = 1.0f;
volatile float g_big = 1e38f;
volatile int g_int_zero = 0;
volatile int g_int_seven = 7;
volatile float g_sink;  // keeps the faulting operations from being dropped

void restore_screen() { (void)!write(2, "restored\n", 9); }

// Each fault as the processor traps it and as the programs' own checks find
// it: the same line and status either way.  Without hardware traps (a
// browser, LOOPLAB_FP_TRAPS=off) only the checks are left, and an unchecked
// float fault just goes on.
TEST(RuntimeErrorDeathTest, TrapsAndChecksEndWithTheReport) {
    const struct {
        void (*trapped)();
        void (*checked)();
        int code;
        const char* line;
    } cases[] = {
        {[] { g_sink = g_one / g_zero; }, [] { g_sink = dos::checked_quotient(g_one, g_zero); }, 200,
         "Run-time error 200: Division by zero"},
        {[] { g_sink = g_big * g_big; }, [] { g_sink = dos::checked(g_big * g_big); }, 205,
         "Run-time error 205: Floating point overflow"},
        {[] { g_sink = g_zero / g_zero; }, [] { g_sink = dos::checked_quotient(g_zero, g_zero); }, 207,
         "Run-time error 207: Invalid floating point operation"},
        {[] { g_sink = std::sqrt(g_zero - g_one); }, [] { g_sink = dos::checked(std::sqrt(g_zero - g_one)); },
         207, "Run-time error 207: Invalid"},
        {[] { double d = g_big; g_sink = float(d * 10); }, [] { double d = g_big; g_sink = dos::checked(float(d * 10)); },
         205, "Run-time error 205"},
        // Integer division traps on every platform.
        {[] { g_sink = float(g_int_seven / g_int_zero); }, nullptr, 200, "Run-time error 200: Division by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (void (*fault)() : {c.trapped, c.checked}) {
            if (fault == nullptr || (fault == c.trapped && c.checked && !dos::hardware_fp_faults())) continue;
            const auto run = [&] {
                dos::set_screen_restorer(restore_screen);
                dos::enable_fp_traps();
                fault();
                std::exit(0);
            };
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.code), std::string("restored\n") + c.line);
        }
    }
}

TEST(RuntimeErrorDeathTest, WithoutHardwareTrapsAFloatFaultGoesOn) {
    if (dos::hardware_fp_faults()) GTEST_SKIP() << "the processor traps here";
    const auto run = [] {
        dos::enable_fp_traps();
        g_sink = g_big * g_big;
        std::exit(std::isinf(g_sink) ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// A guard takes every fault of its scope, the checked ones and (where the
// platform has them) those of the flags, and gives them back as a code.
TEST(FaultGuard, CatchesCheckedAndFlaggedFaults) {
    {
        dos::FaultGuard outer;
        {
            dos::FaultGuard guard;
            EXPECT_EQ(dos::checked_quotient(1.0, 0.0), 0.0);
            (void)dos::checked(std::sqrt(double(g_zero) - 1));
            EXPECT_TRUE(guard.faulted());
            EXPECT_EQ(guard.code(), 200) << "the first fault is kept";
            guard.clear();
            EXPECT_FALSE(guard.faulted());
            g_sink = g_big * g_big;  // unchecked: only the flags see it
            EXPECT_EQ(guard.code(), dos::hardware_fp_faults() ? 205 : 0);
        }
        EXPECT_FALSE(outer.faulted()) << "an inner guard keeps its faults to itself";
        (void)dos::checked(double(g_zero) / 0.0);
        EXPECT_EQ(outer.code(), 207);
    }
    // No guard left: a checked fault ends the program.
    EXPECT_EXIT((void)dos::checked(std::numeric_limits<float>::infinity()), ::testing::ExitedWithCode(205),
                "Run-time error 205");
}

// Each kind of fault comes back as its code: the checked ones on every
// platform, the flagged ones where there are flags (0 where there are none),
// and a flag raised before a check found the same fault names it first (the
// infinity of a division by zero is a division by zero, not an overflow).
TEST(FaultGuard, GivesEachKindItsCode) {
    const bool flags = dos::hardware_fp_faults();
    const struct {
        const char* what;
        void (*fault)();
        int code, without_flags;
    } cases[] = {
        {"checked division by zero", [] { g_sink = dos::checked_quotient(g_one, g_zero); }, 200, 200},
        {"checked 0/0", [] { g_sink = dos::checked_quotient(g_zero, g_zero); }, 207, 207},
        {"checked infinity", [] { g_sink = dos::checked(g_big * g_big); }, 205, 205},
        {"checked NaN", [] { g_sink = dos::checked(std::sqrt(g_zero - g_one)); }, 207, 207},
        {"flagged division by zero", [] { g_sink = g_one / g_zero; }, 200, 0},
        {"flagged overflow", [] { g_sink = g_big * g_big; }, 205, 0},
        {"flagged invalid operation", [] { g_sink = g_zero / g_zero; }, 207, 0},
        {"flagged division by zero before flagged overflow",
         [] {
             g_sink = g_big * g_big;
             g_sink = g_one / g_zero;
         },
         200, 0},
        {"division by zero found by a check of its infinity", [] { g_sink = dos::checked(g_one / g_zero); },
         200, 205},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const dos::FaultGuard guard;
        c.fault();
        EXPECT_EQ(guard.code(), flags ? c.code : c.without_flags);
    }
}

// A guard for code that finds its faults itself takes those and leaves the
// flags alone, to the guard outside it.
TEST(FaultGuard, InCodeOnlyTakesTheCheckedFaultsAlone) {
    const dos::FaultGuard outer;
    {
        const dos::FaultGuard inner(dos::InCodeOnly{});
        g_sink = g_big * g_big;
        EXPECT_FALSE(inner.faulted()) << "the flags are not its own";
        g_sink = dos::checked_quotient(g_one, g_zero);
        EXPECT_EQ(inner.code(), 200);
    }
    EXPECT_EQ(outer.code(), dos::hardware_fp_faults() ? 205 : 0);
}

// A guard inside one whose scope has already raised a flag starts clear and
// gives that flag back when it ends.
TEST(FaultGuard, AnInnerGuardStartsClearAndLeavesTheOuterFlags) {
    const dos::FaultGuard outer;
    g_sink = g_big * g_big;
    {
        const dos::FaultGuard inner;
        EXPECT_FALSE(inner.faulted());
        g_sink = g_one / g_zero;
        EXPECT_EQ(inner.code(), dos::hardware_fp_faults() ? 200 : 0);
    }
    EXPECT_EQ(outer.code(), dos::hardware_fp_faults() ? 205 : 0) << "the overflow alone, as before";
}

TEST(RuntimeErrorDeathTest, ReportFromOrdinaryCode) {
    const auto run = [] {
        dos::set_screen_restorer(restore_screen);
        dos::runtime_error(205);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(205),
                "^restored\nRun-time error 205: Floating point overflow\n$");
}

TEST(RuntimeError, NoTrapBeforeEnabling) {
    // Division by zero stays quiet IEEE arithmetic until a program opts in.
    EXPECT_TRUE(std::isinf(g_one / g_zero));
}

// ---- Files -----------------------------------------------------------------

// A replaced file keeps its mode and a new one follows the umask, but the
// owner can always read and write what was written.
TEST_F(DosTest, AtomicWriteKeepsThePermissionsTheOwnerCanUse) {
    const struct {
        int old_mode;  // -1: no file before
        mode_t umask;
        mode_t want;
    } cases[] = {
        {0640, 022, 0640}, {0000, 022, 0600}, {0444, 022, 0644}, {0, 0777, 0600},
        {-1, 022, 0644},   {-1, 0777, 0600},  {-1, 0277, 0600},
    };
    for (const bool sync : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << (sync ? "synced" : "unsynced") << " old " << std::oct
                                              << c.old_mode << " umask " << c.umask);
            const fs::path f = dir_ / "w.dat";
            if (c.old_mode >= 0) {
                ASSERT_TRUE(dos::write_file_atomic(f, "old", sync));
                ASSERT_EQ(chmod(f.c_str(), mode_t(c.old_mode)), 0);
            }
            const mode_t old_mask = umask(c.umask);
            const bool written = dos::write_file_atomic(f, std::string("new\0data", 8), sync);
            umask(old_mask);
            ASSERT_TRUE(written);
            EXPECT_EQ(dos::read_file(f), std::string("new\0data", 8));
            struct stat st;
            ASSERT_EQ(stat(f.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.want);
            EXPECT_EQ(entries(), 1u);  // no temporary file left behind
            fs::remove(f);
        }
        EXPECT_FALSE(dos::write_file_atomic(dir_ / "missing" / "w.dat", "x", sync));
    }
    // A new file beside the others, and a printer file the program makes or
    // appends to, follow the same rule.
    const mode_t old_mask = umask(0777);
    EXPECT_TRUE(dos::write_file_new(dir_ / "shot.png", "png"));
    setenv("LOOPLAB_PRINTER", (dir_ / "made.prn").c_str(), 1);
    print("made\n");
    umask(old_mask);
    ASSERT_TRUE(dos::write_file_atomic(dir_ / "kept.prn", "old\n"));
    ASSERT_EQ(chmod((dir_ / "kept.prn").c_str(), 0200), 0);
    setenv("LOOPLAB_PRINTER", (dir_ / "kept.prn").c_str(), 1);
    print("more\n");
    for (const auto& [name, want] : {std::pair<const char*, mode_t>{"shot.png", 0600}, {"made.prn", 0600}, {"kept.prn", 0600}}) {
        struct stat st;
        ASSERT_EQ(stat((dir_ / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, want) << name;
    }
    EXPECT_EQ(dos::read_file(dir_ / "kept.prn"), "old\nmore\n");
}

TEST_F(DosTest, AtomicWriteFailureLeavesTheOldFile) {
    const fs::path f = dir_ / "PID.dat";
    ASSERT_TRUE(dos::write_file_atomic(f, "old settings\n"));
    // In a child: a file-size limit makes the write fail half way.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {16, 16};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(dos::write_file_atomic(f, std::string(4096, 'n')) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
    EXPECT_EQ(dos::read_file(f), "old settings\n");
    EXPECT_EQ(entries(), 1u);
}

// What a killed run left of its replacement is removed by the next one: a
// plain file of that name that no writer holds (a writer locks its temporary
// for its whole life), whatever its age; an empty one only once it is a few
// seconds old (its writer may not have locked it yet).  Nothing else is
// touched.
TEST_F(DosTest, AtomicWriteRemovesLeftoversOfItsOwnName) {
    const auto make = [this](const std::string& name, bool old, const char* text = "half") {
        const fs::path p = dir_ / name;
        std::ofstream(p) << text;
        if (old) fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    };
    make(".d_#@$.dat.aB3xYz", true);   // left by a killed run long ago: goes
    make(".d_#@$.dat.K1lled", false);  // left by a run killed just now: goes
    make(".d_#@$.dat.Q1w2E3", false);  // a run writing now, locked below: stays
    make(".d_#@$.dat.Em9ty0", false, "");  // just made, perhaps not locked yet: stays
    make(".d_#@$.dat.Em9ty1", true, "");   // empty and old: goes
    make(".other.dat.aB3xYz", true);   // another file's: stays
    make(".d_#@$.dat.aB3xYz7", true);  // not a temporary's name: stays
    make("d_#@$.dat.aB3xYz", true);    // not hidden: stays
    fs::create_directory(dir_ / ".d_#@$.dat.Dir123");
    fs::last_write_time(dir_ / ".d_#@$.dat.Dir123",
                        fs::file_time_type::clock::now() - std::chrono::minutes(2));
    make("target", true);
    fs::create_symlink(dir_ / "target", dir_ / ".d_#@$.dat.Link12");  // never followed
    // The live writer is another process: its lock is what tells.
    const std::string held = (dir_ / ".d_#@$.dat.Q1w2E3").string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(held.c_str(), O_RDONLY);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
        (void)!::write(ready[1], locked ? "y" : "n", 1);
        pause();
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    const bool written = dos::write_file_atomic(dir_ / "d_#@$.dat", "task\n");
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(written);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{".d_#@$.dat.Q1w2E3", ".d_#@$.dat.Em9ty0", ".other.dat.aB3xYz",
                                           ".d_#@$.dat.aB3xYz7", "d_#@$.dat.aB3xYz",
                                           ".d_#@$.dat.Dir123", "target", ".d_#@$.dat.Link12",
                                           "d_#@$.dat"}));
    EXPECT_EQ(dos::read_file(dir_ / "target"), "half");
}

TEST_F(DosTest, NewFileIsWrittenWholeAndNeverReplacesOne) {
    const fs::path f = dir_ / "picture.png";
    ASSERT_TRUE(dos::write_file_new(f, std::string("png\0data", 8)));
    EXPECT_EQ(dos::read_file(f), std::string("png\0data", 8));
    errno = 0;
    EXPECT_FALSE(dos::write_file_new(f, "other"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dos::read_file(f), std::string("png\0data", 8));
    EXPECT_EQ(entries(), 1u);  // no temporary file left behind
    EXPECT_FALSE(dos::write_file_new(dir_ / "missing" / "x.png", "x"));
    EXPECT_NE(errno, EEXIST);
}

TEST_F(DosTest, AppendAddsToAFileAndMakesNone) {
    const fs::path f = dir_ / "events.log";
    ASSERT_TRUE(dos::write_file_atomic(f, "0 dump a\n", false));
    EXPECT_TRUE(dos::append_file(f, "5 sound 500\n"));
    EXPECT_TRUE(dos::append_file(f, ""));
    EXPECT_TRUE(dos::append_file(f, "9 dump b\n"));
    EXPECT_EQ(dos::read_file(f), "0 dump a\n5 sound 500\n9 dump b\n");
    EXPECT_FALSE(dos::append_file(dir_ / "gone.log", "x"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(dir_ / "gone.log"));
    EXPECT_FALSE(dos::append_file(dir_, "x")) << "a folder";
}

TEST_F(DosTest, ReadFileRefusesWhatIsNoFile) {
    EXPECT_EQ(dos::read_file(dir_ / "none"), std::nullopt);
    EXPECT_EQ(dos::read_file(dir_), std::nullopt);
}

// Only a regular file is read.  A FIFO with no writer would wait for one for
// ever and a device such as /dev/zero never ends: both fail at once, as a
// file that cannot be read.  A regular file, also through a link, still reads.
TEST_F(DosTest, ReadFileReadsOnlyRegularFilesAndNeverWaits) {
    const fs::path fifo = dir_ / "d_#@$.dat", zero = dir_ / "w.dat", plain = dir_ / "plain.dat",
                   link = dir_ / "link.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zero);
    std::ofstream(plain, std::ios::binary) << "1\n2\n";
    fs::create_symlink(plain, link);
    const struct {
        fs::path path;
        std::optional<std::string> want;
    } cases[] = {{fifo, std::nullopt}, {zero, std::nullopt}, {plain, "1\n2\n"}, {link, "1\n2\n"}};
    for (const auto& c : cases) {
        // In a child with an alarm, so that a read that would wait or never
        // end fails the case (and /dev/zero fills no more than two seconds'
        // worth of memory) instead of holding up the tests.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(2);
            _exit(dos::read_file(c.path) == c.want ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << ": status " << status;
    }
}

// A file that is there but cannot be read is told apart from one that is not
// there (or is no file): the first is said to the student, the second is not.
TEST_F(DosTest, ReadFileCheckedSaysWhyAFileIsNotRead) {
    const fs::path plain = dir_ / "plain.dat", locked = dir_ / "locked.dat", fifo = dir_ / "fifo.dat";
    std::ofstream(plain) << "1\n";
    std::ofstream(locked) << "2.5\n";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    const struct {
        fs::path path;
        dos::ReadFailure kind;
        int error;
    } cases[] = {
        {plain, dos::ReadFailure::kNone, 0},
        {dir_ / "none", dos::ReadFailure::kMissing, ENOENT},
        {plain / "below", dos::ReadFailure::kMissing, ENOTDIR},
        {dir_, dos::ReadFailure::kMissing, EISDIR},
        {fifo, dos::ReadFailure::kMissing, EINVAL},
        {locked, dos::ReadFailure::kUnreadable, EACCES},
    };
    // Root reads every file: the cases are read by an unprivileged user.
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0 && !nobody) GTEST_SKIP() << "no user nobody to read as";
    if (nobody) {
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (nobody && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(2);
            const dos::FileRead got = dos::read_file_checked(c.path);
            const bool right = got.kind == c.kind && got.error == c.error &&
                               (c.kind != dos::ReadFailure::kNone || got.bytes == "1\n");
            _exit(right ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

// A replaced file that is a symbolic link is written through to the end of
// its chain, in that file's folder; the links stay and keep their targets'
// modes.  A chain that cannot be followed fails and changes nothing, and so
// does a link a stranger put into a shared sticky folder.
TEST_F(DosTest, AtomicWriteGoesThroughSymbolicLinks) {
    fs::create_directories(dir_ / "kept");
    fs::create_directories(dir_ / "shared");
    ASSERT_EQ(chmod((dir_ / "shared").c_str(), 01777), 0);
    std::ofstream(dir_ / "kept" / "w.dat") << "old\n";
    ASSERT_EQ(chmod((dir_ / "kept" / "w.dat").c_str(), 0640), 0);
    fs::create_symlink("kept/w.dat", dir_ / "relative");
    fs::create_symlink(dir_ / "relative", dir_ / "chained");
    fs::create_symlink("kept/new.dat", dir_ / "dangling");
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    std::ofstream(dir_ / "kept" / "stranger.dat") << "ours\n";
    fs::create_symlink(dir_ / "kept" / "stranger.dat", dir_ / "shared" / "planted");
    fs::create_symlink(dir_ / "kept" / "w.dat", dir_ / "shared" / "own");
    const passwd* nobody = getpwnam("nobody");
    const bool can_plant = geteuid() == 0 && nobody &&
                           lchown((dir_ / "shared" / "planted").c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    const struct {
        const char* link;
        fs::path target;  // empty: the write fails
        int error;
        std::string left;  // what the target (or the file it must not reach) holds afterwards
    } cases[] = {
        {"relative", dir_ / "kept" / "w.dat", 0, "relative\n"},
        {"chained", dir_ / "kept" / "w.dat", 0, "chained\n"},
        {"dangling", dir_ / "kept" / "new.dat", 0, "dangling\n"},
        {"loop1", {}, ELOOP, ""},
        {"shared/own", dir_ / "kept" / "w.dat", 0, "shared/own\n"},
        {"shared/planted", {}, EACCES, "ours\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        if (std::string(c.link) == "shared/planted" && !can_plant) continue;  // only root can plant one
        errno = 0;
        const bool written = dos::write_file_atomic(dir_ / c.link, std::string(c.link) + "\n");
        EXPECT_EQ(written, !c.target.empty());
        EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
        if (c.target.empty()) {
            EXPECT_EQ(errno, c.error);
            if (!c.left.empty()) {
                EXPECT_EQ(dos::read_file(dir_ / "kept" / "stranger.dat"), c.left);
            }
            continue;
        }
        EXPECT_EQ(dos::read_file(c.target), c.left);
        struct stat st;
        ASSERT_EQ(lstat(c.target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
    struct stat st;
    ASSERT_EQ(stat((dir_ / "kept" / "w.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the target keeps its mode";
    for (const fs::path& d : {dir_, dir_ / "kept", dir_ / "shared"})
        for (const auto& e : fs::directory_iterator(d))
            EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary left: " << e.path();
}

// Every way out of a run goes through the same end: the hooks newest first,
// then the status.  A signal only records itself and ends the run at the
// next look; one ignored at the start stays ignored.
int g_hook_fd = -1;
void hook_a() { (void)!::write(g_hook_fd, "a", 1); }
void hook_b() { (void)!::write(g_hook_fd, "b", 1); }

TEST(EndOfRun, EveryEndRunsTheHooksOnceNewestFirst) {
    enum class How { kSignal, kIgnoredSignal, kEndRun, kExit };
    const struct {
        const char* what;
        How how;
        int sig;
        int status;
        const char* seen;  // '+' is the program still running after the signal
    } cases[] = {
        {"SIGTERM", How::kSignal, SIGTERM, 128 + SIGTERM, "+ba"},
        {"SIGHUP", How::kSignal, SIGHUP, 128 + SIGHUP, "+ba"},
        {"SIGINT", How::kSignal, SIGINT, 128 + SIGINT, "+ba"},
        {"SIGHUP ignored at the start", How::kIgnoredSignal, SIGHUP, 5, "+ba"},
        {"end_run", How::kEndRun, 0, 5, "ba"},
        {"exit", How::kExit, 0, 6, "ba"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int seen[2];
        ASSERT_EQ(pipe(seen), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(seen[0]);
            g_hook_fd = seen[1];
            if (c.how == How::kIgnoredSignal) signal(c.sig, SIG_IGN);
            dos::at_end_of_run(hook_a);
            dos::at_end_of_run(hook_b);
            dos::end_on_signals();
            if (c.sig != 0) {
                raise(c.sig);
                (void)!::write(g_hook_fd, "+", 1);
                dos::end_run_on_signal();
            }
            if (c.how == How::kExit) std::exit(6);
            dos::end_run(5);
        }
        close(seen[1]);
        std::string got;
        char ch;
        while (::read(seen[0], &ch, 1) == 1) got += ch;
        close(seen[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(got, c.seen);
    }
}

// ---- Programs and environment ----------------------------------------------

TEST_F(DosTest, RunProgramStatuses) {
    EXPECT_EQ(dos::run_program("/bin/true", {}).exit_status, 0);
    EXPECT_EQ(dos::run_program("/bin/false", {}).exit_status, 1);
    EXPECT_EQ(dos::run_program("/bin/sh", {"-c", "exit 7"}).exit_status, 7);
    EXPECT_EQ(dos::run_program("/bin/sh", {"-c", "kill -9 $$"}).exit_status, 128 + 9);
}

TEST_F(DosTest, RunProgramThatCannotStart) {
    fs::current_path(dir_);
    const fs::path text = dir_ / "not_a_program";
    ASSERT_TRUE(dos::write_file_atomic(text, "hello\n"));
    const struct {
        fs::path exe;
        const char* reason;
    } cases[] = {
        {"/nonexistent/osc_f1", "No such file"},
        {"true", "No such file"},  // no PATH lookup
        {text, "Permission denied"},
    };
    for (const auto& c : cases) {
        const dos::ProgramExit run = dos::run_program(c.exe, {});
        EXPECT_EQ(run.exit_status, -1) << c.exe;
        EXPECT_NE(run.line.find(c.reason), std::string::npos) << run.line;
    }
    EXPECT_EQ(dos::run_program("/nonexistent", {}).exit_status, -1);
}

TEST(Dos, OwnExecutableDirAndEnvironment) {
    EXPECT_TRUE(fs::exists(dos::own_executable_dir() / "dos_tests"));
    EXPECT_EQ(dos::program_name(), "dos_tests");
    setenv("LOOPLAB_TEST_VAR", "", 1);
    EXPECT_EQ(dos::get_env("LOOPLAB_TEST_VAR"), "");
    unsetenv("LOOPLAB_TEST_VAR");
    EXPECT_EQ(dos::get_env("LOOPLAB_TEST_VAR"), std::nullopt);
}

}  // namespace
