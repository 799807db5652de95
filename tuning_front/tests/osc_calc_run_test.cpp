// Whole calculations through the real osc_f1 (and through stand-ins that fail
// in the ways a core can), in-process on the headless screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/cp866.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_screens.h"
#include "tuning_front/tests/osc_screen_support.h"

using namespace looplab::osc;
using namespace looplab::text::literals;
using namespace osc_test;
namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string f(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

class Calculation : public OscScreen {
protected:
    void SetUp() override {
        OscScreen::SetUp();
        static int runs = 0;
        dir_ = fs::temp_directory_path() /
               ("osc_calc_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
        fs::create_directories(dir_);
        static const fs::path start = fs::current_path();
        old_ = start;
        fs::current_path(dir_);
        // 1/(s+1)^2, no delay, index M = 1.5
        osc.a[0] = 1;
        osc.a[1] = 2;
        osc.a[2] = 1;
        osc.TAU = 0;
        osc.exponent_vibr = 1.5f;
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
        ::unsetenv("LOOPLAB_PRINTER");
        OscScreen::TearDown();
    }
    static fs::path real_core() { return fs::path(LOOPLAB_BIN_DIR) / "osc_f1"; }

    // A core that writes `file_text` over the exchange file and exits with `status`.
    fs::path stand_in(const std::string& file_text, int status) {
        const fs::path data = dir_ / "result.txt";
        std::ofstream(data, std::ios::binary) << file_text;
        const fs::path p = dir_ / "stand_in_core";
        std::ofstream(p) << "#!/bin/sh\ncp '" << data.string() << "' 'd_#@$.dat'\nexit " << status << "\n";
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }

    // The core's own result file, as numbers.
    static std::vector<float> core_file() {
        std::istringstream in(read_all(kExchangeFile));
        std::vector<float> v;
        for (float x; in >> x;) v.push_back(x);
        return v;
    }

    fs::path dir_, old_;
};

// Pixel of a value by the graph's formulas, from the plotted arrays.
struct Axis {
    float lo, hi, prise;
    int16_t null;
};

}  // namespace

TEST_F(Calculation, PiTableGraphAndPrintoutsFollowTheCoresFile) {
    if (!fs::exists(real_core())) GTEST_SKIP() << "osc_f1 is not built";
    osc.core = real_core();
    osc.w[3] = 42;  // overwritten by the result
    EXPECT_FALSE(run(programm_calcul_osc)) << "waits in the results menu";

    const std::vector<float> file = core_file();
    ASSERT_EQ(file.size(), 500u);
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(osc.w[i], file[5 * i]) << i;
        EXPECT_EQ(osc.k0[i], file[5 * i + 1]) << i;
        EXPECT_EQ(osc.k1[i], file[5 * i + 2]) << i;
        EXPECT_EQ(osc.k2[i], file[5 * i + 3]) << i;
        EXPECT_EQ(osc.sign[i], file[5 * i + 4]) << i;
    }

    // Graph: K1 across, K0 up, the extremes over all 100 rows.
    float min1 = file[2], max1 = file[2], min0 = file[1], max0 = file[1];
    for (int i = 0; i < kRows; ++i) {
        min1 = std::min(min1, file[5 * i + 2]);
        max1 = std::max(max1, file[5 * i + 2]);
        min0 = std::min(min0, file[5 * i + 1]);
        max0 = std::max(max0, file[5 * i + 1]);
    }
    const float prise_abc = (max1 - min1) / 500, prise_ord = (max0 - min0) / 280;
    const int16_t null_abc = int16_t(-min1 / prise_abc + 70), null_ord = int16_t(max0 / prise_ord + 35);
    for (int i = 0; i < osc.N_W; ++i) {
        const int x = int(float(null_abc) + file[5 * i + 2] / prise_abc);
        const int y = int(float(null_ord) - file[5 * i + 1] / prise_ord);
        EXPECT_EQ(sc::getpixel(x, y), 5) << "point " << i << " at " << x << "," << y;
        for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}})
            EXPECT_EQ(sc::getpixel(x + dx, y + dy), 5) << "circle of point " << i;
    }
    // the axes cross at the zero pixels
    // (the grid's dashes cross them at the ticks)
    EXPECT_GT(count_color(null_abc, 25, null_abc, 325, 5), 280);
    EXPECT_GT(count_color(50, null_ord, 590, null_ord, 5), 500);
    // one pause of 100 ms before each of the 15 points
    const std::string log = sc::event_log();
    int pauses = 0;
    for (std::size_t p = 0; (p = log.find("delay 100", p)) != std::string::npos; ++p) ++pauses;
    EXPECT_EQ(pauses, 15);
    EXPECT_EQ(sc::getpixel(502, 337), 8) << "\"В основное меню\" highlighted";

    // The table: rows 2 to 15 of the file, "%f", in blue.
    keys("Left Left Left Enter");
    EXPECT_FALSE(run(serch_sub_menu));
    for (int i = 1; i < 15; ++i) {
        const int y = 72 + 9 * (i - 1);
        EXPECT_TRUE(text_at(206, y, 1, 11, 4, f("%f", file[5 * i]))) << "w of row " << i;
        EXPECT_TRUE(text_at(289, y, 1, 11, 4, f("%f", file[5 * i + 1]))) << "K0 of row " << i;
        EXPECT_TRUE(text_at(375, y, 1, 11, 4, f("%f", file[5 * i + 2]))) << "K1 of row " << i;
    }
    EXPECT_TRUE(text_at(190, 198, 1, 11, 4, "*******************************************"));
    EXPECT_EQ(count_color(0, 207, 639, 329, 1), 0) << "nothing below the closing rule";

    // Both printouts go to the printer device as the reports' bytes.
    const fs::path printer = dir_ / "printer.txt";
    ::setenv("LOOPLAB_PRINTER", printer.c_str(), 1);
    keys("Right Enter Right Enter");
    EXPECT_FALSE(run(serch_sub_menu));
    const std::string printed = read_all(printer);
    EXPECT_EQ(printed, print_res_text(osc) + print_data_text(osc));
    EXPECT_NE(printed.find("\t* " + f("%f", file[5]) + "  *  " + f("%f", file[6])), std::string::npos);
}

