// Program start and own name in the web page.  There is no
// second process in a browser: a program of the suite is started as a fresh
// instance of the page's module, with the files of the current folder copied
// into it and its files copied back when it ends (platform/web/page/looplab.js,
// runProgram), so its exit status and run-time errors end it as natively.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"

namespace looplab::dos {
namespace {

// The name the page started this instance with, in memory the caller frees.
EM_JS(char*, looplab_page_program, (), {
    const name = Module.looplabPage.program;
    const size = lengthBytesUTF8(name) + 1;
    const at = _malloc(size);
    stringToUTF8(name, at, size);
    return at;
});

// Runs the named program of the suite to its end; its exit status, or -1
// with the reason in *why (memory the caller frees) when there is none.
EM_ASYNC_JS(int, looplab_page_run, (const char* name, char** why), {
    try {
        return await Module.looplabPage.runProgram(UTF8ToString(name), FS);
    } catch (e) {
        const text = String(e && e.message ? e.message : e);
        const size = lengthBytesUTF8(text) + 1;
        const at = _malloc(size);
        stringToUTF8(text, at, size);
        HEAP32[why >> 2] = at;
        return -1;
    }
});

}  // namespace

ProgramExit run_program(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    ProgramExit run;
    if (!args.empty()) {
        run.kind = StartFailure::kNotStarted;
        run.line = exe.string() + ": arguments cannot be passed in the web page";
        return run;
    }
    char* why = nullptr;
    run.exit_status = looplab_page_run(exe.filename().c_str(), &why);
    if (run.exit_status < 0) {
        run.kind = StartFailure::kNotStarted;
        run.line = exe.string() + ": " + (why ? why : "cannot be started");
        std::free(why);
    }
    return run;
}

const std::string& program_name() {
    static const std::string name = [] {
        char* p = looplab_page_program();
        std::string n = p && *p ? p : "program";
        std::free(p);
        return n;
    }();
    return name;
}

// The page's programs all stand in one folder of their own.
std::filesystem::path own_executable_dir() { return "/looplab/bin"; }

}  // namespace looplab::dos
