// Putting a written temporary under a name that must be new, as the
// platform's file system allows: natively a hard link, which never replaces
// a file (link_new_native.cpp); the page's file system has no hard links,
// and only one program runs in its folder at a time, so there a rename onto
// a name found free does the same (link_new_web.cpp).  CMake builds the one
// the platform has.
#pragma once

namespace looplab::dos::detail {

// 0, or -1 with errno (EEXIST when the name is taken).
int link_new(const char* tmp, const char* path);

}  // namespace looplab::dos::detail
