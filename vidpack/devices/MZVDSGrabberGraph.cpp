// The capture graph over the capture layer: members, activation, and the stream.
#include <vidpack/devices/MZVDSGrabber.h>
#include <vidpack/platform/Clock.h>
#include <vidpack/platform/MainThread.h>

#include <algorithm>

namespace vidpack {

// Leaving happens while FActive is still true, because StopStream finds no device otherwise.
// Joining happens after it is set, because a grabber's UpdateMediaType needs an active graph.
void TZVFilterGraph::SetActive(bool value) {
  if (value == FActive) return;
  if (!value) {
    StopStream();
    for (IZVFilter* filter : OwnFilters()) Leave(*filter);
  }
  FActive = value;
  if (value) {
    for (IZVFilter* filter : OwnFilters()) Join(*filter);
  }
}

void TZVFilterGraph::InsertFilter(IZVFilter& filter) {
  AssertMainThread();
  {
    const TLockGuard lock(FSampleMutex);
    FFilters.push_back(&filter);
  }
  // Notified outside the lock, which only guards the list against the capture thread.
  if (FActive) Join(filter);
}

void TZVFilterGraph::RemoveFilter(IZVFilter& filter) {
  {
    const TLockGuard lock(FSampleMutex);
    // Samples are handed out under the same lock, so once this block ends the member is in no
    // TakeSample call and gets no more from this graph.
    if (std::erase(FFilters, &filter) == 0) return;
  }
  if (!FActive) return;
  if (filter.GetFilter() && filter.GetFilter() == CaptureDevice()) StopStream();
  Leave(filter);
}

// Both notifications go to one member before the next joins. A grabber therefore finds only
// devices that joined before it, and should be inserted after the device it sets up.
void TZVFilterGraph::Join(IZVFilter& filter) {
  filter.NotifyFilter(zvfoAdding);
  filter.NotifyFilter(zvfoAdded);
}

void TZVFilterGraph::Leave(IZVFilter& filter) {
  filter.NotifyFilter(zvfoRemoving);
  filter.NotifyFilter(zvfoRemoved);
}

// A member whose device failed to open returns null and is passed over, so the next open device
// takes its place.
TCaptureDevice* TZVFilterGraph::CaptureDevice() const {
  for (IZVFilter* filter : OwnFilters()) {
    if (TCaptureDevice* device = filter->GetFilter()) return device;
  }
  return nullptr;
}

bool TZVFilterGraph::Play() {
  AssertMainThread();
  TCaptureDevice* device = FActive ? CaptureDevice() : nullptr;
  if (!device) return false;
  if (FState == zvfsRunning) return true;
  const int error =
      device->Start([this](std::span<const uint8_t> bytes, const TCaptureFormat& format) {
        // Held while the members take the sample, so TakeSample must not insert or remove members:
        // that would lock the same mutex again.
        const TLockGuard lock(FSampleMutex);
        for (IZVFilter* filter : FFilters) filter->TakeSample(bytes, format);
      });
  if (error != 0) return false;
  FState = zvfsRunning;
  return true;
}

bool TZVFilterGraph::StopStream() {
  TCaptureDevice* device = FActive ? CaptureDevice() : nullptr;
  // Having no device counts as stopped.
  return !device || device->Stop();
}

bool TZVFilterGraph::Pause() {
  if (!FActive || !CaptureDevice()) return false;
  const bool stopped = StopStream();
  FState = zvfsPaused;
  return stopped;
}

bool TZVFilterGraph::Stop() {
  const bool stopped = StopStream();
  FState = zvfsStopped;
  return stopped;
}

// --- The members

void TZVGraphMember::SetFilterGraph(TZVFilterGraph* graph) {
  if (graph == FGraph) return;
  // FGraph still names the old graph while the member is told that it leaves.
  if (FGraph) FGraph->RemoveFilter(*this);
  // Set before InsertFilter, whose notifications make a grabber look up its graph.
  FGraph = graph;
  if (FGraph) FGraph->InsertFilter(*this);
}

void TZVFilter::NotifyFilter(TZVFilterOperation operation, int /*param*/) {
  switch (operation) {
    case zvfoAdding:
      FDevice = std::make_unique<TCaptureDevice>();
      // After a failed open the member stays listed without a device; zvfoRefresh tries again.
      if (FDevice->Open(FBaseFilter.DeviceId()) != 0) FDevice.reset();
      break;
    case zvfoRemoving:
      if (FDevice) FDevice->Stop();
      break;
    case zvfoRemoved:
      FDevice.reset();
      break;
    case zvfoRefresh:
      if (TZVFilterGraph* graph = FilterGraph()) {
        // In an active graph this closes the device and opens the one now named by the id. The
        // member also moves to the end of the list, which can change the device that streams.
        graph->RemoveFilter(*this);
        graph->InsertFilter(*this);
      }
      break;
    case zvfoAdded:
      break;
  }
}

void TZVSampleGrabber::NotifyFilter(TZVFilterOperation operation, int /*param*/) {
  if (operation == zvfoAdded || operation == zvfoRefresh) UpdateMediaType();
}

int TZVSampleGrabber::UpdateMediaType() {
  const TZVFilterGraph* graph = FilterGraph();
  TCaptureDevice* const device =
      graph && graph->Active() && graph->State() != zvfsRunning ? graph->CaptureDevice() : nullptr;
  if (!device) return 1;
  const std::optional<size_t> header = FMediaType.BitmapHeaderOffset();
  if (!header) return -1;
  // The 4 skips the bitmap header's size field, so width and height come next: bytes 52 and 56 of
  // a video info block.
  TByteReader reader(TByteView(FMediaType.Format()).subspan(*header + 4));
  const int32_t width = reader.Read<int32_t>();
  const int32_t height = reader.Read<int32_t>();
  if (!reader.Ok() || width == 0 || height == 0) return -1;
  uint32_t fourCC = 0;
  // The first character ends up in the lowest byte: YUY2 gives 0x32595559.
  for (int i = 3; i >= 0; --i) fourCC = fourCC << 8 | FMediaType.SubType.Bytes[i];
  // The height of a top-down bitmap is negative, hence the absolute values.
  const std::optional<TCaptureFormat> got =
      device->SetFormat(fourCC, std::abs(width), std::abs(height));
  // The device may settle on another layout, which counts as a refusal; a different size does not.
  return got && got->PixelFormat == fourCC ? 0 : -1;
}

void TZVSampleGrabber::TakeSample(TByteView bytes, const TCaptureFormat& format) {
  const int64_t now = TickCount();
  int64_t expected = 0;
  // Succeeds only while the start is 0, so the first sample sets it: samples at ticks 5000 and
  // 5040 are reported as 0.0 and 0.04 seconds.
  FStartedAt.compare_exchange_strong(expected, now);
  if (OnSample) OnSample(this, double(now - FStartedAt) / 1000.0, bytes, format);
}

}  // namespace vidpack
