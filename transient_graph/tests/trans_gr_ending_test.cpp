// How a run of trans_gr ends when it is told to from outside (a signal,
// nohup), and what it does with settings files it cannot read or that are
// links: the real program, headless, in a folder of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/screen/tests/support/program_run.h"
#include "platform/text/cp866.h"
#include "transient_graph/files.h"
#include "transient_graph/state.h"

namespace trans_gr_ending_test {
namespace {

namespace fs = std::filesystem;
namespace tg = looplab::transient_graph;
using namespace looplab::screen::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The program looks at a recorded signal at least four times a second; the
// bound leaves room for a loaded machine and a sanitizer build.
constexpr auto kEndBound = 3s;

const std::string kRun = "Down*5 Enter\n";  // "РАСЧЕТ" from item 1
// From a run on the defaults (20 rows, two table pages) to the printout.
const std::string kToPrint = "Enter*4\nEnter\n";

class TransGrEnding : public ProgramRun {
protected:
    TransGrEnding() : ProgramRun("trans_gr") {}

    // A printer command that says who it is once started and never ends.
    fs::path stuck_printer() const {
        const fs::path p = dir_ / "stuck";
        std::ofstream(p) << "#!/bin/sh\necho $$ > printer.pid.new\nmv printer.pid.new printer.pid\n"
                            "exec sleep 100000\n";
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    bool wait_for_file(const std::string& name, std::chrono::milliseconds bound = 20s) const {
        const auto until = Clock::now() + bound;
        while (!fs::exists(dir_ / name) && Clock::now() < until) std::this_thread::sleep_for(10ms);
        return fs::exists(dir_ / name);
    }
    // Hidden entries of the folder and of its dumps: the temporaries of the
    // program's atomic writes are the only ones there can be.
    std::vector<std::string> hidden() const {
        std::vector<std::string> found;
        for (const fs::path& d : {dir_, dir_ / "dumps"}) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(d, ec))
                if (e.path().filename().string()[0] == '.') found.push_back(e.path().string());
        }
        return found;
    }
    static bool process_gone(pid_t pid) {
        const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t paren = stat.rfind(')');
        return stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z");
    }
    // Still running (not ended, not a zombie waiting to be reaped).
    static bool running(const Child& c) { return c.running() && !process_gone(c.pid()); }
};

// A signal at any moment of a run (the start, the screen's start, saving the
// settings over and over, a calculation, a printout waiting for its command)
// ends it with 128 + the signal within the bound: the printer command ended
// with it, every file whole, no temporary left.
TEST_F(TransGrEnding, ASignalAtEachStageEndsTheRunWholeAndClean) {
    // Each Esc leaves the object's screen and saves it.
    std::string script;
    for (int i = 0; i < 80; ++i) script += "Enter Esc\n";
    script += kRun + kToPrint + "Esc\n";
    const std::string printer = "|" + stuck_printer().string();
    const struct {
        int sig;
        int after_ms;  // -1: once the printout waits for its command
    } cases[] = {
        {SIGTERM, 0}, {SIGHUP, 3}, {SIGINT, 10}, {SIGTERM, 25}, {SIGHUP, 50},
        {SIGINT, 80}, {SIGTERM, 120}, {SIGTERM, -1}, {SIGHUP, -1}, {SIGINT, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + " after " + std::to_string(c.after_ms) + " ms");
        fs::remove(dir_ / "printer.pid");
        Child run = start_run(script, {{"LOOPLAB_PRINTER", printer}});
        if (c.after_ms >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.after_ms));
        else ASSERT_TRUE(wait_for_file("printer.pid")) << err();
        const auto sent = Clock::now();
        ASSERT_EQ(kill(run.pid(), c.sig), 0);
        const int status = run.wait(20s);
        const auto took = Clock::now() - sent;
        if (status == 3) {
            // A machine so fast the script ran out first; nothing to see here.
            ADD_FAILURE() << "the run ended before the signal: " << err();
            continue;
        }
        EXPECT_EQ(status, 128 + c.sig) << err();
        EXPECT_LT(took, kEndBound);
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        // The object file, when the run got as far as saving it, is whole.
        if (fs::exists(dir_ / "w.dat")) {
            tg::TransferFunction w = tg::FreshState().object;
            EXPECT_TRUE(tg::ParseObject("w.dat", file("w.dat"), w).ok()) << file("w.dat");
        }
        if (c.after_ms < 0) {
            EXPECT_TRUE(process_gone(std::stoi(file("printer.pid")))) << "the printer command went with the run";
            EXPECT_EQ(err(), "");
            const Picture exit = picture("exit");
            EXPECT_EQ(exit.width, 640) << "the exit dump, whole";
        } else if (fs::exists(dir_ / "printer.pid")) {
            EXPECT_TRUE(process_gone(std::stoi(file("printer.pid"))));
        }
    }
}

