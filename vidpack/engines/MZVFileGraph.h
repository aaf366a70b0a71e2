// Plays a video file through GStreamer when FFmpeg is not there: filesrc and decodebin, the first
// video stream to an application sink as 24-bit BGR, and every sound stream to the sound server
// with a volume and a balance of its own, so that the player can choose among them.
//
// One thread at a time opens, runs, waits on and closes it (the player's, or its owner's before
// the player's thread plays); the settings and questions may come from any thread meanwhile.
// Frames come on GStreamer's streaming thread.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _GstElement;
struct _GstBus;
struct _GstPad;

namespace vidpack {

class VIDPACK_EXPORT TZVFileGraph {
 public:
  // Streaming thread. The frame is the graph's own buffer: copy it to keep it.
  using TFrameHandler = std::function<void(const TZVMBitmap& frame)>;
  // What Wait saw. zvfgStreamsEnded: every sink has been handed the end of its stream, and the
  // pipeline's own end should follow once the sound has drained; some seeks keep it from coming.
  enum TWaitResult : uint8_t { zvfgTimeOut, zvfgEnd, zvfgError, zvfgInterrupted, zvfgStreamsEnded };

  // Volumes are hundredths of a decibel, -10000 (silence) to 0; balances -10000 (left) to
  // 10000 (right).
  static constexpr int kSilence = -10000;

  TZVFileGraph() = default;
  ~TZVFileGraph();
  TZVFileGraph(const TZVFileGraph&) = delete;
  TZVFileGraph& operator=(const TZVFileGraph&) = delete;

  // True when GStreamer is there to build one.
  static bool IsSupported();

  // Builds the graph for `fileName` and prerolls it (paused at the first frame) within
  // `timeoutMs`. False, with nothing left open, when the file cannot be played.
  bool Open(const std::string& fileName, TFrameHandler onFrame, int timeoutMs = 10000);
  bool Run();
  // Pauses: the position stays.
  void Stop();
  bool IsRunning() const { return FRunning; }
  // Waits up to `timeoutMs` for the end of the file, an error, Interrupt, or the streams' end.
  TWaitResult Wait(int timeoutMs);
  // Any thread: ends the current Wait at once.
  void Interrupt();
  void Close();
  // Opened and not yet closed.
  bool IsOpen() const;

  // Seconds; -1 when not known.
  double Duration() const;
  double Position() const;
  void SetPosition(double seconds);
  // 1 is normal speed, as the sinks play; set by a seek from the current position.
  double Rate() const;
  void SetRate(double rate);
  // Of the video; 0 before the first frame is known.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // The sound streams, in the order that the file gives them.
  int SoundStreamCount() const;
  // kSilence for a stream that is not there.
  int StreamVolume(int index) const;
  void SetStreamVolume(int index, int volume);
  // Of every sound stream; 0 without one.
  int Balance() const;
  void SetBalance(int balance);

 private:
  struct TSoundStream {
    _GstElement* Volume;
    _GstElement* Panorama;
  };

  // What one sink has seen: the end of its stream, since the last flush.
  struct TSinkEnd {
    explicit TSinkEnd(TZVFileGraph* graph) : Graph(graph) {}
    TZVFileGraph* Graph;
    std::atomic<bool> AtEnd = false;
  };
  static int SinkEvent(_GstPad* pad, void* info, void* sinkEnd);
  void WatchEnd(_GstElement* sink);

  struct TUnref {
    void operator()(_GstElement* element) const;
  };
  using TPipelineRef = std::unique_ptr<_GstElement, TUnref>;
  // A reference of its own, so that no call into GStreamer holds FMutex: the streaming threads
  // take it while a seek or a state change waits for them.
  TPipelineRef Pipeline() const;

  static void PadAdded(_GstElement* decoder, _GstPad* pad, void* self);
  void LinkPad(_GstPad* pad);
  bool LinkVideo(_GstElement* pipeline, _GstPad* pad);
  void LinkSound(_GstElement* pipeline, _GstPad* pad);
  void NewSample(void* appSink);
  bool Seek(double rate, int64_t positionNs);

  mutable TMutex FMutex;  // the pipeline's pointers and the streams
  _GstElement* FPipeline VIDPACK_GUARDED_BY(FMutex) = nullptr;
  _GstBus* FBus VIDPACK_GUARDED_BY(FMutex) = nullptr;
  std::vector<TSoundStream> FStreams VIDPACK_GUARDED_BY(FMutex);
  std::vector<std::unique_ptr<TSinkEnd>> FSinkEnds VIDPACK_GUARDED_BY(FMutex);
  std::atomic<int> FSinksAtEnd = 0;
  std::atomic<int> FBalance = 0;

  TFrameHandler FOnFrame;
  TZVMBitmap FFrame;                    // streaming thread
  std::atomic<bool> FHasVideo = false;  // a video stream is linked
  std::atomic<bool> FHasServer = true;
  std::atomic<bool> FOpen = false;
  std::atomic<bool> FRunning = false;
  std::atomic<double> FRate = 1.0;
  std::atomic<int> FWidth = 0, FHeight = 0;
};

}  // namespace vidpack
