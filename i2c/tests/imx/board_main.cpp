// The board these tests run on, fixed for the process before anything asks for it.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("TANDREL_BOARD", TANDREL_TEST_BOARD, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
