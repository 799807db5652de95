// Starting programs from the run tests; the helpers live in the shared test
// support (link looplab_screen_testing).
#pragma once

#include "platform/screen/tests/support/process.h"
