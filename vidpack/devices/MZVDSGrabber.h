// The pieces of the capture layer that outlive a single device: error codes in the form the
// library reports them, a stored device reference, and the media type record that a capture mode
// is described by, with its stored form; and a capture graph of such devices and the grabbers
// that take their samples, for a host that builds its own capture.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/CaptureDevice.h>
#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guid.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vidpack {

// A system error as a result code: 0x8007xxxx, and 0x80004005 for none.
VIDPACK_EXPORT int ErrnoToHResult(int error);
// The system's text of a code made by ErrnoToHResult; empty for any other.
VIDPACK_EXPORT std::string GetErrorString(int hr);
// A code that is not negative comes back; a failure throws EZVMediaError with its text and
// " ($80070010).".
VIDPACK_EXPORT int CheckDSError(int hr);

// Bytes of one bottom-up bitmap row, padded to 4 bytes; 15 bits count as 16.
VIDPACK_EXPORT int GetDIBLineSize(int bitCount, int width);

// A block of bytes stored as a 4-byte little-endian length and the bytes.
class VIDPACK_EXPORT TZVPersistentMemory {
 public:
  const TBytes& Data() const { return FData; }
  // Zeroed bytes; 0 empties it.
  void AllocateMemory(size_t size) { FData.assign(size, 0); }
  // Two empty blocks are not equal, so that an empty one is always stored.
  bool Equal(const TZVPersistentMemory& other) const;

  void WriteData(TBytes& out) const;
  // A length past the end takes only the bytes that are there. False when even the length is not.
  bool ReadData(TByteReader& in);

 protected:
  TBytes FData;
};

// Names a capture device by its id, which stays the same while other cameras come and go.
class VIDPACK_EXPORT TZVBaseFilter : public TZVPersistentMemory {
 public:
  std::string DeviceId() const { return {FData.begin(), FData.end()}; }
  void SetDeviceId(std::string_view id) { FData.assign(id.begin(), id.end()); }
};

namespace dshow {

// A media type: what kind of sample, in which layout, with a format block such as a video header.
// Its stored form is the 72-byte record, field by field, then the format block.
class VIDPACK_EXPORT TZVMediaType {
 public:
  static constexpr size_t kRecordSize = 72;

  TGUID MajorType;
  TGUID SubType;
  bool FixedSizeSamples = true;
  bool TemporalCompression = false;
  uint32_t SampleSize = 1;
  TGUID FormatType;

  const TBytes& Format() const { return FFormat; }
  uint32_t FormatLength() const { return static_cast<uint32_t>(FFormat.size()); }
  // The block of that length; the same block when it has it already. Length 0 is misuse.
  std::span<uint8_t> AllocFormatBuffer(uint32_t length);
  void ResetFormatBuffer() { FFormat.clear(); }

  // Where the bitmap header starts in the format block: 48 in a video info block of at least 88
  // bytes, 72 in a second-version one of at least 112; none for other types.
  std::optional<size_t> BitmapHeaderOffset() const;

  bool Equal(const TZVMediaType& other) const;

  void WriteData(TBytes& out) const;
  // A format length past the end is cut to the bytes that are there. False for a short record.
  bool ReadData(TByteReader& in);

 private:
  TBytes FFormat;
};

}  // namespace dshow

VIDPACK_EXPORT extern const TGUID kFormatVideoInfo2;

// --- A capture graph: capture devices and the members that take their samples

enum TZVFilterOperation : uint8_t { zvfoAdding, zvfoAdded, zvfoRemoving, zvfoRemoved, zvfoRefresh };
enum TZVFilterState : uint8_t { zvfsStopped, zvfsPaused, zvfsRunning };

// A member of a graph, told as the graph changes around it. Main thread.
class VIDPACK_EXPORT IZVFilter {
 public:
  virtual std::string GetName() const = 0;
  virtual void NotifyFilter(TZVFilterOperation operation, int param = 0) = 0;
  // The capture device it stands for while in an active graph; null for other members.
  virtual TCaptureDevice* GetFilter() { return nullptr; }
  // The capture thread: a sample of the graph's device.
  virtual void TakeSample(TByteView /*bytes*/, const TCaptureFormat& /*format*/) {}

 protected:
  ~IZVFilter() = default;
};

