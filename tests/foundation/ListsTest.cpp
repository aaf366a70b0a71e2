#include <gtest/gtest.h>
#include <vidpack/foundation/MZVTypesThreads.h>
#include <vidpack/foundation/MZVUtils.h>

namespace vidpack::test {
namespace {

TZVHeaderPack FromNewSender() { return {.GUIDFrom = CreateGUID()}; }

TEST(ImageList, KeepsOneMoreThanTheLimitOrReplacesInPlace) {
  const TZVHeaderPack sender = FromNewSender();
  TZVImageList list;
  for (int i = 1; i <= 60; ++i) {
    list.AddImageGUID(sender, 0, TZVMBitmap(2, 2), i, i, 0, 50, true);
    list.AddImageGUID(sender, 1, TZVMBitmap(2, 2), i, i, 0, 1, true);
  }
  EXPECT_EQ(list.GetItemCount(), 52);
  EXPECT_EQ(list.GetGUID(sender, 0)->hClient, 10);
  EXPECT_EQ(list.GetGUID(sender, 1)->hClient, 60);
}

TEST(ImageList, DropsByAgeAndLeavesOtherSendersTiming) {
  const TFrozenClock clock;
  const TZVHeaderPack sender = FromNewSender();
  TZVImageList list;
  for (const int64_t stamp : {int64_t{1000}, int64_t{1001}, INT64_MIN, INT64_MAX})
    list.AddGUID(sender, 0, {}, 0, stamp, 0, false);
  TZVImageList().AddGUID(FromNewSender(), 0, {}, 0, 0, 0, true);
  AdvanceClock(201);
  list.ClearAllData(100, 0);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetGUID(sender, 0)->StartTime, 1001);
  list.Clear();
  EXPECT_EQ(GetGUIDInfo(sender.GUIDFrom), nullptr);
}

TEST(SenderTiming, FollowsTheLeastDelayAndAnchorsAnew) {
  const TFrozenClock clock;
  const TGUID sender = CreateGUID();
  const auto entry = GetGUIDInfoWithCreate(sender, 1000, true);
  const auto delayOf = [&](int64_t stamp) {
    GetGUIDInfoWithCreate(sender, stamp, true);
    return ZVMGetTickCount() - entry->LocalTime(stamp);
  };
  EXPECT_EQ(delayOf(1030), 0);  // came sooner than the first
  EXPECT_EQ(delayOf(980), 50);
  EXPECT_EQ(delayOf(830), 0);  // the sender's clock went back
  ClearGuidInfo(sender);
  EXPECT_EQ(delayOf(5), 0);

  AdvanceClock(3'600'000);
  UpdateGUIDList();
  EXPECT_EQ(GetGUIDInfo(sender), entry);
  AdvanceClock(3'600'001);
  UpdateGUIDList();
  EXPECT_EQ(GetGUIDInfo(sender), nullptr);
}

TEST(DataList, BoundsVideoAndKeepsFormatsAndAddresseesApart) {
  constexpr int kCap = 8 << 20;
  TZVHeaderPack pack = FromNewSender();
  TZVDataList list;
  list.AddBufGUID(pack, TBytes(kCap - 10, 1), kDataVideo, {});
  const TBytes& video = list.AddBufGUID(pack, TBytes(100, 2), kDataVideo, {})->Data.Memory();
  EXPECT_EQ(std::ssize(video), kCap);
  EXPECT_EQ(video[kCap - 101] * 10 + video[kCap - 100], 12);

  list.AddBufGUID(pack, AsBytes("old"), kDataAudio, {.AudioInfo = {8000, zvbps8, 1}});
  EXPECT_EQ(
      AsText(list.AddBufGUID(pack, AsBytes("new"), kDataAudio, {.AudioInfo = {11025, zvbps8, 1}})
                 ->Data.Memory()),
      "new");

  list.AddBufGUID(pack, AsBytes("for all"), kDataUser, {.MediaIndex = 2});
  pack.GUIDTo = CreateGUID();
  const TZVBaseDataItem* own =
      list.AddBufGUID(pack, AsBytes("for one"), kDataUser, {.MediaIndex = 2});
  EXPECT_EQ(AsText(own->Data.Memory()), "for one");
  EXPECT_EQ(own->MediaIndex, 2);
  EXPECT_EQ(own->Owner.HeaderPack.GUIDTo, pack.GUIDTo);
}

TEST(DataList, APeerCannotNameStreamsWithoutEnd) {
  TZVDataList list;
  TZVHeaderPack pack;
  for (int stream = 0; stream < 10100; ++stream) {
    pack.GUIDFrom.Bytes[0] = static_cast<uint8_t>(stream / 100);
    list.AddBufGUID(pack, AsBytes("x"), kDataUser,
                    {.MediaIndex = static_cast<uint16_t>(stream % 100)});
  }
  EXPECT_EQ(list.List().size(), 99U);
  EXPECT_EQ(list.List().back()->List.size(), 100U);
}

TEST(Track, GivesPiecesOfEveryChannelInOrder) {
  TBytes left(100), right(100), outLeft(60), outRight(60);
  for (uint8_t i = 0; i < 100; ++i) right[i] = 100 + (left[i] = i);
  TZVMTrack track(1);
  track.AddAllDataFromBuffers({left.data(), right.data()}, 100);
  EXPECT_TRUE(track.ExtractDataToBuffers({outLeft.data(), outRight.data()}, 60));
  EXPECT_FALSE(track.ExtractDataToBuffers({outLeft.data(), outRight.data()}, 60));
  EXPECT_EQ(outRight[59], 159);
  EXPECT_EQ(track.Data(0).front(), 60);
  EXPECT_THROW(track.ExtractData(outLeft), EAssertionFailed);
  EXPECT_THROW(TZVMTrack(9), EZVMediaError);
}

}  // namespace
}  // namespace vidpack::test
