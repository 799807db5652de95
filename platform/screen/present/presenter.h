// The small contract every presenter implements: show the model, deliver
// keys, spend time, make tones.  The core state lives in state.h.
#pragma once

#include <string>

#include "platform/dos/status.h"
#include "platform/screen/keyscript.h"

namespace looplab::screen::detail {

struct Display;

class Presenter {
public:
    virtual ~Presenter() = default;
    // Moves keys into d.keys.  Blocking: returns once at least one key is
    // queued (or ends the program).  Non-blocking: may return with none.
    virtual void fetch_keys(Display& d, bool block) = 0;
    virtual void delay(Display& d, unsigned ms) = 0;
    virtual void sound(unsigned hz) = 0;
    virtual void nosound() = 0;
    // The program waits for something else (a printer): keep the picture up
    // and take what happened to the window meanwhile (keys queue up, a close
    // still ends the program).
    virtual void pump(Display&) {}
    // The program is ending (normally or through exit()).
    virtual void at_exit(Display&) {}
    // A run-time error is about to be reported: give the terminal back.
    virtual void restore() {}
};

// Headless: keys from a script, dumps into a folder; exits with status 1 on
// an unreadable or malformed script.
Presenter* make_headless_from_env();
Presenter* make_headless_for_test();
// Appends a parsed script to the headless presenter.
ScriptStatus headless_push_script(Presenter* p, const std::string& script);
void headless_set_dump_folder(Presenter* p, const std::string& folder);
std::string headless_log(Presenter* p);
unsigned long long headless_clock(Presenter* p);
// The platform's display, which CMake builds: natively the window
// (present/window.cpp; kNoDisplay and the reason, in English, when none can
// be opened), in the page its canvas (present/canvas.cpp).
enum class DisplayFailure { kNone, kNoDisplay };
struct DisplayStart : dos::Status<DisplayFailure> {
    Presenter* presenter = nullptr;  // the caller's to own
};
DisplayStart make_display();

}  // namespace looplab::screen::detail