// A program started with SIGHUP and SIGINT ignored (nohup, a background job)
// keeps them ignored; SIGTERM still ends it.
TEST_F(TransGrEnding, SignalsIgnoredAtTheStartStayIgnored) {
    const fs::path wrapper = dir_ / "ignoring";
    std::ofstream(wrapper) << "#!/bin/sh\ntrap '' HUP INT\nexec '" << LOOPLAB_BIN_DIR << "/trans_gr'\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    const std::string printer = "|" + stuck_printer().string();
    Child run = start_run(kRun + kToPrint + "Esc\n", {{"LOOPLAB_PRINTER", printer}}, wrapper);
    ASSERT_TRUE(wait_for_file("printer.pid")) << err();
    ASSERT_EQ(kill(run.pid(), SIGHUP), 0);
    ASSERT_EQ(kill(run.pid(), SIGINT), 0);
    // Four looks at the signals and more.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(running(run)) << "ended by an ignored signal: " << err();
    ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(20s), 128 + SIGTERM) << err();
}

// A settings file that is there but cannot be read is said at the start in
// one line, the defaults shown, and the file stays as it was until its
// screen is left (the save).  As root every file can be read, so the run is
// made as the unprivileged user "nobody".
TEST_F(TransGrEnding, AnUnreadableSettingsFileIsSaidAndKeptUntilTheSave) {
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no user nobody to run as";
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        ASSERT_EQ(chown(dir_.c_str(), uid_, gid_), 0);
    }
    const std::string kept = "0\n0\n 1.0\n 1.0\n 2.5\n 0.0\n";
    const struct {
        const char* what;
        bool own;  // the file is the run's user's (mode 000), or root's (mode 600)
    } cases[] = {{"own file, mode 000", true}, {"another user's file, mode 600", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.own && geteuid() != 0) continue;  // only root can make another user's file
        fs::remove(dir_ / "w.dat");
        write("w.dat", kept);
        if (c.own) {
            if (uid_ != uid_t(-1)) {
                ASSERT_EQ(chown((dir_ / "w.dat").c_str(), uid_, gid_), 0);
            }
            ASSERT_EQ(chmod((dir_ / "w.dat").c_str(), 0), 0);
        } else {
            ASSERT_EQ(chmod((dir_ / "w.dat").c_str(), 0600), 0);
        }
        ASSERT_EQ(run("@dump start\nDown*6 Enter\n"), 1) << err();
        const std::string start = screen("start");
        const std::string line = "Файл w.dat не прочитан (нет доступа): взяты значения по умолчанию";
        ASSERT_NE(start.find(line), std::string::npos) << start;
        EXPECT_EQ(start.find(line), start.rfind(line)) << "one line";
        EXPECT_EQ(err(), "");
        // Still there as it was (read back as root, or after giving the mode back).
        chmod((dir_ / "w.dat").c_str(), 0644);
        EXPECT_EQ(file("w.dat"), kept);
        chmod((dir_ / "w.dat").c_str(), c.own ? 0 : 0600);
        // Leaving the object's screen saves what it shows: the defaults.
        ASSERT_EQ(run("Enter Esc Down*6 Enter\n"), 1) << err();
        tg::TransferFunction w;
        ASSERT_TRUE(tg::ParseObject("w.dat", file("w.dat"), w).ok()) << file("w.dat");
        EXPECT_EQ(tg::ObjectText(w), tg::ObjectText(tg::FreshState().object));
    }
}

// Settings files that are symbolic links are written through to their
// targets, in the targets' folders, and stay links.
TEST_F(TransGrEnding, ALinkedSettingsFileIsWrittenThroughToItsTarget) {
    fs::create_directories(dir_ / "kept" / "deeper");
    const struct {
        const char* file;
        fs::path link_to;  // as written in the link
        fs::path target;
    } cases[] = {
        {"w.dat", "kept/w.dat", dir_ / "kept" / "w.dat"},
        {"PID.dat", dir_ / "kept" / "pid-link", dir_ / "kept" / "deeper" / "pid.dat"},  // a link to a link
    };
    fs::create_symlink("deeper/pid.dat", dir_ / "kept" / "pid-link");
    for (const auto& c : cases) fs::create_symlink(c.link_to, dir_ / c.file);
    // The object's m = 1 and b0 = 2, the PID's K0 = 4.5; both screens left, so both saved.
    ASSERT_EQ(run("Enter \"1\" Enter \"2\" Enter Esc Down Enter Down \"4.5\" Enter Esc Down*5 Enter\n"), 1)
        << err();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(fs::is_symlink(dir_ / c.file));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
    }
    const std::string object = read_file((dir_ / "kept" / "w.dat").string());
    EXPECT_EQ(object.rfind("1\n1\n 2.0000000000E+00\n", 0), 0u) << "m = 1, n = 1, b0 = 2: " << object;
    const std::string pid = read_file((dir_ / "kept" / "deeper" / "pid.dat").string());
    EXPECT_NE(pid.find("\n 4.5000000000E+00\n"), std::string::npos) << pid;
    for (const fs::path& d : {dir_, dir_ / "kept", dir_ / "kept" / "deeper"})
        for (const auto& e : fs::directory_iterator(d))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

}  // namespace
}  // namespace trans_gr_ending_test
