// The controller laws the tuning and transient programs offer, by the codes
// the student types, the exchange file carries and the tables are chosen by,
// and their Russian short names as the screens and reports show them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text/cp866.h"

namespace looplab::control_law {

enum Law : int32_t { kPI = 1, kPD = 2, kPID = 3, kPI_D = 4, kI_PD = 5 };

inline constexpr int32_t kFirst = kPI;
inline constexpr int32_t kLast = kI_PD;

// A code of one of the five laws.
constexpr bool valid(int32_t law) { return law >= kFirst && law <= kLast; }

// PID, PI-D and I-PD: the laws with a derivative term and its weight ALFA.
constexpr bool has_alfa(int32_t law) { return law >= kPID && law <= kI_PD; }

// The short name (CP866): "ПИ", "ПД", "ПИД", "ПИ-Д", "И-ПД"; "" for a code
// outside 1..5.
constexpr std::string_view name(int32_t law) {
    using namespace looplab::text::literals;
    switch (law) {
        case kPI: return "ПИ"_cp;
        case kPD: return "ПД"_cp;
        case kPID: return "ПИД"_cp;
        case kPI_D: return "ПИ-Д"_cp;
        case kI_PD: return "И-ПД"_cp;
        default: return {};
    }
}

}  // namespace looplab::control_law
