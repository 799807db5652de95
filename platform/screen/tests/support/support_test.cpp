// The test support itself: a child's status and environment are what the
// run tests read, and no child outlives its test.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/tests/support/xserver.h"

namespace looplab::screen::testing {
namespace {

using namespace std::chrono_literals;

// Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
// was not waited for still exists as a zombie, so ESRCH shows that it was reaped as well as dead.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(Child, StatusOfTheWaysAProgramEnds) {
    struct Case {
        const char* what;
        std::string exe;
        std::vector<std::string> args;
        std::chrono::milliseconds timeout;
        int status;
    } cases[] = {
        {"exit status", "sh", {"-c", "exit 7"}, 5s, 7},
        {"killed by a signal", "sh", {"-c", "kill -TERM $$"}, 5s, 128 + SIGTERM},
        {"cannot be started", "/nonexistent/program", {}, 5s, 127},
        {"still running at the timeout", "sleep", {"30"}, 50ms, -1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Child child = start(c.exe, c.args, {}, dir.str() + "/err");
        // Read before the wait, since the check afterwards needs the number of a process that is
        // then gone.
        const pid_t pid = child.pid();
        EXPECT_EQ(wait_for(child, c.timeout), c.status) << c.what;
        EXPECT_FALSE(child.running()) << c.what;
        EXPECT_TRUE(gone(pid)) << c.what << ": killed and reaped";
    }
}

// The inner block is the test: leaving it destroys the Child while sleep still has most of its 30
// seconds to run, and the pid must be gone right after.
TEST(Child, DroppedWhileRunningIsKilledAndReaped) {
    TempDir dir;
    pid_t pid = -1;
    {
        Child child = start("sleep", {"30"}, {}, dir.str() + "/err");
        pid = child.pid();
        ASSERT_GT(pid, 0);
    }
    EXPECT_TRUE(gone(pid));
}

TEST(Child, EnvironmentFolderAndStderrAsAsked) {
    TempDir dir;
    ::setenv("LOOPLAB_SUPPORT_KEPT", "kept", 1);
    ::setenv("LOOPLAB_SUPPORT_DROPPED", "dropped", 1);
    // ${NAME-unset} without a colon falls back only when the variable does not exist. An empty
    // value in the Env must therefore remove the variable, as one left empty would print nothing
    // in that place.
    Child child = start("sh", {"-c", "echo \"$LOOPLAB_SUPPORT_KEPT ${LOOPLAB_SUPPORT_DROPPED-unset} $NEW $(pwd)\" >&2"},
                        {{"LOOPLAB_SUPPORT_DROPPED", ""}, {"NEW", "new"}}, dir.str() + "/err",
                        {.keep_fd = -1, .cwd = dir.str(), .out_path = ""});
    ::unsetenv("LOOPLAB_SUPPORT_KEPT");
    ::unsetenv("LOOPLAB_SUPPORT_DROPPED");
    ASSERT_EQ(wait_for(child, 5s), 0);
    EXPECT_EQ(read_file(dir.str() + "/err"), "kept unset new " + dir.str() + "\n");
}

TEST(Child, OnPath) {
    EXPECT_TRUE(on_path("sh"));
    EXPECT_FALSE(on_path("looplab-no-such-tool"));
}

TEST(Picture, DifferingCountsWindowPixelsAgainstTheEnlargedDump) {
    // At scale 2 the 2x1 dump covers the 4x2 shot exactly, each dump pixel as a 2x2 block.
    Frame dump{2, 1, {0x111111, 0x222222}};
    Frame shot{4, 2, {0x111111, 0x111111, 0x222222, 0x222222, 0x111111, 0x111111, 0x222222, 0x222222}};
    EXPECT_EQ(differing(shot, dump, 2), 0);
    shot.pixels[7] = 0;
    EXPECT_EQ(differing(shot, dump, 2), 1);
    // Scale 3 would need 6x3 pixels, more than the shot's 4x2.
    EXPECT_EQ(differing(shot, dump, 3), -1) << "the dump does not fit";
    // A smaller screen sits in the middle of the window, on black.
    Frame room{4, 3, {0, 0, 0, 0, 0, 0x111111, 0x222222, 0, 0, 0, 0, 0}};
    // The margins are (4-2)/2 = 1 column and (3-1)/2 = 1 row, so the dump lies at indices 5 and 6.
    EXPECT_EQ(differing(room, dump, 1), 0);
    room.pixels[0] = 0x111111;
    EXPECT_EQ(differing(room, dump, 1), 1) << "the margin must be black";
}

}  // namespace
}  // namespace looplab::screen::testing
