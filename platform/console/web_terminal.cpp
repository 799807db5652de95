// The page's terminal as std::cin: a stream buffer whose underflow waits for
// the next line the page gives (platform/web/page/looplab.js, readLine).
#include "platform/console/web_terminal.h"

#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/console/console.h"
#include "platform/console/terminal_input.h"
#include "platform/web/page_bridge.h"

namespace {

class TerminalInput final : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        char* got = looplab::page::read_line();
        line_ = got;
        std::free(got);
        line_ += '\n';
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string line_;
};

}  // namespace

namespace looplab::console {

// The suite's main attaches the page's terminal itself.
void detail::prepare_stdin() {}

void attach_web_terminal() {
    static TerminalInput input;
    std::cin.rdbuf(&input);
    // The page shows UTF-8, whatever the module's locale says.
    set_encoding(Encoding::Utf8);
}

}  // namespace looplab::console
