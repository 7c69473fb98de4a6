/*
 * Passes whenever the test program builds, starts and reaches its tests.
 */
#include <gtest/gtest.h>

TEST(NativeToolsSmoke, BuildRuns)
{
    SUCCEED();
}
