// Program start and own name in the web page.  There is no
// second process in a browser: a program of the suite is started as a fresh
// instance of the page's module, with the files of the current folder copied
// into it and its files copied back when it ends (platform/web/page/looplab.js,
// runProgram), so its exit status and run-time errors end it as natively.
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/web/page_bridge.h"

namespace looplab::dos {

ProgramExit run_program(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    ProgramExit run;
    if (!args.empty()) {
        run.kind = StartFailure::kNotStarted;
        run.line = exe.string() + ": arguments cannot be passed in the web page";
        return run;
    }
    char* why = nullptr;
    run.exit_status = page::run_program(exe.filename().c_str(), &why);
    if (run.exit_status < 0) {
        run.kind = StartFailure::kNotStarted;
        run.line = exe.string() + ": " + (why ? why : "cannot be started");
        std::free(why);
    }
    return run;
}

const std::string& program_name() {
    static const std::string name = [] {
        char* p = page::program();
        std::string n = p && *p ? p : "program";
        std::free(p);
        return n;
    }();
    return name;
}

// The page's programs all stand in one folder of their own.
std::filesystem::path own_executable_dir() { return "/looplab/bin"; }

}  // namespace looplab::dos
