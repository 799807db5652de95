// The program-wide state of trans_gr, from start to exit: the object, the
// three controllers' settings, the calculation parameters, the selection
// flags, the result arrays and the menus' highlights.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "control_loop/loop.h"
#include "control_loop/suite_files.h"
#include "transient_graph/transient.h"

namespace looplab::transient_graph {

// The suite's records: the object of "w.dat" and the controllers' settings.
using control_loop::Controller;
using control_loop::kControllers;
using control_loop::kI_PD;
using control_loop::kPI_D;
using control_loop::kPID;
using TransferFunction = control_loop::TransferFunction<Real>;
using ControllerSettings = control_loop::ControllerSettings<Real>;

struct TransientParameters {
    int16_t nt = 20, np = 50, npi = 50, ni = 20;
    Real d1 = 1, d2 = 1;
};

// The arrays of one controller: those of a controller that took no part in
// a run keep what an earlier run left.  A response without a final value is
// kept as zeros and flagged.
struct TransientResult {
    Points SetpointResponse{}, DisturbanceResponse{}, TimeAxis{};
    bool setpoint_unbounded = false, disturbance_unbounded = false;
    // The closed loop of the run runs away: the curves are no transients.
    bool unstable = false;
    // Whether it does could not be made out (numbers beyond double's reach).
    bool undecided = false;
};

struct TransGr {
    TransferFunction object;       // the setpoint channel, the one the user edits
    TransferFunction disturbance;  // a copy of it at every run
    std::array<ControllerSettings, kControllers> settings{};
    TransientParameters params;
    bool PI_D_enabled = false, I_PD_enabled = false;
    std::array<TransientResult, kControllers> results{};
    int work_item = 1, result_item = 1;
    // The exact responses were shown on a graph of the last calculation:
    // the reports add their figures.
    bool exact_seen = false;
};

// The settings a fresh start has, before any file is read.
using control_loop::DefaultSettings;
// The object when "w.dat" cannot be opened: e^(-0.2s)/(1 + s).
TransferFunction DefaultObject();
// A whole fresh state: defaults, nothing read.
TransGr FreshState();

// The loop of one controller: the object, the controller's law and its
// settings.
control_loop::Loop<Real> ControllerLoop(const TransGr& st, Controller c);

// The names the screens and reports use.
std::string_view ControllerName(Controller c);  // "ПИД", "ПИ-Д", "И-ПД" (CP866)

}  // namespace looplab::transient_graph
