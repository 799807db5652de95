// One object for the whole suite, as a student works a task: typed once in
// osc_main, tuned there, and found by trans_gr, afc_m and afc_a; a change
// made in afc_m reaches osc_main again.  The real programs, headless, in
// one folder.
#include <gtest/gtest.h>

#include "platform/screen/tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace looplab::screen::testing;

class SuiteFlow : public ProgramRun {
protected:
    SuiteFlow() : ProgramRun("osc_main") {}
    // Runs another program of the suite in the same folder.
    int run_program(const std::string& program, const std::string& script) {
        return run(script, {}, fs::path(LOOPLAB_BIN_DIR) / program);
    }
};

// 1.2 e^(-0.8s) / (1 + 4s + 3s^2): m and b0 as they are, n = 2, a0 = 1, then
// a1, a2, K and tau typed, each Enter moving to the next field.
const std::string kTypeTheObject = "Enter Down Down Down Down \"4\" Enter \"3\" Enter \"1.2\" Enter \"0.8\" Enter Esc\n";
const std::string kObjectFile =
    "0\n2\n 1.0000000000E+00\n 1.0000000000E+00\n 4.0000000000E+00\n 3.0000000000E+00\n 1.2000000000E+00\n"
    " 8.0000000000E-01\n";

TEST_F(SuiteFlow, AnObjectTypedOnceInOscMainReachesEveryProgramAndBack) {
    // The calculation writes the object; the table's third row goes to trans_gr.
    ASSERT_EQ(run(kTypeTheObject + "Down*4 Enter\nLeft*3 Enter Down*3\n@dump marked\n\" \"\n@dump passed\n"
                  "Right*3 Enter Down Down Enter\n"),
              0)
        << err();
    EXPECT_EQ(file("w.dat"), kObjectFile);
    const std::string pid = file("PID.dat");
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(pid.substr(0, 18), " 2.8000000000E+00\n") << "trans_gr's working frequency stays";
    EXPECT_EQ(pid.substr(pid.size() - 18), " 0.0000000000E+00\n") << "PI: no K2";

    // trans_gr opens on that object and that controller.
    ASSERT_EQ(run_program("trans_gr", "Enter\n@dump object\nEsc Down Enter\n@dump pid\nEsc Down*5 Enter\n"), 1) << err();
    const std::string object = screen("object");
    for (const char* shown : {"n = 2", "a1 = 4.00000", "a2 = 3.00000", "Ку = 1.20000", "tau = 0.80000"})
        EXPECT_NE(object.find(shown), std::string::npos) << shown << "\n" << object;
    const std::string settings = screen("pid");
    EXPECT_NE(settings.find("K2 =  0.00000"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("K0 =  3.35000"), std::string::npos) << "not the default PID\n" << settings;

    // So do afc_m and afc_a, and a change made in afc_m's form is kept.
    for (const char* program : {"afc_a", "afc_m"}) {
        EXPECT_EQ(run_program(program, "Enter\n@dump object\nUp Up \"2\" Enter Esc\n"), 3) << program << err();
        const std::string form = screen("object");
        for (const char* shown : {"a1 = 4.00000", "Ку = 1.20000", "tau = 0.80000"})
            EXPECT_NE(form.find(shown), std::string::npos) << program << ": " << shown << "\n" << form;
        // Leaving the form wrote the object with K = 2.
        EXPECT_NE(file("w.dat").find(" 2.0000000000E+00\n 8.0000000000E-01\n"), std::string::npos) << file("w.dat");
        if (std::string(program) == "afc_a") write("w.dat", kObjectFile);  // afc_m starts from K = 1.2 again
    }

    // osc_main's next calculation is on K = 2: it read the object back.
    ASSERT_EQ(run("Down*4 Enter\nEnter Down Down Enter\n"), 0) << err();
    std::string back = kObjectFile;
    back.replace(back.find(" 1.2000000000E+00"), 17, " 2.0000000000E+00");
    EXPECT_EQ(file("w.dat"), back);
}

// An object osc_main's form cannot hold (m up to 3) is left as it is and the
// defaults are kept; a file it cannot read likewise.
TEST_F(SuiteFlow, AnObjectOscMainCannotTakeIsLeftAsItIs) {
    for (const std::string& text : {std::string("4\n0\n1\n1\n1\n1\n1\n1\n1\n0\n"), std::string("0\n2\nx\n")}) {
        write("w.dat", text);
        ASSERT_EQ(run("@dump start\nDown*5 Enter\n"), 0) << err();
        EXPECT_EQ(file("w.dat"), text);
        EXPECT_GT(picture("start").count(4, 0, 250, 639, 349), 50) << "the red line under the menu";
    }
}

}  // namespace
