// PrtSc from the page.  A browser does not pass the Print Screen key to a
// page, so the page's button (keep.js) asks for the picture through this
// export: the screen saved as the key saves it in the window, PROGRAM-N.png
// in the current folder, a failure said in one line on stderr.  The page can
// call it only while the program has yielded to it (a wait for a key, a
// delay, a poll), as the window takes the key only then.
#include <emscripten.h>

#include <string>

#include "platform/screen/screenshot.h"
#include "platform/screen/state.h"
#include "platform/web/page_bridge.h"

extern "C" EMSCRIPTEN_KEEPALIVE void looplab_page_prtsc() {
    namespace detail = looplab::screen::detail;
    detail::Display& d = detail::raw_display();
    // No screen open yet (or a console program): nothing to picture.
    if (!d.presenter) return;
    if (const detail::Screenshot shot = detail::save_screenshot(d); !shot.ok()) detail::report_screenshot_failure(shot);
}

namespace {

// Offered to the page object of this instance before main starts.
const bool offered = (looplab::page::offer_prtsc(), true);

}  // namespace
