// osc_f1 as the front end runs it: in a directory holding the exchange file,
// with its exit status, its stderr line and the file it leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tuning_exchange/exit_status.h"
#include "tuning_core/tests/reference.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {
namespace {

namespace fs = std::filesystem;

const char* kLower = "d_#@$.dat";
const char* kUpper = "D_#@$.DAT";

class OscF1Run : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/osc_f1_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void put(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the program in the directory; returns its exit status.
    int run() {
        const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(LOOPLAB_BIN_DIR) +
                                "/osc_f1' >out.txt 2>err.txt </dev/null";
        const int rc = std::system(cmd.c_str());
        out_ = get("out.txt");
        err_ = get("err.txt");
        fs::remove(dir_ / "out.txt");
        fs::remove(dir_ / "err.txt");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    fs::path dir_;
    std::string out_, err_;
};

std::vector<float> scan_table(const std::string& text) {
    std::vector<float> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        float x;
        if (std::sscanf(line.c_str(), "%g", &x) == 1) v.push_back(x);
    }
    return v;
}

int count_lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// A task typed by hand (CR LF, PID on 1/(s+1)^3 with delay), read back the
// way the front end reads it: 100 rows of five values, every found row
// holding the index.
TEST_F(OscF1Run, FinishedRunLeavesTheTable) {
    put(kLower, "1\r\n0\r\n1\r\n3\r\n1\r\n3\r\n3\r\n1\r\n1\r\n1\r\n1.5\r\n3\r\n0.15\r\n0.05\r\n0.05\r\n10\r\n");
    ASSERT_EQ(run(), kFinished) << err_;
    EXPECT_EQ(err_, "");
    EXPECT_NE(out_.find("Stop - Program terminated."), std::string::npos) << out_;
    const std::string text = get(kLower);
    EXPECT_EQ(count_lines(text), 500);
    const std::vector<float> v = scan_table(text);
    ASSERT_EQ(v.size(), 500u);

    Task t;
    t.M = 0;
    t.b = {1};
    t.N = 3;
    t.a = {1, 3, 3, 1};
    t.K = 1;
    t.TAU = 1;
    t.CONTR = kPID;
    t.ALFA = 0.15f;
    int found = 0;
    for (int row = 0; row < 100; ++row) {
        const SettingPoint p{v[row * 5], v[row * 5 + 1], v[row * 5 + 2], v[row * 5 + 3], v[row * 5 + 4]};
        if (p.sign == 0) {
            EXPECT_TRUE(p.w == 0 && p.k0 == 0 && p.k1 == 0 && p.k2 == 0) << "row " << row + 1;
            continue;
        }
        ++found;
        EXPECT_EQ(found, row + 1) << "a found row after an empty one";
        // Seven digits in the file: the index holds to that.
        EXPECT_NEAR(ref::closed_loop_magnitude(t, p, p.w), 1.5, 1e-5) << "row " << row + 1;
    }
    EXPECT_GE(found, 11);
    EXPECT_FALSE(fs::exists(dir_ / kUpper));
}

TEST_F(OscF1Run, FileNameCaseIsIgnored) {
    const std::string task = "2\n0\n1\n2\n1\n2\n1\n1\n0\n1.3\n1\n0.1\n0.1\n10\n";
    for (const char* name : {kUpper, "D_#@$.dat"}) {
        put(name, task);
        ASSERT_EQ(run(), kFinished) << name << ": " << err_;
        EXPECT_EQ(count_lines(get(name)), 500) << name;
        EXPECT_FALSE(fs::exists(dir_ / kLower)) << name;
        fs::remove(dir_ / name);
    }
}

TEST_F(OscF1Run, Refusals) {
    struct Case {
        const char* what;
        std::string task;
        int status;
        const char* says;
    };
    const std::string object = "0\n1\n2\n1\n2\n1\n";  // 1/(s+1)^2
    const Case cases[] = {
        {"does not parse", "1\n0\n1\n2\n1\nzwei\n1\n", kBadTask, "bad"},
        {"ends early", "1\n" + object + "1\n0\n1.5\n1\n", kBadTask, "ends"},
        {"degree beyond the arrays", "1\n0\n1\n25\n1\n", kBadDegree, "degree"},
        {"N_W of 0", "1\n" + object + "1\n0\n1.5\n1\n0.1\n0.1\n0\n", kBadRowCount, "N_W"},
        {"N_W of 500", "1\n" + object + "1\n0\n1.5\n1\n0.1\n0.1\n500\n", kBadRowCount, "N_W"},
        {"law 7", "1\n" + object + "1\n0\n1.5\n7\n0.1\n0.1\n0.1\n10\n", kBadLaw, "law"},
        {"index M of 1", "1\n" + object + "1\n0\n1\n1\n0.1\n0.1\n10\n", kBadIndex, "index"},
        {"index Me of 0", "2\n" + object + "1\n0\n0\n1\n0.1\n0.1\n10\n", kBadIndex, "index"},
        {"index M whose square overflows", "1\n" + object + "1\n0\n1e30\n1\n0.1\n0.1\n10\n", kBadIndex, "index"},
        {"index Me whose reciprocal overflows", "2\n" + object + "1\n0\n1e-39\n1\n0.1\n0.1\n10\n", kBadIndex, "index"},
        {"ALFA whose square overflows", "1\n" + object + "1\n0\n1.5\n3\n1e30\n0.1\n0.1\n10\n", kBadTask, "ALFA"},
        {"K*b0 = 0 at w = 0", "1\n" + object + "0\n0\n1.5\n1\n0\n0.1\n10\n", kZeroStaticGain, "static gain"},
        {"pole at j1 on the grid", "1\n0\n1\n2\n1\n0\n1\n1\n0\n1.5\n1\n0.5\n0.5\n10\n", kPoleOnGrid, "pole"},
        {"zero at j1 on the grid", "1\n2\n1\n0\n1\n2\n1\n2\n1\n1\n0\n1.5\n1\n0.5\n0.5\n10\n", kZeroOnGrid, "zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(kLower, c.task);
        EXPECT_EQ(run(), c.status);
        EXPECT_EQ(count_lines(err_), 1) << err_;
        EXPECT_EQ(err_.rfind("osc_f1: ", 0), 0u) << err_;
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
        EXPECT_EQ(out_.find("Stop"), std::string::npos) << out_;
        EXPECT_EQ(get(kLower), c.task);
    }
}

TEST_F(OscF1Run, NoTaskFile) {
    EXPECT_EQ(run(), kNoTaskFile);
    EXPECT_EQ(count_lines(err_), 1) << err_;
    EXPECT_FALSE(fs::exists(dir_ / kLower));
    EXPECT_FALSE(fs::exists(dir_ / kUpper));
}

// A step of 0 visits one frequency: its row is written as a normal table and
// the status says the table is short.
TEST_F(OscF1Run, ShortTable) {
    put(kLower, "1\n0\n1\n2\n1\n2\n1\n1\n0\n1.5\n1\n0.8\n0\n10\n");
    EXPECT_EQ(run(), kShortTable);
    EXPECT_EQ(count_lines(err_), 1) << err_;
    EXPECT_NE(err_.find("short"), std::string::npos) << err_;
    const std::vector<float> v = scan_table(get(kLower));
    ASSERT_EQ(v.size(), 500u);
    EXPECT_FLOAT_EQ(v[0], 0.8f);
    EXPECT_EQ(v[4], 1);
    for (std::size_t i = 5; i < v.size(); ++i) ASSERT_EQ(v[i], 0) << i;
}

// A coarse grid over a fifth-order object climbs until the response leaves
// the float range: the loop ends there with the rows found, as at the step
// bound, instead of a run-time error.
TEST_F(OscF1Run, ResponseOutOfRangeEndsTheTable) {
    put(kLower, "2\n0\n1\n5\n1\n5\n10\n10\n5\n1\n1\n0\n0.5\n1\n0\n2\n10\n");
    EXPECT_EQ(run(), kShortTable) << err_;
    EXPECT_EQ(count_lines(err_), 1) << err_;
    EXPECT_NE(err_.find("float range"), std::string::npos) << err_;
    const std::vector<float> v = scan_table(get(kLower));
    ASSERT_EQ(v.size(), 500u);
    EXPECT_EQ(v[0], 0) << "the row of w = 0";
    EXPECT_EQ(v[4], 1);
    for (std::size_t i = 5; i < v.size(); ++i) ASSERT_EQ(v[i], 0) << i;
}

// Values the front end's fields take (an index near 1 or an Me near 0 with a
// large ALFA) make the candidate equations overflow at a frequency: that
// frequency gives no rows and the run ends with a table, not a run-time error.
TEST_F(OscF1Run, CandidatesOutOfRangeGiveNoRowThere) {
    const char* tasks[] = {
        // criterion, index, law, ALFA on e^(-0.5s)/(s^2+s+1), W0 0, step 0.1, N_W 15
        "2\n0\n1\n2\n1\n1\n1\n1\n0.5\n0.000001\n3\n9999\n0\n0.1\n15\n",
        "1\n0\n1\n2\n1\n1\n1\n1\n0.5\n1.000001\n5\n9999\n0\n0.1\n15\n",
        "2\n0\n1\n2\n1\n1\n1\n1\n0.5\n0.001\n4\n99999999\n0\n0.1\n15\n",
        "1\n0\n1\n2\n1\n1\n1\n1\n0.5\n1.001\n4\n99999999\n0\n0.1\n15\n",
    };
    for (const char* task : tasks) {
        SCOPED_TRACE(task);
        put(kLower, task);
        const int status = run();
        EXPECT_TRUE(status == kFinished || status == kShortTable) << status << " " << err_;
        const std::vector<float> v = scan_table(get(kLower));
        ASSERT_EQ(v.size(), 500u);
        EXPECT_EQ(v[4], 1) << "the row of w = 0";
    }
}

}  // namespace
}  // namespace looplab::tuning_core
