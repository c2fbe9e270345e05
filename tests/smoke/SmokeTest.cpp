// Checks that the test harness builds and runs.
#include <gtest/gtest.h>
TEST(Smoke, Runs) { SUCCEED(); }
