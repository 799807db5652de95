// trans_tx: the line-oriented dialog of the closed-loop transient calculator,
// its screen table and its printed report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "control_loop/loop.h"
#include "transient_text/akulshin_transient.h"

namespace looplab::transient_text {

// The listings show a one-digit index behind one of ten prefixes.
inline constexpr int32_t kMaxDegree = 9;
inline constexpr std::size_t kTitleWidth = 11;

using Channel = control_loop::TransferFunction<float, std::size_t(kDenominatorCapacity), int32_t>;

// Everything the dialog keeps for the whole run (texts are CP866).
struct TransTx {
    std::string surname, group, date;
    int32_t variant = 0;
    int32_t mode = 0;  // 1 closed loop, anything else the open object
    int32_t NT = 0;
    // The control channel and the disturbance channel, each the suite's
    // record (typed as M, N, B, A, KY, TAU and MV, NV, BV, AV, KV, TAUV) in
    // the room of a run's polynomials, and each channel's step height.
    Channel object;
    float D = 0;
    Channel disturbance;
    float DV = 0;
    // controller: the law's code, its settings (typed as FR, K0, K1, K2)
    int32_t controller_code = 0;
    control_loop::ControllerSettings<float> settings;
    int32_t differentiator_code = 1;
    std::string title = std::string(kTitleWidth, ' ');
    std::string answer;
    std::array<std::string, 10> prefix;
    // results
    std::array<float, kMaxPoints> T{}, HY{}, HB{}, HE{};
    float DT = 0;
    FinalValues finals;
    // What the table cannot show, said before it (CP866); empty for a loop
    // that settles.
    std::string_view verdict;

    TransTx() { prefix.fill("   "); }
};

// The 11-character title of the loop's controller.
std::string controller_title(int32_t controller_code, float K0, float K1, float K2,
                             int32_t differentiator_code);

// The whole dialog, from the header to "Stop - Program terminated.".
[[noreturn]] void run_trans_tx(TransTx& st);

}  // namespace looplab::transient_text
