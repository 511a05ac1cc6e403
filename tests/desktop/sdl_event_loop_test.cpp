// The desktop loop serves work other threads send it: a call that throws on the main thread
// reaches the thread that made it (instead of leaving it waiting for good), and the loop goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "backends/sdl/sdl_event_loop.h"
// Last: Xlib's macros (Status, None, Bool) clash with ordinary names above.
#include "desktop/x_server.h"

namespace gb {
namespace {

TEST(SdlEventLoopOnX11, AnInvokedCallThatThrowsReachesItsCallerAndTheLoopGoesOn) {
  if (!test::HasProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  test::XServer server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto loop = SdlEventLoop::Create();
  ASSERT_TRUE(loop) << loop.message();
  SdlEventLoop& main = **loop;

  std::string caught;
  std::atomic<int> ranOnMain{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    try {
      main.Invoke([] { throw std::runtime_error("paint failed"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    for (int i = 0; i < 20; ++i) main.Invoke([&] { ranOnMain += main.IsMainThread() ? 1 : 0; });
    finished = true;
    main.Post([] {});  // wakes the loop to see it
  });
  for (int i = 0; i < 500 && !finished; ++i) main.PumpOnce(10);
  worker.join();
  EXPECT_EQ(caught, "paint failed");
  EXPECT_EQ(ranOnMain, 20);
  loop->reset();
}

}  // namespace
}  // namespace gb
