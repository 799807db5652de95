#include <gtest/gtest.h>
#include "platform/console/console.h"
