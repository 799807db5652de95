// The exchange file between the two programs: what osc_main writes, osc_f1
// reads as the same task, and what osc_f1 writes back, osc_main reads as the
// same rows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tuning_core/tuning_core.h"
#include "tuning_front/osc_graf.h"

namespace {

using looplab::osc::OscState;
namespace core = looplab::tuning_core;

// Front-end states worth a file of their own; reals that "%g" carries whole.
struct TaskCase {
    const char* what;
    void (*set)(OscState&);
};

const TaskCase kTasks[] = {
    {"start-up values", [](OscState&) {}},
    {"PD", [](OscState& s) { s.CONTR = 2; s.ALFA = 0.25f; }},
    {"PID with ALFA", [](OscState& s) { s.CONTR = 3; s.ALFA = 0.25f; }},
    {"PI-D with ALFA", [](OscState& s) { s.CONTR = 4; s.ALFA = 0.125f; }},
    {"I-PD with ALFA", [](OscState& s) { s.CONTR = 5; s.ALFA = 0.5f; }},
    {"index Me", [](OscState& s) { s.VIBR = 2; s.exponent_vibr = 1.25f; }},
    {"largest degrees", [](OscState& s) {
         s.M = 3;
         s.N = 5;
         for (int i = 0; i < 10; ++i) {
             s.b[i] = 0.5f * float(i + 1);
             s.a[i] = -1234.5f + float(i);
         }
     }},
    {"reals far from 1", [](OscState& s) {
         s.K = -250000;
         s.TAU = 1e-05f;
         s.b[0] = 123456;
         s.a[0] = 1e+08f;
         s.W0 = 0.015625f;
         s.DELTA_W = 0.0625f;
         s.N_W = 100;
     }},
};

TEST(Exchange, TheCoreReadsTheTaskTheFrontEndWrites) {
    for (const TaskCase& c : kTasks) {
        OscState s;
        c.set(s);
        const std::string text = looplab::osc::task_text(s);
        std::istringstream in(text);
        core::Task t;
        std::string why;
        ASSERT_EQ(core::read_task(in, t, &why), core::kFinished) << c.what << ": " << why;
        EXPECT_EQ(core::check_task(t, &why), core::kFinished) << c.what << ": " << why;
        std::string rest;
        EXPECT_FALSE(in >> rest) << c.what << ": left over " << rest;

        EXPECT_EQ(t.VIBR, s.VIBR) << c.what;
        ASSERT_EQ(t.m, s.M) << c.what;
        for (int i = 0; i <= t.m; ++i) EXPECT_EQ(t.b[i], s.b[i]) << c.what << ": b" << i;
        ASSERT_EQ(t.n, s.N) << c.what;
        for (int i = 0; i <= t.n; ++i) EXPECT_EQ(t.a[i], s.a[i]) << c.what << ": a" << i;
        EXPECT_EQ(t.K, s.K) << c.what;
        EXPECT_EQ(t.TAU, s.TAU) << c.what;
        EXPECT_EQ(t.exponent_vibr, s.exponent_vibr) << c.what;
        EXPECT_EQ(t.CONTR, s.CONTR) << c.what;
        EXPECT_EQ(t.ALFA, s.CONTR >= 3 ? s.ALFA : 0.0f) << c.what;
        EXPECT_EQ(t.W0, s.W0) << c.what;
        EXPECT_EQ(t.DELTA_W, s.DELTA_W) << c.what;
        EXPECT_EQ(t.N_W, s.N_W) << c.what;
    }
}

// Degrees past what the forms allow never reach the file: the core would
// read coefficients the front end does not hold.
TEST(Exchange, DegreesReachTheCoreWithinTheFormsLimits) {
    OscState s;
    s.M = 7;
    s.N = -2;
    std::istringstream in(looplab::osc::task_text(s));
    core::Task t;
    std::string why;
    ASSERT_EQ(core::read_task(in, t, &why), core::kFinished) << why;
    EXPECT_EQ(t.m, looplab::osc::kMaxM);
    EXPECT_EQ(t.n, 0);
}

TEST(Exchange, TheFrontEndReadsTheRowsTheCoreWrites) {
    static core::OscCore c;  // large
    c = core::OscCore{};
    c.SettingTable = {};
    core::append_row(c, 0.1f, 0.02389522f, -0.5760601f, 0, 1);
    core::append_row(c, 1234567, 0.01f, 1e7f, -3.5e-12f, 1);
    core::append_row(c, 2.5f, -42, 0.5f, 0.25f, 1);
    OscState s;
    s.w[99] = 7;  // every row is in the file, the empty ones as zeros
    ASSERT_EQ(looplab::osc::read_results(core::format_table(c), s), 500);
    for (int i = 0; i < 3; ++i) {
        const core::SettingPoint& p = c.SettingTable[i];
        EXPECT_FLOAT_EQ(s.w[i], p.w) << i;
        EXPECT_FLOAT_EQ(s.k0[i], p.k0) << i;
        EXPECT_FLOAT_EQ(s.k1[i], p.k1) << i;
        EXPECT_FLOAT_EQ(s.k2[i], p.k2) << i;
        EXPECT_EQ(s.sign[i], 1.0f) << i;
    }
    for (int i = 3; i < looplab::osc::kRows; ++i) {
        ASSERT_EQ(s.w[i], 0.0f) << i;
        ASSERT_EQ(s.sign[i], 0.0f) << i;
    }
}

}  // namespace
