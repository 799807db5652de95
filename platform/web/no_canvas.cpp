// Until the page has a presenter of its own for the screen programs, asking
// for the window in the page finds none.
#include <string>

#include "platform/screen/present/presenter.h"

namespace looplab::screen::detail {

Presenter* make_window(std::string* why) {
    *why = "the web page has no screen yet";
    return nullptr;
}

}  // namespace looplab::screen::detail
