// trans_tx: the line-oriented dialog of the closed-loop transient calculator,
// its screen table and its printed report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "transient_text/akulshin_transient.h"

namespace looplab::transient_text {

// The listings show a one-digit index behind one of ten prefixes.
inline constexpr int32_t kMaxDegree = 9;
inline constexpr std::size_t kTitleWidth = 11;

// Everything the dialog keeps for the whole run (texts are CP866).
struct TransTx {
    std::string surname, group, date;
    int32_t variant = 0;
    int32_t mode = 0;  // 1 closed loop, anything else the open object
    int32_t NT = 0;
    // control channel
    int32_t M = 0, N = 0;
    std::array<float, kNumeratorCapacity> B{};
    std::array<float, kDenominatorCapacity> A{};
    float KY = 0, TAU = 0, D = 0;
    // disturbance channel
    int32_t MV = 0, NV = 0;
    std::array<float, kNumeratorCapacity> BV{};
    std::array<float, kDenominatorCapacity> AV{};
    float KV = 0, TAUV = 0, DV = 0;
    // controller
    int32_t controller_code = 0;
    float K0 = 0, K1 = 0, K2 = 0;
    int32_t differentiator_code = 1;
    float FR = 0;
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
