// The one shape in which a library hands back what went wrong: the kind of
// failure its caller acts on and, where the student sees it, the line to
// show.  A library returns it and goes on; only a program's main (and the
// platform's own session) ends the process, so the same code runs where
// nothing may end it, in a browser page say.
#pragma once

#include <string>

namespace looplab::dos {

// Kind is an enum whose zero value (its first enumerator) means "nothing
// went wrong"; every other value names one failure.
template <class Kind>
struct Status {
    Kind kind{};
    std::string line;  // CP866, as shown; empty where no one is told

    bool ok() const { return kind == Kind{}; }
    bool operator==(const Status&) const = default;
};

}  // namespace looplab::dos
