// Standard input for std::cin, read so that a signal still ends the run
// while the program waits for a line.
#include "platform/console/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <streambuf>

#include "platform/dos/dos.h"

namespace looplab::console::detail {
namespace {

// How long a read waits before it looks at the recorded signals again.
constexpr int kLookMs = 250;

class StdinInput final : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            dos::end_run_on_signal();
            pollfd p{0, POLLIN, 0};
            const int ready = poll(&p, 1, kLookMs);
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
            // Ready, ended, or a stdin poll cannot watch: the read says which.
            const ssize_t n = read(0, buffer_, sizeof buffer_);
            if (n > 0) {
                setg(buffer_, buffer_, buffer_ + n);
                return traits_type::to_int_type(*gptr());
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return traits_type::eof();
        }
    }

private:
    char buffer_[4096];
};

}  // namespace

void prepare_stdin() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    dos::end_on_signals();
    static StdinInput input;
    std::cin.rdbuf(&input);
}

}  // namespace looplab::console::detail