TEST_F(Calculation, PidWithAlfa) {
    if (!fs::exists(real_core())) GTEST_SKIP() << "osc_f1 is not built";
    osc.core = real_core();
    osc.CONTR = 3;
    osc.ALFA = 0.25f;
    EXPECT_FALSE(run(programm_calcul_osc));
    const std::vector<float> file = core_file();
    ASSERT_EQ(file.size(), 500u);

    // PID: K1 from the first row's K1; K0's top over the rows right of it.
    const float k1_0 = file[2];
    float max1 = k1_0, min0 = file[1], max0 = file[1];
    for (int i = 0; i < kRows; ++i) {
        max1 = std::max(max1, file[5 * i + 2]);
        min0 = std::min(min0, file[5 * i + 1]);
        if (file[5 * i + 2] > k1_0) max0 = std::max(max0, file[5 * i + 1]);
    }
    const float prise_abc = (max1 - k1_0) / 500, prise_ord = (max0 - min0) / 280;
    const int16_t null_abc = int16_t(-k1_0 / prise_abc + 70), null_ord = int16_t(max0 / prise_ord + 35);
    for (int i = 0; i < osc.N_W; ++i) {
        ASSERT_GE(file[5 * i + 2], k1_0);
        const int x = int(float(null_abc) + file[5 * i + 2] / prise_abc);
        const int y = int(float(null_ord) - file[5 * i + 1] / prise_ord);
        EXPECT_EQ(sc::getpixel(x, y), 5) << "point " << i << " at " << x << "," << y;
    }

    keys("Left Left Left Enter");
    EXPECT_FALSE(run(serch_sub_menu));
    EXPECT_TRUE(text_at(251, 15, 1, 11, 4, "ПИД-регулятора (alfa=0.25)"_cp));
    for (int i = 1; i < 15; ++i) {
        const int y = 72 + 9 * (i - 1);
        EXPECT_TRUE(text_at(162, y, 1, 11, 4, f("%f", file[5 * i]))) << i;
        EXPECT_TRUE(text_at(244, y, 1, 11, 4, f("%f", file[5 * i + 1]))) << i;
        EXPECT_TRUE(text_at(330, y, 1, 11, 4, f("%f", file[5 * i + 2]))) << i;
        EXPECT_TRUE(text_at(422, y, 1, 11, 4, f("%f", file[5 * i + 3]))) << i;
    }
}

