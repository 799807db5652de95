#include <gtest/gtest.h>
#include "platform/dos/dos.h"
