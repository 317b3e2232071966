// The shell tests' runner. With "--lock-child" it is instead the second process of the
// single-instance test: it takes the lock and, if that returns, exits with status 7.
#include <gtest/gtest.h>

#include <cstring>

#include "native/tovi.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--lock-child") == 0) {
    toviLock(0);
    return 7;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
