// The exchange file in both directions: the task as the front end writes it
// and the table of 100 rows written back.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the task's CR LF
        out.push_back(line);
    }
    return out;
}

Task sample_task(int32_t law) {
    Task t;
    t.VIBR = 1;
    t.M = 2;
    t.b = {1, 0.5f, 0.25f};
    t.N = 3;
    t.a = {1, 3, 3, 1};
    t.K = 2.5f;
    t.TAU = 0.3f;
    t.exponent_vibr = 1.5f;
    t.CONTR = law;
    t.ALFA = law >= kPID ? 0.15f : 0;
    t.W0 = 0.05f;
    t.DELTA_W = 0.05f;
    t.N_W = 10;
    return t;
}

// m = 2, n = 3 takes 3 and 4 coefficient lines; ALFA sits between the law
// and W0 for laws 3 to 5 only.
TEST(ExchangeFile, TaskLinesAndRoundTrip) {
    for (int32_t law = kPI; law <= kI_PD; ++law) {
        const Task t = sample_task(law);
        const std::string text = tuning_exchange::write_task(t);
        const auto lines = lines_of(text);
        const bool alfa = law >= kPID;
        ASSERT_EQ(lines.size(), (alfa ? 18u : 17u)) << text;
        EXPECT_EQ(lines[1], "2");
        EXPECT_EQ(lines[5], "3");
        EXPECT_EQ(lines[13], std::to_string(law));
        EXPECT_EQ(lines[14], alfa ? "0.15" : "0.05");

        std::istringstream in(text);
        Task r;
        TaskStatus got;
        ASSERT_EQ((got = read_task(in, r)).kind, kFinished) << got.line;
        EXPECT_EQ(r.M, 2);
        EXPECT_EQ(r.b, t.b);
        EXPECT_EQ(r.N, 3);
        EXPECT_EQ(r.a, t.a);
        EXPECT_EQ(r.K, t.K);
        EXPECT_EQ(r.TAU, t.TAU);
        EXPECT_EQ(r.exponent_vibr, t.exponent_vibr);
        EXPECT_EQ(r.CONTR, law);
        EXPECT_EQ(r.ALFA, t.ALFA);
        EXPECT_EQ(r.W0, t.W0);
        EXPECT_EQ(r.DELTA_W, t.DELTA_W);
        EXPECT_EQ(r.N_W, 10);
    }
}

// What a person may write by hand: CR LF line ends, a coefficient list on
// one line, commas, a note after a value (one read per value drops the rest
// of its line).
TEST(ExchangeFile, HandWrittenTask) {
    const std::string text =
        "2   criterion Me\r\n0\r\n1\r\n2\r\n1, 2, 1\r\n1\r\n0.5\r\n1.3\r\n3\r\n0.2\r\n0\r\n0.1\r\n10\r\n";
    std::istringstream in(text);
    Task t;
    TaskStatus got;
    ASSERT_EQ((got = read_task(in, t)).kind, kFinished) << got.line;
    EXPECT_EQ(t.VIBR, 2);
    EXPECT_EQ(t.N, 2);
    EXPECT_EQ(t.a[0], 1);
    EXPECT_EQ(t.a[1], 2);
    EXPECT_EQ(t.a[2], 1);
    EXPECT_EQ(t.TAU, 0.5f);
    EXPECT_EQ(t.ALFA, 0.2f);
    EXPECT_EQ(t.DELTA_W, 0.1f);
    EXPECT_EQ(t.N_W, 10);
}

TEST(ExchangeFile, BadTasks) {
    struct Case {
        const char* what;
        std::string text;
        ExitStatus status;
    };
    const std::string tail = "1\n0\n1.5\n1\n0.1\n0.1\n10\n";
    const Case cases[] = {
        {"empty", "", kBadTask},
        {"criterion not a number", "x\n0\n1\n2\n1\n2\n1\n" + tail, kBadTask},
        {"law written as a real", "1\n0\n1\n2\n1\n2\n1\n1\n0\n1.5\n1.0\n0.1\n0.1\n10\n", kBadTask},
        {"coefficient not a number", "1\n0\n1\n2\n1\n2\nq\n" + tail, kBadTask},
        {"ends inside the denominator", "1\n0\n1\n2\n1\n2\n", kBadTask},
        {"no row count", "1\n0\n1\n2\n1\n2\n1\n1\n0\n1.5\n1\n0.1\n0.1\n", kBadTask},
        {"ALFA missing for PID", "1\n0\n1\n2\n1\n2\n1\n1\n0\n1.5\n3\n0.1\n0.1\n10\n", kBadTask},
        {"numerator degree 20", "1\n20\n" + std::string(21, '1'), kBadDegree},
        {"denominator degree -1", "1\n0\n1\n-1\n" + tail, kBadDegree},
        {"value beyond the reals", "1\n0\n1e39\n2\n1\n2\n1\n" + tail, kBadTask},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        Task t;
        TaskStatus got;
        EXPECT_EQ((got = read_task(in, t)).kind, c.status) << c.what;
        EXPECT_FALSE(got.line.empty()) << c.what;
    }
}

// Exactly 100 rows of five one-value lines; rows after the last found are
// zeros; a "%g" scan (the front end's) reads every value back.
TEST(ExchangeFile, TableLayout) {
    OscCore core;
    append_row(core, 0.1f, 0.02389522f, -0.5760601f, 0, 1);
    append_row(core, 1234567, 1e-2f, 1e7f, -3.5e-12f, 1);
    const std::string text = format_table(core);
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 500u);
    const std::vector<std::string> first = {" 0.1000000", " 2.389522E-02", " -0.5760601", " 0.000000",
                                            " 1.000000", " 1234567.", " 1.000000E-02", " 1.000000E+07",
                                            " -3.500000E-12", " 1.000000"};
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(lines[i], first[i]) << i;
    for (std::size_t i = 10; i < 500; ++i) ASSERT_EQ(lines[i], " 0.000000") << i;

    std::istringstream in(text);
    float v;
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) ASSERT_EQ(std::sscanf(line.c_str(), "%g", &v), 1);
    EXPECT_EQ(count, 500);
}

TEST(ExchangeFile, OnlyTheFirstHundredRowsReachTheFile) {
    OscCore core;
    for (int i = 1; i <= 130; ++i) append_row(core, float(i), 1, 2, 3, 1);
    const auto lines = lines_of(format_table(core));
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines[495], " 100.0000");
    EXPECT_EQ(core.row_count, 130);
    // Rows past the table's room are counted, not stored.
    for (int i = 0; i < kTableRows; ++i) append_row(core, 7, 1, 2, 3, 1);
    EXPECT_EQ(core.row_count, 130 + kTableRows);
    EXPECT_EQ(core.SettingTable[kTableRows - 1].w, 7);
}

}  // namespace
}  // namespace looplab::tuning_core
