// Where the console programs' standard input comes from.
#pragma once

namespace looplab::console::detail {

// Called before the first line is read from std::cin.  Natively std::cin
// then reads stdin itself, looking every quarter second whether a signal
// asks the run to end (the program would otherwise sit in the read); the
// signals are recorded from then on (dos::end_on_signals).  In the page the
// terminal is attached by the suite's main, and this does nothing.
void prepare_stdin();

}  // namespace looplab::console::detail
