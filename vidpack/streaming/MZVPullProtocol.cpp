#include <vidpack/streaming/internal/MZVPullProtocol.h>
#include <vidpack/streaming/internal/Mzvsocketutil.h>

namespace vidpack {
namespace {

struct TPollWords {
  uint16_t DataType;
  std::string_view Fetch;
  std::string_view Clear;
};

constexpr TPollWords kPollWords[] = {{kDataVideo, "VDGET", "CLRVD"},
                                     {kDataAudio, "ADGET", "CLRAD"},
                                     {kDataUser, "UDGET", "CLRUD"},
                                     {kDataCommand, "CDGET", "CLRCD"},
                                     {kDataFile, "FDGET", "CLRFD"}};
constexpr size_t kWordSize = 5;

// For the unfinished packets of all the senders behind one connection.
constexpr size_t kMostHeldBytes = 128 << 20;

size_t HeldBytes(const TZVKeyList& senders) {
  size_t held = 0;
  for (const auto& item : senders.Items())
    held += item->RecvStream.Size() + item->Parser.HeldSize();
  return held;
}

}  // namespace

TBytes MakePoll(const TZVPoll& poll) {
  const auto* words = std::ranges::find(kPollWords, poll.DataType, &TPollWords::DataType);
  Assert(words != std::end(kPollWords));
  TBytes bytes;
  TByteWriter writer(bytes);
  writer.WriteText(poll.IsClear ? words->Clear : words->Fetch);
  writer.Write<TGUID>(poll.GUID).Write<TZVSessionKey>(poll.SessionKey);
  return bytes;
}

std::optional<TZVPoll> ParsePoll(TByteView bytes) {
  if (bytes.size() < kPollSize) return std::nullopt;
  TByteReader reader(bytes);
  const std::string_view word = AsText(reader.ReadBytes(kWordSize));
  for (const TPollWords& words : kPollWords) {
    if (word != words.Fetch && word != words.Clear) continue;
    return TZVPoll{words.DataType, word == words.Clear, reader.Read<TGUID>(),
                   reader.Read<TZVSessionKey>()};
  }
  return std::nullopt;
}

bool MayBeginPoll(TByteView bytes) {
  const std::string_view start = AsText(bytes.first(std::min(bytes.size(), kWordSize)));
  return !start.empty() && std::ranges::any_of(kPollWords, [&](const TPollWords& words) {
    return words.Fetch.starts_with(start) || words.Clear.starts_with(start);
  });
}

TBytes MakeSessionPack(const TZVMarker& marker, TZVSessionKey sessionKey, int64_t dataLen) {
  TBytes bytes;
  TByteWriter writer(bytes);
  WriteSessionPack(writer, {marker, sessionKey, dataLen});
  return bytes;
}

TZVPullReplyReader::TStatus TZVPullReplyReader::Read(TByteView bytes) {
  if (!FInput.Append(bytes)) return Malformed;
  for (;;) {
    if (const TStep status = Step()) {
      FInput.GiveBackRoom();
      return *status;
    }
  }
}

TZVPullReplyReader::TStep TZVPullReplyReader::Step() {
  switch (FStage) {
    case Answer:
      return ReadAnswer();
    case Pack:
      return ReadPack();
    case RecordStart:
      return StartRecord();
    case Record:
      return ReadRecord();
    case Datagram:
      return ReadDatagram();
    case OwnLengthPacket:
      return ReadOwnLengthPacket();
  }
  return Malformed;
}

TZVPullReplyReader::TStep TZVPullReplyReader::ReadAnswer() {
  TByteReader reader(Unread());
  const TZVSessionPack pack = ReadSessionPack(reader);
  if (!reader.Ok()) return NeedsMore;
  if (pack.MARKER != MARKER_SESSION_NODATA && pack.MARKER != MARKER_SESSION_BEGIN) return BadAnswer;
  if (FSessionKey.value_or(pack.SessionKey) != pack.SessionKey) return BadAnswer;
  FSessionKey = pack.SessionKey;
  FInput.Skip(kSessionPackSize);
  if (pack.MARKER == MARKER_SESSION_NODATA || pack.DataLen == 0) return NoData;
  FDataLen = pack.DataLen;
  FHasRecord = false;
  FStage = Pack;
  return std::nullopt;
}

TZVPullReplyReader::TStep TZVPullReplyReader::ReadPack() {
  TByteReader reader(Unread());
  const TZVSessionPack end = ReadSessionPack(reader);
  if (!reader.Ok()) return NeedsMore;
  if (end.MARKER == MARKER_SESSION_END) {
    if (end.SessionKey != FSessionKey || end.DataLen != FDataLen || !FHasRecord) return Malformed;
    FInput.Skip(kSessionPackSize);
    FStage = Answer;
    return Complete;
  }
  if (end.MARKER != HEADER_MARKER_TCP && end.MARKER != HEADER_MARKER_UDP) return Malformed;
  if (Unread().size() < kHeaderPackSize) return NeedsMore;
  reader = TByteReader(Unread());
  FPack = ReadHeaderPack(reader);
  const bool isDatagram = FPack.MARKER == HEADER_MARKER_UDP;
  if (FPack.LenPack < 0 || (isDatagram && FPack.LenPack > kMaxDatagramSize)) return Malformed;
  FInput.Skip(kHeaderPackSize);
  FRecordLeft = FPack.LenPack;
  FHasRecord = true;
  FStage = isDatagram ? Datagram : RecordStart;
  return std::nullopt;
}

TZVPullReplyReader::TStep TZVPullReplyReader::StartRecord() {
  const TByteView start = Unread().first(std::min(FRecordLeft, std::ssize(Unread())));
  TZVMediaHeader header;
  const TZVHeaderStatus status = ParsePacketHeader(start, header);
  if (status == zvhsIncomplete && std::ssize(start) < FRecordLeft) return NeedsMore;
  FStage = Record;
  if (status != zvhsComplete) return std::nullopt;
  if (header.IsLengthSound() && HasOwnLength(header)) FStage = OwnLengthPacket;
  // A relay that lost the rest of a packet goes on with the sender's next one.
  if (!IsNull(header.GUIDFrom) && header.GUIDFrom == FPack.GUIDFrom) {
    FSenders.Delete(0, FPack.GUIDFrom);
  }
  return std::nullopt;
}

// A sender announces its one packet before it compresses it, so LenPack is then not its size.
bool TZVPullReplyReader::HasOwnLength(const TZVMediaHeader& header) const {
  if (FDataLen < 0 || FDataLen - static_cast<int64_t>(kHeaderPackSize) != FPack.LenPack) {
    return false;
  }
  const int64_t announced = FPack.LenPack - static_cast<int64_t>(header.Size);
  return (header.Compression == zvtcParts && announced == header.Length) ||
         (header.Compression == zvtcFully && announced > header.Length);
}

TZVPullReplyReader::TStep TZVPullReplyReader::ReadRecord() {
  const int64_t count = std::min(FRecordLeft, std::ssize(Unread()));
  const TZVKeyList::TItem sender = FSenders.Create(0, FPack.GUIDFrom);
  if (!sender->Append(Unread().first(count))) return Malformed;
  FInput.Skip(count);
  FRecordLeft -= count;
  while (const auto packet = sender->NextPacket()) {
    if (!packet->IsDamaged) FSink(FPack, *packet);
  }
  if (FRecordLeft > 0) return NeedsMore;
  FStage = Pack;
  if (sender->IsIdle()) {
    FSenders.Delete(0, FPack.GUIDFrom);
  } else if (HeldBytes(FSenders) > kMostHeldBytes) {
    return Malformed;
  }
  return std::nullopt;
}

TZVPullReplyReader::TStep TZVPullReplyReader::ReadDatagram() {
  if (std::ssize(Unread()) < FRecordLeft) return NeedsMore;
  const auto packet = ParseDatagram(Unread().first(FRecordLeft), FDatagramPayload);
  if (packet) FSink(FPack, *packet);
  FInput.Skip(FRecordLeft);
  FStage = Pack;
  return std::nullopt;
}

TZVPullReplyReader::TStep TZVPullReplyReader::ReadOwnLengthPacket() {
  const auto packet = FInput.NextPacket();
  if (!packet) return NeedsMore;
  if (packet->IsDamaged) return Malformed;
  FSink(FPack, *packet);
  if (packet->IsLast) FStage = Pack;
  return std::nullopt;
}

}  // namespace vidpack
