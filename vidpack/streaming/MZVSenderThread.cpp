#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/streaming/internal/MZVPacketParser.h>
#include <vidpack/streaming/internal/MZVSenderThread.h>

namespace vidpack {
namespace {

// With no acknowledgements, this pause after each datagram is the only flow control.
constexpr int kTimeMSecBetweenSend = 40;
constexpr size_t kDefaultWriteSize = 8192;

// Cuts one packet into writes.
class TPacketWriter {
 public:
  TPacketWriter(const TZVSendItem& item, TStream& payload, TZVProtocol protocol)
      : FItem(item),
        FInfo(item.Info),
        FProtocol(protocol),
        FCompression(item.Compression),
        FSource(&payload),
        FSize(payload.Size()) {
    FInfo.FileInfo.TotalFileSize = FSize;
    payload.SetPosition(0);
    if (FCompression == zvtcFully && protocol != zvpUDP) DeflateWhole();
  }

  bool IsDone() const { return !FIsFirst && FSource->Position() >= FSize; }
  // A file's has the offset of the last write.
  const TZVInfo& Info() const { return FInfo; }

  // It holds at least one byte of the payload, however small `writeSize` is.
  TByteView Next(size_t writeSize, uint16_t indexPart) {
    const bool inParts = FCompression == zvtcParts || (FCompression != zvtcNone && IsUDP());
    const size_t headerSize = FIsFirst || IsUDP() ? GetLengthHeader(FItem) : 0;
    const size_t overhead = headerSize + (inParts ? kPartOverhead : 0);
    writeSize = std::max(writeSize, overhead + 1);
    const int64_t left = FSize - FSource->Position();
    const size_t count = std::min(
        {writeSize - overhead, static_cast<size_t>(left), inParts ? kMaxPartSize : SIZE_MAX});

    FInfo.FileInfo.FileOffs = FSource->Position();
    // The length field of a datagram is capped by the size of the buffer that it is written to.
    FBuffer.resize(IsUDP() ? writeSize : overhead + count);
    if (headerSize > 0) {
      FillHeader(FBuffer,
                 {.DataType = FItem.DataType,
                  .Compression = FCompression,
                  .PartIndex = indexPart,
                  .Length = left,
                  .GUIDFrom = FItem.GUIDFrom,
                  .GUIDTo = FItem.GUIDTo,
                  .GUIDGroup = FItem.GUIDGroup,
                  .UseGUIDs = FItem.UseGUID,
                  .Protocol = FProtocol},
                 FInfo);
    }
    FIsFirst = false;
    if (inParts && count > 0) return TByteView(FBuffer).first(WritePart(headerSize, count));
    FSource->ReadBuffer(std::span(FBuffer).subspan(headerSize, count));
    return TByteView(FBuffer).first(headerSize + count);
  }

 private:
  bool IsUDP() const { return FProtocol == zvpUDP; }

  void DeflateWhole() {
    Deflate(FSource->ReadBytes(FSize), kBestCompression, FDeflated.Memory());
    FSource->SetPosition(0);
    if (FDeflated.Size() < FSize) {
      FSource = &FDeflated;
      FSize = FDeflated.Size();
    } else {
      FCompression = zvtcNone;
      FDeflated = {};
    }
  }

  size_t WritePart(size_t offset, size_t count) {
    const TBytes chunk = FSource->ReadBytes(count);
    TBytes deflated;
    Deflate(chunk, kBestCompression, deflated);
    const bool isSmaller = deflated.size() < count;
    TByteWriter writer(FBuffer, offset);
    writer.WriteBytes(MARKER_COMPRESSION_BEGIN);
    writer.Write<int16_t>(isSmaller ? std::ssize(deflated) : -std::ssize(chunk));
    writer.WriteBytes(isSmaller ? deflated : chunk).WriteBytes(MARKER_COMPRESSION_END);
    return writer.Position();
  }

