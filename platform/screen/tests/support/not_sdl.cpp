// A shared library with the display library's name and none of its
// functions: put first on LD_LIBRARY_PATH, it makes the window's loading of
// the display library fail as on a machine where that library is broken.
extern "C" {
extern int looplab_not_the_display_library;
int looplab_not_the_display_library = 1;
}
