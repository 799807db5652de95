// A hard link never replaces a file.
#include "platform/dos/link_new.h"

#include <unistd.h>

namespace looplab::dos::detail {

int link_new(const char* tmp, const char* path) { return link(tmp, path); }

}  // namespace looplab::dos::detail
