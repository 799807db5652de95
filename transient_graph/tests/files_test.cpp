// The settings files: a first start, round trips, malformed files refused
// whole, a file that cannot be written, and a write killed before its rename.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/text/cp866.h"
#include "transient_graph/files.h"

namespace {
// Raised in a forked child alone, so the parent's own saves still get through the rename below.
bool kill_at_rename = false;
}

// The platform's atomic replace renames its finished temporary over the
// file; a child of the test dies right there, as a run killed at the worst
// moment would.
extern "C" int rename(const char* from, const char* to) {
    // _exit runs no exit handlers and flushes no streams, as a sudden death would not; the parent
    // looks for the 9 to know that the child got this far.
    if (kill_at_rename) _exit(9);
    // With AT_FDCWD on both sides renameat resolves paths just as rename does, and calling it
    // avoids calling this replacement again.
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

namespace fs = std::filesystem;
using namespace looplab::transient_graph;
using looplab::text::to_utf8;

// Gives each test a folder of its own as the current directory, because the settings files are
// opened by bare relative names.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("trans_gr_files_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Step out before the removal, or the process would be left in a directory that no longer
        // exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static std::string Read(const char* name) { return looplab::dos::read_file(name).value_or("<none>"); }
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next call reads it.
    static void Write(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    fs::path old_, dir_;
};

TEST_F(Files, FirstStartInAnEmptyFolder) {
    TransGr st = FreshState();
    // An empty list means nothing to tell the user: absent files are no error.
    EXPECT_TRUE(LoadFiles(st).empty());
    EXPECT_EQ(st.object.M, 0);
    EXPECT_EQ(st.object.N, 1);
    EXPECT_EQ(st.object.b[0], Real(1));
    EXPECT_EQ(st.object.a[0], Real(1));
    EXPECT_EQ(st.object.a[1], Real(1));
    EXPECT_EQ(st.object.K, Real(1));
    EXPECT_EQ(st.object.TAU, Real(0.2));
    EXPECT_EQ(st.settings[kPID].WorkingFrequency, Real(2.8));
    EXPECT_EQ(st.settings[kPID].K0, Real(3.35));
    EXPECT_EQ(st.settings[kPID].K1, Real(2.33));
    EXPECT_EQ(st.settings[kPID].K2, Real(0.25));
    EXPECT_TRUE(fs::is_empty(dir_)) << "reading writes nothing";
}

TEST_F(Files, TheFormsOfTheFiles) {
    TransGr st = FreshState();
    ASSERT_TRUE(SaveObject(st).ok());
    ASSERT_TRUE(SaveSettings(st, kPID).ok());
    // The order is M, N, b0..bM, a0..aN, K, TAU. Here M = 0 and N = 1 give 2 + 1 + 2 + 2 = 7
    // lines, the last being the delay 0.2.
    EXPECT_EQ(Read("w.dat"), "0\n1\n 1.0000000000E+00\n 1.0000000000E+00\n 1.0000000000E+00\n 1.0000000000E+00\n"
                             " 2.0000000000E-01\n");
    EXPECT_EQ(Read("PID.dat"), " 2.8000000000E+00\n 3.3500000000E+00\n 2.3300000000E+00\n 2.5000000000E-01\n");
}

TEST_F(Files, RoundTripsOfAllFour) {
    TransGr st = FreshState();
    st.object.M = 2, st.object.N = 6;
    // Runs from -3 to 4.5 in steps of 1.25; these values are exact in binary and in the ten
    // decimals of the file, so they can be compared for equality below.
    for (int k = 0; k <= 6; ++k) st.object.a[k] = Real(k * 1.25 - 3);
    st.object.b[0] = -0.5, st.object.b[1] = 1e-5, st.object.b[2] = 12345.678;
    st.object.K = 3.7, st.object.TAU = 0;
    for (int c = 0; c < kControllers; ++c)
        st.settings[c] = {Real(c + 0.1), Real(-c - 1.5), Real(1) / Real(3), Real(1e20 * (c + 1))};
    ASSERT_TRUE(SaveObject(st).ok());
    for (int c = 0; c < kControllers; ++c) ASSERT_TRUE(SaveSettings(st, Controller(c)).ok());
    EXPECT_TRUE(fs::exists("PI_D.dat") && fs::exists("I_PD.dat"));

    TransGr back = FreshState();
    EXPECT_TRUE(LoadFiles(back).empty());
    EXPECT_EQ(back.object.M, 2);
    EXPECT_EQ(back.object.N, 6);
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(back.object.a[k], st.object.a[k]) << k;
    // Ten decimals of the mantissa bound the rounding relative to the value, so the tolerance
    // scales with it: about 1e-15 for 1e-5, about 1e-6 for 12345.678.
    for (int k = 0; k <= 2; ++k) EXPECT_NEAR(back.object.b[k].value(), st.object.b[k].value(), 1e-10 * std::fabs(st.object.b[k].value())) << k;
    EXPECT_EQ(back.object.K, st.object.K);
    for (int c = 0; c < kControllers; ++c) {
        EXPECT_EQ(back.settings[c].WorkingFrequency, st.settings[c].WorkingFrequency) << c;
        EXPECT_EQ(back.settings[c].K0, st.settings[c].K0) << c;
        // 1/3 has no finite decimal form: the file holds 3.3333333333E-01, some 3e-12 short.
        EXPECT_NEAR(back.settings[c].K1.value(), 1.0 / 3, 1e-10) << c;
        EXPECT_NEAR(back.settings[c].K2.value(), 1e20 * (c + 1), 1e10) << c;
    }
}

TEST_F(Files, ReadsTheRestOfALineAsNothingAndTakesCrLf) {
    // Covers leading blanks, words after a blank or a tab, mixed line ends and a number that ends
    // in its point.
    Write("PI_D.dat", "  1.5 fr\r\n2\tK0\r\n-3E-1\n4.\n");
    // With M = N = 1 the lines fall out as b = {2, 3}, a = {4, 5}, K = 6, TAU = 7.
    Write("w.dat", "1 m\n1\n2\n3\n4\n5\n6\n7\n");
    TransGr st = FreshState();
    EXPECT_TRUE(LoadFiles(st).empty());
    EXPECT_EQ(st.settings[kPI_D].WorkingFrequency, Real(1.5));
    EXPECT_EQ(st.settings[kPI_D].K1, Real(-0.3));
    EXPECT_EQ(st.settings[kPI_D].K2, Real(4));
    EXPECT_EQ(st.object.M, 1);
    EXPECT_EQ(st.object.b[1], Real(3));
    EXPECT_EQ(st.object.TAU, Real(7));
}

TEST_F(Files, MalformedFilesAreRefusedWholeAndLeftAsTheyAre) {
    const struct {
        const char* file;
        const char* text;
        // Counted from 1. A file that ends early is blamed on the first line it lacks: M = 0 and N
        // = 2 need 2 + 1 + 3 + 2 = 8 lines, so seven lines give 8.
        int line;
    } cases[] = {
        {"PID.dat", "", 1},
        {"PID.dat", "1\n2\n3\n", 4},               // ends early
        {"PID.dat", "1\n2,5\n3\n4\n", 2},          // a comma is no point
        {"PID.dat", "1\n\n3\n4\n", 2},             // an empty line
        {"I_PD.dat", "1\n2\n1e99\n4\n", 3},        // beyond Real
        {"w.dat", "7\n0\n1\n1\n1\n0\n", 1},        // degree above 6
        {"w.dat", "0\n-1\n1\n1\n1\n0\n", 2},       // negative degree
        {"w.dat", "0\n1.5\n1\n1\n1\n1\n0\n", 2},   // a degree is an integer
        {"w.dat", "0\n2\n1\n1\n1\n1\n0\n", 8},     // ends before TAU
        {"w.dat", "0\n1\n1\nx\n1\n1\n0\n", 4},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The folder that was current has just been deleted; the new one of the same name must be
        // entered again, or relative names would lead nowhere.
        fs::current_path(dir_);
        Write(c.file, c.text);
        TransGr st = FreshState();
        const TransGr fresh = st;
        const std::vector<std::string> said = LoadFiles(st);
        // Exactly one message: the files that are absent in this case add none.
        ASSERT_EQ(said.size(), 1u) << c.file << " " << c.text;
        EXPECT_EQ(to_utf8(said[0]), "Файл " + std::string(c.file) + " не прочитан (ошибка в строке " +
                                        std::to_string(c.line) + "): взяты значения по умолчанию")
            << c.text;
        // Values read correctly before the bad line must not get through either: "1\n2\n3\n" in
        // PID.dat must leave the working frequency at 2.8, not 1.
        EXPECT_EQ(st.object.M, fresh.object.M);
        EXPECT_EQ(st.object.N, fresh.object.N);
        EXPECT_EQ(st.object.a, fresh.object.a);
        EXPECT_EQ(st.object.b, fresh.object.b);
        EXPECT_EQ(st.object.TAU, fresh.object.TAU);
        for (int k = 0; k < kControllers; ++k) {
            EXPECT_EQ(st.settings[k].WorkingFrequency, fresh.settings[k].WorkingFrequency);
            EXPECT_EQ(st.settings[k].K1, fresh.settings[k].K1);
        }
        EXPECT_EQ(Read(c.file), c.text) << "left as it is";
    }
}

// A name that is no file is read as no file at all: opening a FIFO would
// wait for a writer for ever, and a device may never end.
TEST_F(Files, NamesThatAreNoFileAreNotRead) {
    const struct {
        const char* what;
        void (*make)();
    } cases[] = {
        {"a FIFO named w.dat", [] { ASSERT_EQ(mkfifo("w.dat", 0644), 0); }},
        {"PID.dat a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "PID.dat"); }},
        {"a folder named I_PD.dat", [] { fs::create_directory("I_PD.dat"); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        c.make();
        // In a child, so that a start-up that would hang ends the case.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The default action of SIGALRM kills the child, so a load that blocks shows up below
            // as a child that did not exit normally.
            alarm(5);
            TransGr st = FreshState();
            const bool quiet = LoadFiles(st).empty();
            const TransGr fresh = FreshState();
            // The child reports by its exit status, since a failed expectation there would not
            // reach the parent. _exit also keeps it from going on into TearDown and deleting the
            // folder the parent still uses.
            _exit(quiet && st.object.a == fresh.object.a && st.settings[kPID].K0 == fresh.settings[kPID].K0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": status " << status;
    }
}

TEST_F(Files, AFileThatCannotBeWrittenIsSaid) {
    // A folder in the file's place makes the write fail even for root, whom file permissions would
    // not stop.
    fs::create_directory("PID.dat");
    TransGr st = FreshState();
    const auto said = SaveSettings(st, kPID);
    ASSERT_EQ(said.kind, FileFailure::kNotWritten);
    EXPECT_EQ(to_utf8(said.line), "Файл PID.dat не записан: значения остались только в памяти");
    EXPECT_TRUE(fs::is_directory("PID.dat"));
}

TEST_F(Files, AWriteKilledBeforeItsRenameLeavesTheOldFileWhole) {
    TransGr st = FreshState();
    ASSERT_TRUE(SaveObject(st).ok());
    const std::string before = Read("w.dat");
    // Raising N from 1 to 3 changes both the header and the number of lines, so a new or
    // half-written file could not pass for the old one.
    st.object.N = 3;
    st.object.a[3] = 42;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // fork gave the child its own copy of the flag; the parent's stays false, which the final
        // save relies on.
        kill_at_rename = true;
        SaveObject(st);
        _exit(0);  // not reached: the rename ends the child
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A save that never called rename would reach _exit(0) and fail here, so the test cannot pass
    // without the interruption.
    EXPECT_EQ(WEXITSTATUS(status), 9) << "the child died at the rename";
    EXPECT_EQ(Read("w.dat"), before);
    TransGr back = FreshState();
    EXPECT_TRUE(LoadFiles(back).empty());
    EXPECT_EQ(back.object.N, 1);
    // And the next write goes through.
    ASSERT_TRUE(SaveObject(st).ok());
    // The parent's st still has N = 3 and a[3] = 42, so this shows the new object replacing the
    // old file.
    EXPECT_EQ(Read("w.dat"), ObjectText(st.object));
}

}  // namespace