// Main thread; samples come on the capture thread. Members join and leave through their own
// SetFilterGraph; while the graph is inactive they are only listed.
class VIDPACK_EXPORT TZVFilterGraph {
 public:
  TZVFilterGraph() = default;
  ~TZVFilterGraph() { SetActive(false); }
  TZVFilterGraph(const TZVFilterGraph&) = delete;
  TZVFilterGraph& operator=(const TZVFilterGraph&) = delete;

  bool Active() const { return FActive; }
  // True opens every member's device, in the order they joined; false closes them.
  void SetActive(bool value);
  void InsertFilter(IZVFilter& filter);
  void RemoveFilter(IZVFilter& filter);

  TZVFilterState State() const { return FState; }
  // The first member's device streams, every member taking its samples. False without one, or
  // when the device refuses.
  bool Play();
  // The stream stops and the graph stays ready to play.
  bool Pause();
  // False when the device would not stop.
  bool Stop();
  // Stops; the members stay.
  void ClearGraph() { Stop(); }
  // The device that streams: the first member's; null while inactive.
  TCaptureDevice* CaptureDevice() const;

 private:
  void Join(IZVFilter& filter);
  void Leave(IZVFilter& filter);
  bool StopStream();
  // Only the owner's thread changes the members, so it reads them without the lock, which the
  // analysis cannot tell from any other thread.
  const std::vector<IZVFilter*>& OwnFilters() const VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
    return FFilters;
  }

  mutable TMutex FSampleMutex;  // the members, against the capture thread
  std::vector<IZVFilter*> FFilters VIDPACK_GUARDED_BY(FSampleMutex);
  bool FActive = false;
  std::atomic<TZVFilterState> FState = zvfsStopped;
};

// A member that joins and leaves a graph through SetFilterGraph, under its name. The most derived
// destructor leaves the graph.
class VIDPACK_EXPORT TZVGraphMember : public IZVFilter {
 public:
  TZVGraphMember(const TZVGraphMember&) = delete;
  TZVGraphMember& operator=(const TZVGraphMember&) = delete;

  TZVFilterGraph* FilterGraph() const { return FGraph; }
  void SetFilterGraph(TZVFilterGraph* graph);
  std::string GetName() const override { return FName; }

 protected:
  explicit TZVGraphMember(std::string name) : FName(std::move(name)) {}
  ~TZVGraphMember() = default;

 private:
  const std::string FName;
  TZVFilterGraph* FGraph = nullptr;
};

// A capture device in a graph, named by its stored device id, open while the graph is active.
class VIDPACK_EXPORT TZVFilter : public TZVGraphMember {
 public:
  explicit TZVFilter(std::string name = "VideoCaptureFilter") : TZVGraphMember(std::move(name)) {}
  ~TZVFilter() { SetFilterGraph(nullptr); }

  TZVBaseFilter& BaseFilter() { return FBaseFilter; }

  void NotifyFilter(TZVFilterOperation operation, int param = 0) override;
  TCaptureDevice* GetFilter() override { return FDevice.get(); }

 private:
  TZVBaseFilter FBaseFilter;
  std::unique_ptr<TCaptureDevice> FDevice;
};

// Hands the graph's samples to OnSample, the device set to its media type.
class VIDPACK_EXPORT TZVSampleGrabber : public TZVGraphMember {
 public:
  explicit TZVSampleGrabber(std::string name = "SampleGrabber") : TZVGraphMember(std::move(name)) {}
  ~TZVSampleGrabber() { SetFilterGraph(nullptr); }

  // Change it, then UpdateMediaType.
  dshow::TZVMediaType& MediaType() { return FMediaType; }
  // The graph's device takes the layout that the subtype's first four characters name, as the
  // kernel names it, in the size of the bitmap header. 1 without a device or while it streams,
  // -1 when it refuses.
  int UpdateMediaType();

  // The capture thread: the seconds since the grabber's first sample, and the sample.
  TEvent<int(TZVSampleGrabber*, double, TByteView, const TCaptureFormat&)> OnSample;

  void NotifyFilter(TZVFilterOperation operation, int param = 0) override;
  void TakeSample(TByteView bytes, const TCaptureFormat& format) override;

 private:
  dshow::TZVMediaType FMediaType;
  std::atomic<int64_t> FStartedAt = 0;
};

}  // namespace vidpack
