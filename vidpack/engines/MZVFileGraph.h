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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

  TZVFileGraph();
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
  bool IsRunning() const;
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
  int Width() const;
  int Height() const;

  // The sound streams, in the order that the file gives them.
  int SoundStreamCount() const;
  // kSilence for a stream that is not there.
  int StreamVolume(int index) const;
  void SetStreamVolume(int index, int volume);
  // Of every sound stream; 0 without one.
  int Balance() const;
  void SetBalance(int balance);

 private:
  // The pipeline, its sinks and streams, and what they have seen; defined with the graph's code,
  // so that GStreamer's types stay out of this header.
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
