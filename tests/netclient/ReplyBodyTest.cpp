#include <gtest/gtest.h>
#include <vidpack/netclient/internal/ReplyBody.h>
#include <vidpack/platform/Bytes.h>

namespace vidpack {
namespace {

TEST(InetChunks, GiveTheSamePayloadHoweverTheyAreSplit) {
  const struct {
    std::string Wire, Payload;
    bool EndedExactly;
  } kCases[] = {
      {"5;x=\"1\"\r\nhello\r\nA \r\n0\r\n\r\n56789\r\n0\r\nT: 1\r\n\r\n", "hello0\r\n\r\n56789",
       true},
      {"2\nab\n\n1\nc\n0\n\n", "abc", true},
      {"1\r\na\r\n0\r\n\r\nmore", "a", false},
      {"5\r\nabc", "abc", false},
      // What is no framing loses no byte.
      {"face it\r\n5\r\n", "face it\r\n5\r\n", false},
      {"1\r\na\r\n12\xFF\xD8", "a\r\n12\xFF\xD8", false},
      {"100000000\r\nab", "100000000\r\nab", false},
      {std::string(100, '0'), std::string(100, '0'), false},
  };
  for (const auto& [wire, expected, endedExactly] : kCases) {
    for (size_t step = 1; step <= wire.size(); ++step) {
      TReplyBody body = TReplyBody::InChunks();
      std::string payload;
      for (size_t at = 0; at < wire.size(); at += step) {
        const std::string piece = wire.substr(at, step);
        TBytes bytes(piece.begin(), piece.end());
        std::string overflow;
        payload += AsText({bytes.data(), body.Decode(bytes, overflow)});
        payload += overflow;
      }
      ASSERT_EQ(payload, expected) << step;
      ASSERT_EQ(body.EndedExactly(), endedExactly) << wire;
    }
  }
}

}  // namespace
}  // namespace vidpack
