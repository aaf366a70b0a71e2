// Polls and their answers (docs/wire-protocol.md), as bytes and without a socket.
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/streaming/internal/MZVSocketList.h>

namespace vidpack {

inline constexpr size_t kPollSize = 25;

struct VIDPACK_INTERNAL TZVPoll {
  uint16_t DataType = 0;
  bool IsClear = false;
  TGUID GUID;
  TZVSessionKey SessionKey = 0;
};

VIDPACK_INTERNAL TBytes MakePoll(const TZVPoll& poll);
// The poll that `bytes` begin with; nothing for an unknown word or too few bytes.
VIDPACK_INTERNAL std::optional<TZVPoll> ParsePoll(TByteView bytes);
// True when `bytes` begin with a poll word, or with the start of one.
VIDPACK_INTERNAL bool MayBeginPoll(TByteView bytes);

VIDPACK_INTERNAL TBytes MakeSessionPack(const TZVMarker& marker, TZVSessionKey sessionKey,
                                        int64_t dataLen);

// Reads the answers on one connection, and hands packets on as their bytes come.
class VIDPACK_INTERNAL TZVPullReplyReader {
 public:
  enum TStatus {
    NeedsMore,
    NoData,
    Complete,
    BadAnswer,  // no session pack, or another session key than before
    Malformed,  // the connection is out of step
  };
  // The pack has the addressing that counts. Damaged packets are left out.
  using TSink = std::function<void(const TZVHeaderPack& pack, const TZVPacket& packet)>;

  explicit TZVPullReplyReader(TSink sink) : FSink(std::move(sink)) {}

  // Goes on with `bytes` after those that are left from earlier calls; stops after one answer.
  TStatus Read(TByteView bytes);

  // True from a valid opening pack until its reply has ended.
  bool IsInReply() const { return FStage != Answer; }
  // From the first answer on.
  std::optional<TZVSessionKey> ServerSessionKey() const { return FSessionKey; }
  const TZVHeaderPack& HeaderPack() const { return FPack; }

 private:
  enum TStage { Answer, Pack, RecordStart, Record, Datagram, OwnLengthPacket };
  using TStep = std::optional<TStatus>;  // nothing: go on

  TStep Step();
  TStep ReadAnswer();
  TStep ReadPack();
  TStep StartRecord();
  TStep ReadRecord();
  TStep ReadDatagram();
  TStep ReadOwnLengthPacket();
  bool HasOwnLength(const TZVMediaHeader& header) const;
  TByteView Unread() const { return FInput.RecvStream.Rest(); }

  const TSink FSink;
  TZVSocketItem FInput;
  TZVKeyList FSenders;  // a relay may spread one packet over several records
  TStage FStage = Answer;
  std::optional<TZVSessionKey> FSessionKey;
  int64_t FDataLen = 0;
  bool FHasRecord = false;
  TZVHeaderPack FPack;
  int64_t FRecordLeft = 0;
  TBytes FDatagramPayload;
};

}  // namespace vidpack
