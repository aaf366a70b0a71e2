#include <vidpack/devices/MZVDSGrabber.h>
#include <vidpack/devices/MZVWebCamera.h>
#include <vidpack/foundation/MZVType.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vidpack::test {
namespace {

TEST(CaptureLayer, ErrorCodesPassOrThrowWithTheSystemText) {
  EXPECT_EQ(CheckDSError(0), 0);
  EXPECT_EQ(CheckDSError(1), 1);
  EXPECT_EQ(uint32_t(ErrnoToHResult(0)), 0x80004005u);
  const int busy = ErrnoToHResult(EBUSY);
  EXPECT_EQ(uint32_t(busy), 0x80070010u);
  try {
    CheckDSError(busy);
    ADD_FAILURE() << "a failure passed";
  } catch (const EZVMediaError& error) {
    EXPECT_EQ(error.what(),
              std::string(std::strerror(EBUSY)) + " ($80070010).");  // in the user's language
  }
  EXPECT_EQ(GetDIBLineSize(24, 641), 1924);
  EXPECT_EQ(GetDIBLineSize(15, 3), 8);
}

TEST(CaptureLayer, AStoredBlockComesBackAndALengthPastTheEndIsCut) {
  TZVBaseFilter filter;
  TBytes stored;
  filter.WriteData(stored);
  EXPECT_EQ(stored, TBytes(4, 0));
  EXPECT_FALSE(filter.Equal(TZVBaseFilter()));

  filter.SetDeviceId("/dev/v4l/by-id/usb-cam");
  stored.clear();
  filter.WriteData(stored);
  TZVBaseFilter read;
  TByteReader reader(stored);
  ASSERT_TRUE(read.ReadData(reader));
  EXPECT_EQ(read.DeviceId(), "/dev/v4l/by-id/usb-cam");
  EXPECT_TRUE(read.Equal(filter));

  const TBytes lying = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
  TByteReader lyingReader(lying);
  ASSERT_TRUE(read.ReadData(lyingReader));
  EXPECT_EQ(read.DeviceId(), "ab");
  TByteReader shortReader(TByteView(lying).first(2));
  EXPECT_FALSE(read.ReadData(shortReader));
}

TEST(CaptureLayer, AMediaTypeIsStoredFieldByFieldWithoutItsPointers) {
  dshow::TZVMediaType type;
  type.MajorType = kMediaTypeVideo;
  type.SubType = MediaSubtypeGUID(FourCC("YUY2"));
  type.FormatType = kFormatVideoInfo;
  TBytes stored;
  type.WriteData(stored);
  ASSERT_EQ(stored.size(), dshow::TZVMediaType::kRecordSize);
  EXPECT_EQ(stored[16], 'Y');  // the subtype's characters lead it

  std::span<uint8_t> format = type.AllocFormatBuffer(88);
  EXPECT_EQ(type.AllocFormatBuffer(88).data(), format.data());
  format[48] = 40;
  EXPECT_EQ(type.BitmapHeaderOffset(), 48u);
  stored.clear();
  type.WriteData(stored);
  for (const size_t pointer : {64u, 68u}) stored[pointer] = 0xAB;  // what another process held
  dshow::TZVMediaType read;
  TByteReader reader(stored);
  ASSERT_TRUE(read.ReadData(reader));
  EXPECT_TRUE(read.Equal(type));
  EXPECT_EQ(read.Format()[48], 40);

  // A format length past the end, and a block too short for a header.
  stored.resize(dshow::TZVMediaType::kRecordSize + 10);
  TByteReader cut(stored);
  ASSERT_TRUE(read.ReadData(cut));
  EXPECT_EQ(read.FormatLength(), 10u);
  EXPECT_EQ(read.BitmapHeaderOffset(), std::nullopt);
  TByteReader tooShort(TByteView(stored).first(40));
  EXPECT_FALSE(read.ReadData(tooShort));
}

}  // namespace
}  // namespace vidpack::test
