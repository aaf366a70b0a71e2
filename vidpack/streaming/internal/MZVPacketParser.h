// Finds the packets of the streaming protocol in bytes from a peer (docs/wire-protocol.md). It
// knows no socket, gives the same packets however the bytes are cut, and lets a bad packet cost
// nothing but itself.
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/foundation/MZVWire.h>
#include <vidpack/streaming/internal/MZVInputRoom.h>

#include <functional>
#include <memory>

namespace vidpack {

// With three GUIDs and the longest file name.
inline constexpr size_t kLongestMediaHeader = 354;
// Two markers and a length.
inline constexpr size_t kPartOverhead = 10;
inline constexpr size_t kMaxPartSize = 32767;

// The largest payload of one packet. Files have no limit: they come in portions.
constexpr int64_t GetBufferSize(uint16_t dataType) {
  return dataType == kDataVideo ? 9999999 : 999999;
}

struct VIDPACK_INTERNAL TZVMediaHeader {
  uint16_t Flags = 0;
  uint16_t DataType = 0;
  TZVCompressionType Compression = zvtcNone;
  TGUID GUIDFrom;
  TGUID GUIDTo;
  TGUID GUIDGroup;
  uint16_t PartIndex = 0;
  int64_t Length = 0;
  TZVInfo Info;
  bool IsInfoSound = true;  // false for an impossible sound format or file offset
  size_t Size = 0;

  // Over TCP; a datagram's length says nothing.
  bool IsLengthSound() const {
    return Length >= 0 && (DataType == kDataFile || Length <= GetBufferSize(DataType));
  }
};

enum TZVHeaderStatus : uint8_t { zvhsComplete, zvhsIncomplete, zvhsInvalid };

// Reads the header that `bytes` begin with.
VIDPACK_INTERNAL TZVHeaderStatus ParsePacketHeader(TByteView bytes, TZVMediaHeader& header);

// A whole packet, or one portion of a file, whose FileOffs is then the portion's own. The views are
// good until the parser or its input is next used.
struct VIDPACK_INTERNAL TZVPacket {
  TZVMediaHeader Header;
  TByteView Payload;  // inflated
  TByteView Wire;     // as it travelled; only the first portion has the header
  bool IsFirst = true;
  bool IsLast = true;
  // The packet ends here and is of no use; both views are empty.
  bool IsDamaged = false;
};

// One datagram, with `payload` as the place for inflated bytes. Nothing when it is damaged.
VIDPACK_INTERNAL std::optional<TZVPacket> ParseDatagram(TByteView datagram, TBytes& payload);

// For one TCP stream.
class VIDPACK_INTERNAL TZVPacketParser {
 public:
  TZVPacketParser();
  ~TZVPacketParser();

  // Takes the next packet from the front of `input`, skipping what belongs to none. Nothing when
  // more bytes are needed: call again with what is left of `input`, followed by the new ones.
  std::optional<TZVPacket> Next(TByteView& input);

  bool IsBetweenPackets() const { return FStage == Between; }
  // Of the packet under way.
  const TZVMediaHeader& Header() const { return FHeader; }
  size_t HeldSize() const { return FPayload.size(); }
  // Gives that packet up, and the room it took.
  void Reset() {
    FStage = Between;
    GiveBackRoom();
  }
  // The packets that it gave are done with: between packets it keeps only a small room.
  void GiveBackRoom();

 private:
  class TInflater;
  enum TStage { Between, InPayload, SkippingBytes, SkippingParts };

  bool FindHeader(TByteView& input);
  bool Skip(TByteView& input);
  std::optional<TZVPacket> ReadWhole(TByteView& input);
  std::optional<TZVPacket> ReadParts(TByteView& input);
  std::optional<TZVPacket> ReadFile(TByteView& input);
  std::optional<TZVPacket> InflateFile(TByteView& input);
  TZVPacket Deliver(TByteView& input, TByteView payload, bool isLast);
  TZVPacket Drop(TByteView& input, TStage next);
  int64_t FileRoom() const;
  // Counts what the payload holds after it grew, and gives back the room that a refused one left.
  void Settle();

  TStage FStage = Between;
  TZVMediaHeader FHeader;
  bool FIsFirst = true;
  size_t FScanned = 0;  // bytes at the front of the input that were read, but not yet delivered
  int64_t FLeft = 0;    // of what the length field counts
  TBytes FPayload;
  std::unique_ptr<TInflater> FInflater;
  TZVInputRoom FRoom;  // of the payload and the inflater
};

}  // namespace vidpack
