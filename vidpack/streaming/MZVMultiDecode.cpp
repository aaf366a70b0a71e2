#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/streaming/internal/MZVMultiThreads.h>

#include <ranges>

namespace vidpack {
namespace {

// Of the whole frames of one stream that are scheduled in one go.
constexpr size_t kMostFrames = 100;
constexpr int64_t kMostFrameBytes = int64_t{1} << 30;

bool IsFullImage(const TZVChangeFrame& frame, const TZVFrameBlock& block) {
  return block.Diff == 0 && block.Rect.Size() == frame.Size;
}

}  // namespace

TZVMultiDecode::TZVMultiDecode(TZVReceiverCore& core, TZVSessionKey key, TZVMultiDrawImage& paint)
    : TZVStreamStage(kMostPartialVideoBytes),
      FCore(core),
      FOwner(core.Receiver),
      FKey(key),
      FPaint(paint) {}

void TZVMultiDecode::Queue(const TZVHeaderPack& pack, const TZVPacket& packet,
                           TZVBacklog::THold hold) {
  TQueued item = {packet.Header.DataType,        pack,          packet.Header.Info,
                  TMemoryStream(packet.Payload), packet.IsLast, std::move(hold)};
  FQueue.With([&](std::vector<TQueued>& queue) { queue.push_back(std::move(item)); });
  Event.SetEvent();
}

void TZVMultiDecode::Execute() {
  while (AwaitBytes()) {
    ConsumeStreams();
    for (TQueued& queued : FQueue.Exchange({})) {
      if (Terminated()) return;
      TQueued item = std::move(queued);
      CallAndReport(
          [&] { item.DataType == kDataFile ? DecodeFile(item) : DecodeUser(std::move(item)); });
    }
  }
}

// --- User data and files

void TZVMultiDecode::DecodeUser(TQueued item) {
  if (!FOwner.OnReceiveUserData) return;
  auto raise = [&core = FCore, &owner = FOwner, key = FKey, item = std::move(item)]() mutable {
    if (!core.IsCurrent(key)) return;
    owner.OnReceiveUserData(&owner, key, item.Data, 0, item.Pack.GUIDFrom, item.Pack.GUIDTo,
                            item.Pack.GUIDGroup, item.Info.MediaIndex);
  };
  FOwner.SynchonizedReceiveUserData() ? FCore.PostCall(std::move(raise)) : raise();
}

void TZVMultiDecode::DecodeFile(TQueued& item) {
  TZVFileInfo& file = item.Info.FileInfo;
  // The host writes at the offsets that come: a file larger than it takes is refused.
  if (file.TotalFileSize > FOwner.MaxReceiveFileSize()) file.FileName.clear();
  const TZVHeaderPack& pack = item.Pack;
  const int64_t size = item.Data.Size();
  if (FFiles.Begin(pack.GUIDFrom, file)) PostFileNotice(FOwner.OnReceivingFile, item);
  // A name that was no plain file name arrives empty, as does that of a file too large: the file is
  // refused, and its begin notice with the empty name is all that the host hears of it.
  if (file.FileName.empty()) return;
  FOwner.OnReceiveFileData(&FOwner, FKey, file.FileName, file.FileOffs, file.TotalFileSize,
                           item.Data, 0, pack.GUIDFrom, pack.GUIDTo, pack.GUIDGroup,
                           item.Info.MediaIndex);
  if (FFiles.Add(pack.GUIDFrom, file, size, item.IsLast))
    PostFileNotice(FOwner.OnReceivedFile, item);
}

void TZVMultiDecode::PostFileNotice(const TZVFileEvent& event, const TQueued& item) {
  if (!event) return;
  FCore.PostCall([&core = FCore, &owner = FOwner, &event, key = FKey, file = item.Info.FileInfo,
                  pack = item.Pack, hold = item.Hold] {
    if (!core.IsCurrent(key)) return;
    event(&owner, key, file.FileName, file.TotalFileSize, 0, pack.GUIDFrom, pack.GUIDTo,
          pack.GUIDGroup);
  });
}

// --- Video

void TZVMultiDecode::Consume(const TZVHeaderPack& pack, TZVBaseDataItem& stream, TByteView& bytes,
                             size_t seen) {
  auto& video = static_cast<TZVVideoDataItem&>(stream);
  const TZVEncodingType encoding = video.VideoInfo.Encoding;
  if (!IsChangeEncoding(encoding) && ImageTypeOf(encoding) != 0) {
    return DecodeFullFrames(pack, video, bytes, seen);
  }
  for (const TZVChangeFrame& frame : TakeChangeFrames(bytes, seen)) {
    if (ApplyChangeFrame(video, frame) && IsWatched()) {
      Show(pack, video.GetLastImg(), frame.Times, video.MediaIndex);
    }
  }
}

bool TZVMultiDecode::MayFinish(uint16_t /*key*/, const TZVInfo& info, TByteView bytes) const {
  const TZVEncodingType encoding = info.VideoInfo.Encoding;
  if (!IsChangeEncoding(encoding) && ImageTypeOf(encoding) != 0) {
    return MayEndFullFrame(bytes, ImageTypeOf(encoding));
  }
  return MayEndChangeFrame(bytes);
}

// Of the frames that have piled up, only those within the latency of the newest can be shown. They
// wait coded, and the draw thread decodes those that it shows.
void TZVMultiDecode::DecodeFullFrames(const TZVHeaderPack& pack, const TZVVideoDataItem& stream,
                                      TByteView& bytes, size_t seen) {
  const uint8_t imageType = ImageTypeOf(stream.VideoInfo.Encoding);
  const std::vector<TZVFullFrame> frames = TakeFullFrames(bytes, imageType, seen);
  if (!IsWatched()) return;
  size_t count = 0;
  int64_t span = 0;
  int64_t size = 0;
  for (auto newest = frames.rbegin(); newest != frames.rend(); ++newest) {
    if (count == kMostFrames || size > kMostFrameBytes) break;
    ++count;
    size += std::ssize(newest->Image);
    span = SaturatingAdd(span, newest->Times.DiffTime);
    if (newest->Times.DiffTime == 0 || span > FOwner.VideoLatency()) break;
  }
  for (const TZVFullFrame& frame : std::span(frames).last(count)) {
    if (Terminated()) return;
    FPaint.DrawCoded(pack, imageType, frame.Image, frame.Times, stream.MediaIndex);
  }
}

// True when the stream's picture is fit to be shown. IsFirstChangedImg says that it has had a key
// frame and has missed no difference since.
bool TZVMultiDecode::ApplyChangeFrame(TZVVideoDataItem& stream, const TZVChangeFrame& frame) {
  if (!FitsPixelLimit(frame.Size.Width, frame.Size.Height, kMaxUntrustedPixels)) return false;
  const bool takesAll = FOwner.IgnoreCorruptedFrames();
  bool isPrepared = false;
  for (const TZVFrameBlock& block : frame.Blocks) {
    const bool isFull = IsFullImage(frame, block);
    const bool isInSequence =
        block.Diff == 0 ||
        (stream.NumFrame == frame.Number &&
         (block.Diff == stream.ChangedImg || block.Diff == stream.ChangedImg + 1));
    const bool fitsPicture = stream.GetLastImg().ClientRect().Size() == frame.Size;
    if (!isFull && !(isInSequence && fitsPicture)) stream.IsFirstChangedImg = false;
    if (Terminated() || !(takesAll || isFull || stream.IsFirstChangedImg)) continue;

    const TZVMBitmap decoded = FPaint.Decode(FCoders, block.ImageType, block.Image);
    if (decoded.IsEmpty()) continue;
    TZVMBitmap& picture = stream.GetLastImg();
    if (!fitsPicture) picture = TZVMBitmap(frame.Size.Width, frame.Size.Height);
    if (!std::exchange(isPrepared, true) && FOwner.Color() != clNone) {
      picture.FillRect(picture.ClientRect(), FOwner.Color());
    }
    ApplyBlock(picture, block, decoded);
    if (isFull) stream.NumFrame = frame.Number;
    stream.ChangedImg = block.Diff;
    stream.IsFirstChangedImg = true;
  }
  return isPrepared && stream.IsFirstChangedImg;
}

void TZVMultiDecode::Show(const TZVHeaderPack& pack, const TZVMBitmap& image,
                          const TZVFrameTimes& times, uint16_t videoIndex) {
  FCore.CountDecodedFrame();
  FPaint.Draw(pack, image, times, videoIndex);
}

bool TZVMultiDecode::IsWatched() const {
  return FOwner.OnGetImage || FOwner.OnGetRegions || FOwner.CamViews().Count() > 0 ||
         FOwner.CamSenders().Count() > 0 || FOwner.CamRecorders().Count() > 0;
}

}  // namespace vidpack
