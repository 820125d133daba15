// Entry point of the test programs that bring none of their own: GoogleTest's, with the display guard
// installed before any test runs.

#include "support/DisplayGuard.h"

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    const DisplayGuard display;
    return RUN_ALL_TESTS();
}