  const TZVSendItem& FItem;
  TZVInfo FInfo;
  const TZVProtocol FProtocol;
  TZVCompressionType FCompression;
  TStream* FSource;
  int64_t FSize;
  TMemoryStream FDeflated;
  TBytes FBuffer;
  bool FIsFirst = true;
};

}  // namespace

int GetLengthHeader(const TZVSendItem& item) {
  const TZVDestination to = {item.GUIDTo, item.GUIDGroup};
  return GetLengthHeader(item.DataType, item.Info, item.UseGUID, item.GUIDFrom, {to, to, to, to});
}

std::vector<TZVSendItem> SplitAtLimit(TZVSendItem item) {
  constexpr size_t kLimit = GetBufferSize(kDataUser);
  std::vector<TZVSendItem> items;
  if (item.DataType != kDataUser || item.Payload.size() <= kLimit) {
    items.push_back(std::move(item));
    return items;
  }
  const TBytes payload = std::exchange(item.Payload, {});
  for (size_t start = 0; start < payload.size(); start += kLimit) {
    const size_t end = std::min(start + kLimit, payload.size());
    items.emplace_back(item).Payload.assign(payload.begin() + start, payload.begin() + end);
  }
  return items;
}

bool TZVCmdStacks::Queue(TZVCmdInfo entry, const std::function<bool(int index)>& handOver) {
  const TLockGuard lock(FMutex);
  const int index = entry.Index = FNextIndex++;
  FStacks[entry.Cmd.MediaIndex()].push_back(std::move(entry));
  return handOver(index);
}

std::vector<TZVCmdInfo> TZVCmdStacks::Get(uint16_t mediaIndex) const {
  const TLockGuard lock(FMutex);
  const auto found = FStacks.find(mediaIndex);
  return found == FStacks.end() ? std::vector<TZVCmdInfo>() : found->second;
}

std::vector<TZVCmdInfo> TZVCmdStacks::Take(uint16_t mediaIndex, int lastIndex) {
  const TLockGuard lock(FMutex);
  std::vector<TZVCmdInfo>& stack = FStacks[mediaIndex];
  const auto end = std::ranges::upper_bound(stack, lastIndex, {}, &TZVCmdInfo::Index);
  std::vector<TZVCmdInfo> taken(std::move_iterator(stack.begin()), std::move_iterator{end});
  stack.erase(stack.begin(), end);
  return taken;
}

void TZVCmdStacks::Clear() {
  const TLockGuard lock(FMutex);
  FStacks.clear();
}

bool TZVSenderCore::ZVSendStream(const TZVSendTarget& target, const TZVSendItem& item,
                                 TStream& payload, uint16_t& indexPart) {
  int64_t total = 0;
  for (TPacketWriter packet(item, payload, target.Protocol); !packet.IsDone(); ++indexPart) {
    const TByteView bytes = packet.Next(WriteSize(item.DataType, target.Protocol), indexPart);
    if (!Write(target, bytes)) {
      if (!target.Thread.Terminated()) ZVErrorConnectedEvent(&Sender, item.DataType);
      return false;
    }
    total += std::ssize(bytes);
    if (item.DataType == kDataFile) {
      Sender.OnSendFileData(&Sender, Sender.GetSessionKey(), kDataFile, packet.Info(),
                            target.Socket, item.GUIDFrom, item.GUIDTo, item.GUIDGroup);
    }
    target.Thread.Pause(Sender.UpdateSendParam(item.DataType)->Interval +
                        (target.Protocol == zvpUDP ? kTimeMSecBetweenSend : 0));
  }
  if (Sender.UsePostDebug() || Sender.DebugDataSend()) ZVDebug(&Sender, total, item.GUIDTo);
  return true;
}

bool TZVSenderCore::Write(const TZVSendTarget& target, TByteView bytes) {
  if (target.Protocol != zvpUDP) return SendRaw(target, bytes);
  if (target.Thread.Terminated() || ZVMSendTo(target.Socket, bytes, sfNone, target.Address) < 0) {
    return false;
  }
  Dump.Append(bytes);
  return true;
}

// A receiver that takes nothing for its type's time-out fails the send, also one that accepted
// the connection and never reads.
bool TZVSenderCore::SendRaw(const TZVSendTarget& target, TByteView bytes) {
  const int timeout = GetTimeOut(Sender.ConnectionProperties(), target.DataType);
  if (!ZVMSendAll(target.Socket, bytes, target.Thread.Termination(),
                  timeout > 0 ? timeout : kInfinite)) {
    return false;
  }
  Dump.Append(bytes);
  return true;
}

size_t TZVSenderCore::WriteSize(uint16_t dataType, TZVProtocol protocol) const {
  const uint32_t size = Sender.UpdateSendParam(dataType)->BufferSize;
  if (protocol != zvpUDP) return size == 0 ? kDefaultWriteSize : size;
  return size == 0 ? kMaxDatagramSize : std::min(size, kMaxDatagramSize);
}

void TZVSenderCore::CountFrame() {
  FPS.With([](TZVFPS& counter) { ZVRecalcFPS(1, counter); });
}

void TZVSenderCore::PostCall(std::function<void()> call) const {
  ZVMessages().PostCall(&Sender, [this, call = std::move(call)] {
    if (!Sender.IsDestroying()) call();
  });
}

void TZVSenderCore::PostFileEvent(const TZVFileEvent& event, const TZVSendItem& item, int64_t size,
                                  TZVSocket socket) const {
  PostCall([this, &event, item, size, socket, key = Sender.GetSessionKey()] {
    event(&Sender, key, item.Info.FileInfo.FileName, size, socket, item.GUIDFrom, item.GUIDTo,
          item.GUIDGroup);
  });
}

void TZVSenderCore::RaiseSentCommands(const std::vector<TZVCmdInfo>& commands) const {
  if (!Sender.ShowCmd()) return;
  for (const TZVCmdInfo& sent : commands) {
    Sender.OnSentCmd(&Sender, Sender.GetSessionKey(), sent.Cmd, sent.GUIDFrom, sent.GUIDTo,
                     sent.GUIDGroup, sent.Cmd.MediaIndex());
  }
}

void TZVSenderCore::RaiseLostCommands(std::vector<TZVCmdInfo> commands, int code) const {
  std::vector<TZVCmd> stack;
  for (TZVCmdInfo& lost : commands) stack.push_back(std::move(lost.Cmd));
  if (!stack.empty()) Sender.OnLostCommand(&Sender, stack, code);
}

}  // namespace vidpack
