// What the GStreamer player holds while it runs a pipeline: the elements, the bus, the requests to
// its thread and the state of the stream and its logins. Only the player's own files see it, so
// GStreamer's types stay out of the installed header.
#pragma once

#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/engines/internal/MZVGSTHttpFeed.h>
#include <vidpack/engines/internal/Mzvgerror.h>

#include <memory>

struct _GstElement;
struct _GstBus;
struct _GstAppSink;
struct _GstAppSrc;

namespace vidpack {

class TZVMGstreamer::TPipeline {
 public:
  explicit TPipeline(TZVMGstreamer& player) : P(player) {}

  // --- Requests to the player's thread; the last one wins. Any thread.

  void RequestPlay();
  bool StopAndWaitFor(bool isWaiting);
  void Abort();
  void WakeBus();

  // --- The player's thread

  // Serves the requests until the thread ends.
  void Run();
  bool Play(bool reconnects);
  bool StopPipeline();
  bool Pause();
  // The window of ControlDest, or none, to a running window sink.
  void HandWindowToSink();

  // --- GStreamer's streaming threads

  void NewSample(_GstAppSink* appSink);
  void NewPreroll(_GstAppSink* appSink);
  void NeedData(_GstAppSrc* appSrc);

  _GstElement* cur_pipeline = nullptr;
  TZVMBitmap acapture;  // the frame that OnNewImage gets
  // An MJPEG camera over HTTP that answers each request with one picture: no demuxer is built.
  std::atomic<bool> FIsOnePicturePerReply = false;

 private:
  enum TRequest : uint8_t { None, PlayRequest, StopRequest };

  bool UsesElementGraph() const;
  bool BuildElementGraph();
  bool CreateVideoSource();
  bool CreateSink();
  bool CreateEncode();
  bool LinkSink(_GstElement* last);
  bool LinkDemuxer(_GstElement* source, _GstElement* demuxer, _GstElement* decoder,
                   TGstPlayerError errorCode);
  void ConnectAppSink(_GstElement* appSink);
  void ConnectAppSrc();
  void FinishFile();
  _GstElement* Make(const char* factory, const char* name);
  bool SetProperty(_GstElement* element, const char* name, int64_t value,
                   TGstPlayerError errorCode);
  bool SetProperty(_GstElement* element, const char* name, double value, TGstPlayerError errorCode);
  bool SetProperty(_GstElement* element, const char* name, const std::string& value,
                   TGstPlayerError errorCode);
  bool Link(_GstElement* from, _GstElement* to, TGstPlayerError errorCode, void* caps = nullptr);
  std::string LaunchText(bool& feeds);
  bool BuildFromLaunchText();
  void BoundPictureSize(_GstElement* decoder);
  THttpFeed::TSource HttpSource() const;
  void BoundParts(_GstElement* demuxer);
  bool IsDescriptionBounded();
  bool IsNetworkSource() const;
  bool ReconnectsAfter(const char* what);
  // The source's address as the player reaches it, without login or query, for error texts.
  std::string ShownLocation() const;
  void EndStoppedStream();
  void PollBus();
  void BusCall(void* message);
  bool Reauthenticate();
  void GetLogin();

  TZVMGstreamer& P;
  std::atomic<TRequest> FRequest = None;
  // The pipeline's thread is the only one that sets the bus, so it reads it without the lock,
  // which the analysis cannot tell from any other thread.
  _GstBus* OwnBus() const VIDPACK_NO_THREAD_SAFETY_ANALYSIS { return FBus; }

  TMutex FBusMutex;
  _GstBus* FBus VIDPACK_GUARDED_BY(FBusMutex) = nullptr;

  _GstElement* videosrc = nullptr;
  _GstElement* videoscale = nullptr;
  _GstElement* sink = nullptr;
  _GstElement* encode = nullptr;
  _GstElement* encode2 = nullptr;
  _GstElement* app_sdp = nullptr;
  _GstElement* demux_sdp = nullptr;
  _GstElement* jit_buf = nullptr;
  uint64_t timestamp = 0;  // of the memory source's next buffer, in ns

  // The player's thread's own, and the streaming threads' while it runs.
  std::atomic<bool> FReAuthentication = false;
  int FAuthCount = 0;
  int FAuthMaxCount = 1;
  bool FLoginResult = false;
  uint64_t lastpts = 0, lastduration = 0;
  bool FIsMissingElement = false;
  // What has entered the multipart demuxer since a part last left it; streaming threads'.
  std::atomic<int64_t> FPartBytes = 0;
  std::atomic<bool> FIsPartTooLarge = false;
  // The decoder's input claims a picture beyond the limit, so its bytes are dropped; streaming
  // threads'.
  std::atomic<bool> FIsRefusingSize = false;
  std::atomic<bool> FHasShownPicture = false;  // since the last connection
  std::atomic<int64_t> FLastPictureTick = 0;   // or the connection's start, or a resumption
  std::atomic<bool> FIsHeld = false;           // paused by the caller, until it plays again
  std::atomic<bool> FReconnect = false;
  int FFailedConnections = 0;
  bool FStreamRuns = false;  // its pipeline has been set to play, and the host has had no end
  TInterrupt FStopping;      // set by a stop request, for the player's own network waits
  // Reads the address of a stream pipeline that the player built, while it runs.
  std::unique_ptr<THttpFeed> FFeed;
};

bool IsAppSink(_GstElement* element);
bool IsAppSrc(_GstElement* element);

}  // namespace vidpack
