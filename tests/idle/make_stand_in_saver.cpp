// Writes the idle tests' stand-in saver (see idle_session.h) for scripts: make_stand_in_saver
// SAVER LOG STOP.
#include <gtest/gtest.h>

#include "idle/idle_session.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_stand_in_saver SAVER LOG STOP\n");
    return 2;
  }
  gb::test::MakeLoggingSaver(argv[1], argv[2], argv[3]);
  return std::filesystem::exists(argv[1]) ? 0 : 1;
}
