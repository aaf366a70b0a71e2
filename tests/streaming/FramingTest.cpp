// The socket-free readers, on mutated bytes. The sanitizer builds give these their teeth.
#include <vidpack/streaming/internal/MZVPayloads.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>

#include <random>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

constexpr int kRounds = 700;

// Every kind of packet in every packing, as a receiver reads them: "pushed" or "pulled".
TBytes Sample(const std::string& form) {
  TPeer peer(0, "framing_samples." + form);
  const std::string bytes = peer.ReadAll();
  return {bytes.begin(), bytes.end()};
}

TBytes Mutated(TBytes bytes, std::mt19937& random) {
  constexpr uint8_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF};
  for (int count = random() % 4; count > 0; --count) {
    const auto at = bytes.begin() + random() % (bytes.size() - 8);
    switch (random() % 4) {
      case 0:
        bytes.erase(at, at + random() % 8);
        break;
      case 1:
        std::fill_n(at, 8, kEdges[random() % 5]);
        break;
      default:
        *at = random() % 2 ? kEdges[random() % 5] : random();
    }
  }
  return bytes;
}

// The payloads of the packets that came whole.
struct TOutcome {
  void Take(const TZVPacket& packet) {
    if (packet.IsFirst) Current.clear();
    Current += AsText(packet.Payload);
    if (packet.IsLast && !packet.IsDamaged) Payloads.push_back(Current);
    for (TZVCmdPayloadReader commands(packet.Payload); commands.Next();) continue;
    TByteView rest = packet.Payload;
    TakeChangeFrames(rest);
    TakeSoundBlocks(rest = packet.Payload);
  }

  std::string Current;
  TStrings Payloads;
};

template <class TRead>
void InPieces(TByteView bytes, size_t size, TRead read) {
  for (size_t at = 0; at < bytes.size(); at += size) {
    read(bytes.subspan(at, std::min(size, bytes.size() - at)));
  }
}

TStrings ReadPushed(TByteView bytes, size_t pieceSize) {
  TOutcome outcome;
  TZVSocketItem item;
  InPieces(bytes, pieceSize, [&](TByteView piece) {
    ASSERT_TRUE(item.Append(piece));
    while (const auto packet = item.NextPacket()) outcome.Take(*packet);
  });
  TBytes inflated;
  ParseDatagram(bytes.last(std::min(20 * pieceSize, bytes.size())), inflated);
  return outcome.Payloads;
}

TStrings ReadPulled(TByteView bytes, size_t pieceSize) {
  using TReader = TZVPullReplyReader;
  TOutcome outcome;
  TReader reader([&](const TZVHeaderPack&, const TZVPacket& packet) { outcome.Take(packet); });
  TReader::TStatus status = TReader::NeedsMore;
  InPieces(bytes, pieceSize, [&](TByteView piece) {
    if (status != TReader::NeedsMore) return;
    status = reader.Read(piece);
    while (status == TReader::Complete || status == TReader::NoData) status = reader.Read({});
  });
  return outcome.Payloads;
}

TEST(Framing, DamagedStreamsReadAlikeHoweverTheyAreCut) {
  for (const auto& [read, form] : {std::pair{&ReadPushed, "pushed"}, {&ReadPulled, "pulled"}}) {
    const TBytes sample = Sample(form);
    ASSERT_EQ(read(sample, 1).size(), 12);
    std::mt19937 random(1);
    for (int round = 0; round < kRounds; ++round) {
      const TBytes bytes = Mutated(sample, random);
      ASSERT_EQ(read(bytes, bytes.size()), read(bytes, 1 + random() % 40)) << form << round;
    }
  }
}

// A receiver reads a stream's bytes only when the newest may end a payload, so wherever the last
// piece of one begins, it must say so.
TEST(Framing, EveryLastPieceOfAPayloadMayEndIt) {
  const TBytes image(5000, 7);
  const TZVFrameBlock block = {Bounds(0, 0, 8, 8), kImageBMP, 0, image};
  const struct {
    const char* Kind;
    TBytes Payload;
    std::function<bool(TByteView)> MayEnd;
  } kCases[] = {
      {"full frame", MakeFullFrame(kImageJPEG, {{1, 2}, image}),
       [](TByteView bytes) { return MayEndFullFrame(bytes, kImageJPEG); }},
      {"change frame", MakeChangeFrame({{8, 8}, {1, 2}, 1, {block}}), MayEndChangeFrame},
      {"sound block", MakeSoundBlock({1, 20, image}), MayEndSoundBlock},
  };
  for (const auto& [kind, payload, mayEnd] : kCases) {
    SCOPED_TRACE(kind);
    const TByteView bytes = payload;
    std::vector<size_t> missed;
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      if (!mayEnd(bytes.subspan(cut))) missed.push_back(cut);
    }
    EXPECT_EQ(missed, std::vector<size_t>());
    EXPECT_FALSE(mayEnd(bytes.first(bytes.size() - 4)));
  }
}

}  // namespace
}  // namespace vidpack::test
