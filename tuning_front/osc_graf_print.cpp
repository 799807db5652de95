// The two printouts of the results menu, sent to the printer device.
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"

namespace looplab::osc {
namespace {

// A report that was not printed is said in red over the results menu until
// the next key, which only brings the menu back.
void tell_not_printed(std::string_view cp866) {
    const auto& menu = screens::kResultsMenu;
    font(menu.size);
    fill(menu.area, sc::LIGHTGRAY);
    sc::setcolor(sc::RED);
    gprintf(menu.notice_x, menu.notice_y, "%s", std::string(cp866).c_str());
    const gs::KeysScope keys(gs::kAnyKey);
    if (sc::getch() == 0) sc::getch();  // an extended key comes as 0 and its scan code
    sub_menu(osc.sub_punkt);
}

}  // namespace

void print_data() { dos::print_report(print_data_text(osc), tell_not_printed); }

void print_res() { dos::print_report(print_res_text(osc), tell_not_printed); }

}  // namespace looplab::osc