TEST_F(Calculation, LongTablesPage) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::to_string(i) + " 1 2 3 1\n";
    osc.core = stand_in(text, 0);
    osc.N_W = 60;  // 59 rows: pages of 26, 26 and 7
    keys("Left Left Left Enter");
    EXPECT_FALSE(run(programm_calcul_osc));
    EXPECT_TRUE(text_at(206, 72, 1, 11, 4, "1.000000"));
    EXPECT_TRUE(text_at(206, 72 + 25 * 9, 1, 11, 4, "26.000000"));
    EXPECT_GT(count_color(190, 316, 450, 325, 5), 0) << "the note of a next page";
    keys("Space Down");  // the next pages; an extended key counts as one
    EXPECT_TRUE(run(show_hide_frec));
    EXPECT_TRUE(text_at(206, 72, 1, 11, 4, "53.000000"));
    EXPECT_TRUE(text_at(190, 72 + 7 * 9, 1, 11, 4, "*******************************************"));
    EXPECT_EQ(count_color(190, 316, 450, 325, 5), 0) << "the last page has no note";
}

TEST_F(Calculation, FailedRunsShowWhyAndKeepTheOldResults) {
    std::string short_table;
    for (int i = 0; i < 100; ++i) short_table += i < 3 ? "0.5 1 2 0 1\n" : "0 0 0 0 0\n";
    const auto short_file = "Расчет не выполнен: в файле результатов меньше 500 чисел"_cp;
    std::string no_rows = "0 0 -0.6 0 1\n";
    for (int i = 1; i < 100; ++i) no_rows += "0 0 0 0 0\n";
    struct Case { const char* name; std::string text; int status; std::string message; };
    const Case cases[] = {
        // the core refused the task and left it in the file
        {"refused", task_text(OscState{}), 25, core_failure_text(25)},
        {"run-time error", task_text(OscState{}), 200, core_failure_text(200)},
        // a finished run with a broken file
        {"short file", "1 2 3\n", 0, std::string(short_file)},
        {"not numbers", short_table.substr(0, 100) + " x y z", 0, std::string(short_file)},
        // a short table whose only row is that of w = 0, which the table does not list
        {"nothing found", no_rows, 10, std::string(screens::kCalculationMessages.no_rows)},
    };
    for (const auto& c : cases) {
        SetUp();
        osc.core = stand_in(c.text, c.status);
        osc.w[1] = 42;
        EXPECT_TRUE(run(programm_calcul_osc)) << c.name << ": straight back to the main menu";
        EXPECT_EQ(osc.w[1], 42) << c.name << ": the old results are kept";
        EXPECT_TRUE(text_at(20, 322, 4, 11, 4, c.message)) << c.name;
        EXPECT_EQ(sc::getpixel(412, 142), 8) << c.name << ": item 3 highlighted";
        EXPECT_EQ(count_color(15, 333, 15, 347, 8), 0) << c.name << ": no results menu";
        TearDown();
    }

    SetUp();  // a short table (the core's bounded loop) is a result like any other
    osc.core = stand_in(short_table, 10);
    EXPECT_FALSE(run(programm_calcul_osc));
    EXPECT_EQ(osc.w[1], 0.5f);
}

TEST_F(Calculation, TheRealCoreRefusingATask) {
    if (!fs::exists(real_core())) GTEST_SKIP() << "osc_f1 is not built";
    osc.core = real_core();
    osc.exponent_vibr = 1;  // M = 1: the criterion circle does not exist
    EXPECT_TRUE(run(programm_calcul_osc));
    EXPECT_GT(count_color(20, 322, 620, 332, 4), 0);
    EXPECT_EQ(osc.k1[0], 0);
}
