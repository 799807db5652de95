// The page's file system has no hard links: a rename onto a name found free.
#include "platform/dos/link_new.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace looplab::dos::detail {

int link_new(const char* tmp, const char* path) {
    struct stat st;
    if (lstat(path, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(tmp, path);
}

}  // namespace looplab::dos::detail
