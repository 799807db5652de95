// osc_main: controller tuning by the oscillation index.  The main menu's
// key loop; everything it opens lives in osc_graf.
#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "graph_shared/help.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"
#include "tuning_front/osc_graf_screens.h"

int main() {
    using namespace looplab::osc;
    namespace sc = looplab::screen;
    // An unguarded numeric fault ends the program with the run-time error
    // report, as in the rest of the suite.  The places that meet extreme
    // values on purpose (reading the core's numbers, scaling them for the
    // graph) hold the traps off themselves, and the window holds them off
    // while its own libraries run.
    looplab::dos::enable_fp_traps();
    remove_exchange_file_at_exit();
    if (const int error = init_of_graf(); error != sc::grOk) {
        std::printf("GraphResult = %d\n", error);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", sc::grapherrormsg(error).c_str());
        return looplab::dos::kExitFailure;
    }
    // The object another program of the suite left in w.dat, where the
    // forms can take it.
    const std::string object_line = load_suite_object(osc);
    looplab::graph_shared::EnableHelp(screens::kProgramHelp);
    const looplab::graph_shared::HelpScope help(screens::kMainMenuHelp);
    const looplab::graph_shared::KeysScope keys(screens::kMenuKeys);
    back_main();
    main_menu(osc.CURRENT_PUNKT);
    if (!object_line.empty()) show_message(object_line);
    for (;;) {
        if (osc.EXIT_PROGRAMM) {
            end_of_graphik();
            return looplab::dos::kExitNormal;
        }
        // An extended key arrives as 0 and its scan code; the 0 falls through.
        // The letters H and P have the codes of Up and Down, and act alike.
        const int key = sc::getch();
        if (key == sc::scan::Up || key == sc::scan::Down || key == sc::kEnter) clear_message();
        switch (key) {
            case sc::scan::Up:
                osc.CURRENT_PUNKT = osc.CURRENT_PUNKT == 0 ? int16_t(5) : int16_t(osc.CURRENT_PUNKT - 1);
                main_menu(osc.CURRENT_PUNKT);
                break;
            case sc::scan::Down:
                osc.CURRENT_PUNKT = osc.CURRENT_PUNKT == 5 ? int16_t(0) : int16_t(osc.CURRENT_PUNKT + 1);
                main_menu(osc.CURRENT_PUNKT);
                break;
            case sc::kEnter:
                switch (osc.CURRENT_PUNKT) {
                    case 0: programm_in_Wob(); break;
                    case 1: programm_in_contr(); break;
                    case 2: programm_in_crit(); break;
                    case 3: programm_in_calcul(); break;
                    case 4:
                        osc.CURRENT_PUNKT = 3;
                        if (const CalculationStatus run = programm_calcul_osc();
                            run.kind == CalculationFailure::kCoreNotStarted) {
                            // The task stays in the exchange file for the user to look at.
                            std::fprintf(stderr, "Error from spawnl: %s\n", run.line.c_str());
                            keep_exchange_file();
                            return looplab::dos::kExitFailure;
                        }
                        break;
                    case 5: osc.EXIT_PROGRAMM = 1; break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}
