// trans_gr's screens and its flow: the work-order menu with its input
// screens, the calculation run with its graphs and table, the results menu.
#pragma once

#include "graph_shared/graph.h"
#include "transient_graph/state.h"

namespace looplab::transient_graph {

// The program's state, from start to exit.
extern TransGr st;

// The settings screen of one controller and the calculation-parameters
// screen; both edit the state in place until Esc.
void EditControllerSettings(Controller kind, ControllerSettings& settings);
void EditTransientParameters();
// The paged table of the last run beside the PID's columns.
void ShowResultTable(Controller second);

// What a graph of the last calculation shows (setpoint or disturbance),
// and a key of its own (Tab, "0".."3", Up, Down, PgUp, PgDn, F2: ch, or 0
// and the scan code) with what it changes; true when the graph must be
// drawn anew.
graph_shared::GraphScene TuningScene(bool setpoint);
bool TuningKey(int ch, int ext);

// The whole program: start-up, menus, runs; returns the exit status.
int RunTransGr();

}  // namespace looplab::transient_graph
