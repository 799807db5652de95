// The console dialog of the step-response calculator.
#pragma once

#include <string>

#include "step_response/step_calc.h"

namespace looplab::step_tf {

// Program-wide state: the object, the calculation and the last answer.
struct Program {
    StepData data;
    std::string answer;  // the 3-character yes/no answer
};

// Runs the dialog until the student declines other data; ends the process
// ("Stop - Program terminated.", status 0; end of input, status 2).
[[noreturn]] void run(Program& program);

// The texts shown on the screen and printed in the report (CP866).
std::string parameter_display(const StepData& d);
std::string calculation_display(const StepData& d);
std::string roots_table(const StepData& d);
std::string response_table(const StepData& d);
std::string report(const StepData& d);

}  // namespace looplab::step_tf
