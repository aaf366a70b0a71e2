#include "tests/camera/WatchedCamera.h"

namespace vidpack::test {

TWatchedCamera::TWatchedCamera(const std::string& url) {
  Camera.SetURL(url);
  Camera.FFMpegProperty().SetUseFFMpeg(false);
  const auto noting = [this](const char* event) {
    return [this, event](TObject*) { Events.push_back(event); };
  };
  Camera.OnVideoStart = noting("asked");
  Camera.OnStartVideoStream = noting("stream");
  Camera.OnStartVideoFile = noting("file");
  Camera.OnEndVideoFile =
      Camera.OnEndVideoStream = [this](TObject*, int status) { Status = status; };
  Camera.OnLoginFailed = [this](TObject*, const std::string&) { ++LoginFailures; };
  Camera.OnGetImage = [this](TObject*, TZVMBitmap& frame) {
    LastFrame.Set(frame);
    Numbers.With([&](auto& numbers) { numbers.push_back(NumberOf(frame)); });
  };
}

bool TWatchedCamera::WaitForFrames(size_t count) const {
  const size_t wanted = Numbers.Get().size() + count;
  return PumpUntil([&] { return Numbers.Get().size() >= wanted; });
}

bool TWatchedCamera::WaitForNumber(int number) const {
  return PumpUntil([&] { return std::ranges::count(Numbers.Get(), number) > 0; });
}

bool TWatchedCamera::WaitForSize(TSize size) const {
  return PumpUntil([&] { return LastFrame.Get().ClientRect().Size() == size; });
}

int TWatchedCamera::WaitForEnd() {
  static_cast<void>(PumpUntil([this] { return Status >= 0; }));
  return std::exchange(Status, -1);
}

}  // namespace vidpack::test
