// The console of the web page: the page's terminal instead of a tty.
#pragma once

namespace looplab::console {

// Makes std::cin read the lines typed in the page's terminal, one line a
// read, the program waiting for the page (Asyncify) until one is typed.
// There is no end of input in the page: a read waits until a line comes.
// What the program writes on stdout and stderr reaches the page through the
// module's output hooks as it is written.
void attach_web_terminal();

}  // namespace looplab::console
