#include <gtest/gtest.h>
#include <vidpack/streaming/MZVCmd.h>
#include <vidpack/streaming/internal/MZVSocketList.h>

namespace vidpack {
namespace {

TEST(Command, ReadsValuesByTheirLengthAndShowsThemByTheirType) {
  TZVCmdParamItem param;
  param.SetInteger((int64_t{1} << 32) + 1);
  EXPECT_EQ(param.AsString(), "Unknown");
  param.SetParamType(zvptInteger);
  EXPECT_EQ(param.AsString(), "1");
  param.WriteValue(TBytes{0x00, 0x00, 0xC0, 0xBF});
  EXPECT_EQ(param.AsInteger(), -0x40400000);
  EXPECT_EQ(param.AsFloat(), -1.5);
  EXPECT_EQ(param.AsDateTime(), 0);
  EXPECT_FALSE(param.AsBoolean());
  param.SetFloat(1.0 / 3);
  param.SetParamType(zvptFloat);
  EXPECT_EQ(param.AsString(), "0.333333333333333");
  param.SetDateTime(36527.75);
  param.SetParamType(zvptDateTime);
  EXPECT_NE(param.AsString().find("02"), std::string::npos);  // 2 January 2000, in any locale
}

TEST(Command, ClampsWhatItsRecordCannotCountAndNoticesEveryCut) {
  TZVCmd cmd(std::string(300, 'c'));
  for (int i = 0; i < 300; ++i) cmd.AddInteger("p" + std::to_string(i), i);
  TMemoryStream record;
  cmd.SaveToStream(record);
  record.SetPosition(0);
  TZVCmd loaded;
  loaded.LoadFromStream(record);
  EXPECT_EQ(loaded.Cmd().size(), 255);
  EXPECT_EQ(loaded.GetParamCount(), 255);
  EXPECT_EQ(loaded.GetAsIntegerSafe("p254", -1), 254);
  EXPECT_EQ(loaded.GetAsIntegerSafe("P254", -1), -1);

  const TBytes payload =
      MakeCmdPayload(TZVCmd("name").AddString("a", "text").AddBoolean("b", true));
  for (size_t size = 0; size <= payload.size(); ++size) {
    EXPECT_EQ(TZVCmdPayloadReader(TByteView(payload).first(size)).Next().has_value(),
              size == payload.size());
  }
}

TEST(SocketList, PlacesBlocksInAWindowAndStaysBounded) {
  TZVSocketList list;
  const auto add = [&](uint16_t index, std::string_view block) {
    return std::string(AsText(list.AddBlock(1, {}, AsBytes(block), index, 2)->RecvStream.Memory()));
  };
  add(101, "bb");
  add(102, "cc");
  EXPECT_EQ(add(100, "aaX"), "aabbcc");
  EXPECT_EQ(add(152, "dd"), "dd");
  add(65533, "yy");
  add(65534, "zz");
  EXPECT_EQ(add(0, "00"), "yyzz00");

  for (int key = 2; key <= 10000; ++key) list.Create(key);
  EXPECT_EQ(list.Get(1), nullptr);
  EXPECT_NE(list.Get(2), nullptr);
}

}  // namespace
}  // namespace vidpack
