// The suite's one module for the web page: the page starts an instance with
// the program's name as its argument, and this main runs that program's own
// main.  Every program ends through the platform's end of a run, so the exit
// hooks (the screen kept, the exchange file removed) run also when main
// returns after the program has waited for the page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/web_terminal.h"
#include "platform/dos/dos.h"
#include "programs.h"

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "";
    for (const looplab::web::Program& p : looplab::web::kPrograms) {
        if (std::strcmp(p.name, name) != 0) continue;
        if (p.kind == looplab::web::Kind::Console) looplab::console::attach_web_terminal();
        looplab::dos::end_run(p.main());
    }
    std::fprintf(stderr, "looplab: no program named \"%s\"\n", name);
    looplab::dos::end_run(1);
}
