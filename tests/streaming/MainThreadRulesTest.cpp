// The calls that the headers reserve for the main thread refuse any other before they change
// anything, so a host that breaks the rule learns it at once instead of by a race.
#include <gtest/gtest.h>
#include <vidpack/engines/MZVCamRecorder.h>
#include <vidpack/foundation/MZVHandle.h>
#include <vidpack/imaging/MZVFuncImg.h>
#include <vidpack/platform/Control.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/streaming/MZVReceiver.h>
#include <vidpack/streaming/MZVSender.h>

#include <functional>
#include <thread>

namespace vidpack::test {
namespace {

TEST(MainThreadRules, EntryPointsForTheMainThreadThrowOnAWorkerAndChangeNothing) {
  TZVCamReceiver receiver;
  TZVCamSender sender;
  TZVCamRecorder recorder;
  TZVMultiMotionDetectorProperties motion;
  TZVHandle handle;
  handle.OnWndProc = [](TMessage&) {};

  const struct {
    const char* Name;
    std::function<void()> Call;
    std::function<bool()> IsUnchanged;
  } kCases[] = {
      {"a receiver's activation", [&] { receiver.SetActive(true); },
       [&] { return !receiver.Active(); }},
      {"a receiver's restart", [&] { receiver.Restart(); }, [&] { return !receiver.Active(); }},
      {"a sender's activation", [&] { sender.SetActive(true); }, [&] { return !sender.Active(); }},
      {"a recorder's source", [&] { recorder.SetVideoSource(&receiver); },
       [&] { return recorder.VideoSource() == nullptr; }},
      {"a motion region", [&] { motion.Items().Add(); },
       [&] { return motion.Items().Count() == 0; }},
      {"a window handle", [&] { handle.CreateHandle(); }, [] { return true; }},
      {"a control", [] { TControl control; }, [] { return true; }},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.Name);
    std::thread worker([&] { EXPECT_THROW(entry.Call(), EAssertionFailed); });
    worker.join();
    EXPECT_TRUE(entry.IsUnchanged());
  }
  // The same calls are made on the main thread.
  EXPECT_NE(handle.GetHandle(), 0U);
  recorder.SetVideoSource(&receiver);
  EXPECT_EQ(recorder.VideoSource(), &receiver);
  recorder.SetVideoSource(nullptr);
}

}  // namespace
}  // namespace vidpack::test
