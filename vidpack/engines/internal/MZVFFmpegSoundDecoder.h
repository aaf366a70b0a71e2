// Turns the sound track of a stream into the 8- or 16-bit PCM that the library passes on, and
// measures how far the speakers lag behind, so that the picture can wait for them.
#pragma once

#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/internal/MZVFFmpegConvert.h>

namespace vidpack {

class TFFmpegSoundDecoder {
 public:
  TFFmpegSoundDecoder(TZVMFFMPEG& media, std::unique_ptr<TStreamCodec> decoder)
      : FMedia(media), FDecoder(std::move(decoder)) {}

  // Settles the output format for the whole run. False when the track cannot be played.
  bool Open();
  TStreamCodec& Decoder() { return *FDecoder; }

  // Raises OnGetAudio.
  void Deliver(const AVFrame* frame);
  // Milliseconds; nothing while the output cannot tell.
  std::optional<int> MeasureLag();

 private:
  bool Convert(const AVFrame* frame);

  TZVMFFMPEG& FMedia;
  std::unique_ptr<TStreamCodec> FDecoder;
  TSoundFormat FOutput;
  TResampler FResampler;
  TMemoryStream FBlock;
  std::optional<int64_t> FStartTick;
  int64_t FStartPosition = 0;
};

}  // namespace vidpack
