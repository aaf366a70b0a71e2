// Consumers that only count and keep what a source gives them.
#pragma once

#include <vidpack/foundation/MZVConsumers.h>
#include <vidpack/platform/Text.h>

#include <atomic>

namespace vidpack::test {

class TSpyConsumer : public IVideoViewer, public IMediaSender, public IMediaRecorder {
 public:
  virtual ~TSpyConsumer() = default;

  std::atomic<bool> FullScreen = false;
  std::atomic<int> Frames = 0;
  TGuarded<TZVMBitmap> LastFrame;
  std::atomic<int> Blocks = 0;
  std::atomic<size_t> LastBlockSize = 0;
  std::atomic<uint32_t> LastDuration = 0;
  std::atomic<int64_t> LastStartTime = 0;
  // As a view; main thread.
  TStrings Notices;

  static constexpr int64_t kOwnClock = 123456789;

  bool IsFullScreen() const override { return FullScreen; }
  int64_t GetTickCountSinceStart() override { return kOwnClock; }

  void ViewerGetImageBMP(TObject*, const TZVMBitmap& frame, const TGUID&, uint16_t, bool) override {
    Keep(frame);
  }
  void SenderGetImage(TObject*, TZVMBitmap& frame, const TGUID&, uint16_t) override { Keep(frame); }
  void RecorderGetImage(TObject*, const TZVMBitmap& frame, const TGUID&, uint16_t) override {
    Keep(frame);
  }
  void SenderGetAudio(TObject*, const TZVAudioBlock& block) override { Keep(block); }
  void RecorderGetAudio(TObject*, const TZVAudioBlock& block) override { Keep(block); }

  void ViewerBeginVideoStream(TObject*) override { Notices.push_back("begin"); }
  void ViewerDoneVideoStream(TObject*, int status) override {
    Notices.push_back("done " + std::to_string(status));
  }
  void ClearLastFrame(bool) override { Notices.push_back("clear"); }

 private:
  void Keep(const TZVMBitmap& frame) {
    LastFrame.Set(frame);
    ++Frames;
  }

  void Keep(const TZVAudioBlock& block) {
    LastBlockSize = block.Data.size();
    LastDuration = block.Duration;
    LastStartTime = block.StartTime;
    ++Blocks;
  }
};

}  // namespace vidpack::test
