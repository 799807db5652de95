// Placeholder until the SDL2 window presenter lands.
#include "platform/screen/present/presenter.h"

namespace looplab::screen::detail {
Presenter* make_window(std::string* why) {
    *why = "the window presenter is not built";
    return nullptr;
}
}  // namespace looplab::screen::detail
