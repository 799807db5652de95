// The suite's files as the programs hand them on: a float of the tuning
// pair written as the value the student typed, the controller a law's gains
// go to, and what a form too small for the object says.
#include <gtest/gtest.h>

#include <cfloat>

#include "control_loop/suite_files.h"
#include "platform/text/cp866.h"

namespace {

using namespace looplab::control_loop;
using looplab::real::format_default;

TEST(SuiteFiles, AFloatIsWrittenAsTheShortestDecimalThatReadsItBack) {
    const struct {
        float value;
        const char* written;
    } cases[] = {
        {1.2f, " 1.2000000000E+00"},   // not 1.2000000477: trans_gr then computes with 1.2
        {0.1f, " 1.0000000000E-01"},
        {-0.4853092f, "-4.8530920000E-01"},
        {1e-5f, " 1.0000000000E-05"},
        {0.0f, " 0.0000000000E+00"},
        {16777217.0f, " 1.6777216000E+07"},  // the float itself is 2^24
        {3.4028235e38f, ""},                 // beyond Real
    };
    for (const auto& c : cases) {
        const std::optional<Real> r = RealOfFloat(c.value);
        if (*c.written == '\0') {
            EXPECT_FALSE(r.has_value()) << c.value;
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.value;
        EXPECT_EQ(format_default(*r), c.written) << c.value;
        EXPECT_EQ(float(r->value()), c.value) << "reads back as the same float";
    }
}

TEST(SuiteFiles, EachLawGoesToTheSettingsOfItsControllerInTransGr) {
    const struct {
        looplab::control_law::Law law;
        const char* file;
    } cases[] = {
        {looplab::control_law::kPI, "PID.dat"},   {looplab::control_law::kPD, "PID.dat"},
        {looplab::control_law::kPID, "PID.dat"},  {looplab::control_law::kPI_D, "PI_D.dat"},
        {looplab::control_law::kI_PD, "I_PD.dat"},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsFile(ControllerOfLaw(c.law)), c.file) << c.law;
}

TEST(SuiteFiles, AnObjectAboveAFormsDegreesIsSaidNotTaken) {
    Object w;
    w.M = 4, w.N = 2;
    EXPECT_FALSE(FitsForm(w, 3, 5));
    w.M = 3, w.N = 6;
    EXPECT_FALSE(FitsForm(w, 3, 5));
    w.N = 5;
    EXPECT_TRUE(FitsForm(w, 3, 5));
    EXPECT_EQ(looplab::text::to_utf8(ObjectNotTakenLine(3, 5)),
              "Объект из w.dat не взят: здесь m до 3, n до 5; взяты значения по умолчанию");
}

}  // namespace
