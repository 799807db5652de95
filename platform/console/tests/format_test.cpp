#include <gtest/gtest.h>
#include "platform/console/console.h"
TEST(Format, Smoke) { EXPECT_EQ(looplab::console::format("(A,I3)", {"x", 5}), "x  5\n"); }
