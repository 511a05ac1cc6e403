// GB_ASSERT: an invariant check that stays on in every build, NDEBUG or not. The tests are built
// optimised, as the program ships, and the invariants they must catch (one engine binding at a
// time, starting only while idle and on the main thread, reading a failed result) are exactly the
// ones a plain assert would drop there. A failed check prints where and aborts.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace gb::detail {

[[noreturn]] inline void AssertFailed(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
  std::fflush(stderr);
  std::abort();
}

}  // namespace gb::detail

#define GB_ASSERT(expression) \
  ((expression) ? static_cast<void>(0) : ::gb::detail::AssertFailed(#expression, __FILE__, __LINE__))
