// A status as a test's result: a failure shows the status's own line.
#pragma once

#include <gtest/gtest.h>

#include "platform/dos/status.h"

namespace looplab::testing {

template <class Kind>
::testing::AssertionResult succeeded(const dos::Status<Kind>& status) {
    if (status.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << status.line;
}

}  // namespace looplab::testing
