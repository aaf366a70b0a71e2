// A sender and a receiver, joined on loopback.
#include <thread>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

struct TPair : TLoggedReceiver {
  explicit TPair(TZVProtocol protocol = zvpTCP, TZVMediaTypes pulled = {})
      : TLoggedReceiver(protocol) {
    Sender.SetProtocol(protocol);
    Sender.SetReceiverHost("127.0.0.1");
    Sender.SetReceiverPort(Port);
    Sender.SetSenderPort(Port);
    Sender.SetGUIDFrom(kAlice);
    Sender.SetVideoSource(&Source);
    if (!pulled.IsEmpty()) {
      Sender.SetTCPConnectionType(zvtcpReceiverToSender);
      PullFrom(Port, pulled);
    }
    Sender.SetActive(true);
    Receiver.SetActive(true);
    EXPECT_TRUE(pulled.IsEmpty() || WaitFor("link up"));
  }

  TZVMBitmap Carry(const TZVMBitmap& frame) {
    const size_t count = Frames().size();
    Source.Deliver(frame);
    return WaitForFrames(count + 1) ? Frames().back().Image : TZVMBitmap();
  }

  TTestSource Source;
  TZVCamSender Sender;
};

TEST(RoundTrip, CarriesVideoInEveryEncoding) {
  TPair pair;
  for (const int differenceInterval : {0, 3}) {
    pair.Sender.SetFrameDifferenceInterval(differenceInterval);
    for (int encoding = zvetJPEG; encoding <= zvetMixFormatChange; ++encoding) {
      pair.Sender.SetEncoding(static_cast<TZVEncodingType>(encoding));
      const bool isExact =
          encoding >= zvetBMP && encoding <= zvetPNGChange && differenceInterval == 0;
      for (const int x : {10, 60, 110, 70}) {
        const TZVMBitmap frame = Scene(201, 121, x);
        EXPECT_LE(Distance(pair.Carry(frame), frame), isExact ? 0 : 3)
            << "encoding " << encoding << " at " << x << ", differences " << differenceInterval;
      }
    }
  }
}

TEST(RoundTrip, BlursChangeFramesAndShowsTheDetectorsMaskInTestMode) {
  TPair pair;
  pair.Sender.SetEncoding(zvetBMPChange);
  pair.Sender.SetFilterBlur(true);
  TSpyConsumer recorder;
  pair.Source.RegisterCamRecorder(&recorder);
  TZVMBitmap dot(64, 64);
  dot.ScanLine(10)[10] = 0x5A1209;
  const TZVMBitmap blurred = pair.Carry(dot);
  EXPECT_EQ(blurred.ScanLine(9)[9] & 0xFFFFFF, 0x0A0201);
  EXPECT_EQ(blurred.ScanLine(9)[10] & 0xFFFFFF, 0x0B0201);  // its left neighbour is blurred already
  EXPECT_EQ(Distance(recorder.LastFrame.Get(), blurred), 0) << "the source's later consumers";
  pair.Source.UnRegisterCamRecorder(&recorder);

  pair.Sender.SetTestMode(zvstmChangedFragments);
  EXPECT_GT(Distance(pair.Carry(Scene(64, 64, 10)), Scene(64, 64, 10)), 20);
}

TEST(RoundTrip, CarriesFilesAndFramesOverEveryTransportAndCompression) {
  const TTempDir folder;
  const std::string name = std::string(120, 'n') + "ü.bin";
  for (const auto& [protocol, isPulled] :
       {std::pair{zvpHTTP, false}, {zvpUDP, false}, {zvpTCP, true}}) {
    const std::string content = TrickyBytes(protocol == zvpUDP ? 150000 : 1500000);
    TPair pair(protocol, isPulled ? TZVMediaTypes{zvmtVideo, zvmtFileData} : TZVMediaTypes{});
    pair.Sender.SetBufferSize(60000);
    pair.Sender.SetEncoding(zvetBMP);
    int sent = 0;
    pair.Sender.OnSentFile = [&](auto&&...) { ++sent; };
    for (const TZVCompressionType compression : {zvtcNone, zvtcParts, zvtcFully}) {
      SCOPED_TRACE(testing::Message() << int{protocol} << " " << int{compression});
      const std::string file = std::to_string(compression) + name;
      WriteFile(folder.File(file), content);
      pair.Sender.CompressionOptions().SetFileData(compression);
      pair.Sender.CompressionOptions().SetVideo(compression);
      EXPECT_EQ(pair.Sender.SendFile(folder.File(file)), !isPulled);
      EXPECT_EQ(Distance(pair.Carry(Scene(200, 120, 0)), Scene(200, 120, 0)), 0);
      ASSERT_TRUE(pair.WaitFor(file + " ends") && PumpUntil([&] { return sent > compression; }));
      EXPECT_TRUE(pair.File(file) == content);
      EXPECT_EQ(pair.Lines("file " + file), "file " + file + " begins; file " + file + " ends");
    }
  }
}

TEST(RoundTrip, CarriesLargeUserDataEmptyFilesAndBurstsOfCommands) {
  TPair pair;
  const std::string data = TrickyBytes(2500000);
  pair.Sender.SendUserData(StreamOf(data));
  pair.Sender.SendUserData(StreamOf(data));
  EXPECT_TRUE(PumpUntil([&] { return pair.UserData().size() == 2 * data.size(); }));
  EXPECT_TRUE(pair.UserData() == data + data);

  const TTempDir folder;
  EXPECT_FALSE(pair.Sender.SendFile(folder.File("empty")));
  WriteFile(folder.File("empty"), "");
  EXPECT_TRUE(pair.Sender.SendFile(folder.File("empty")));
  EXPECT_TRUE(pair.WaitFor("empty ends"));

  pair.Sender.SetProtocol(zvpUDP);
  pair.Sender.SetBufferSize(500);
  pair.Receiver.SetProtocol(zvpUDP);
  std::string expected;
  for (int n = 0; n < 100; ++n) {
    pair.Sender.SendCmd(TZVCmd("c").AddInteger("n", n));
    expected += (n == 0 ? "command c" : "; command c") + std::to_string(n);
  }
  EXPECT_TRUE(pair.WaitFor("c99"));
  EXPECT_EQ(pair.Lines("command"), expected);
}

class TTestView : public IVideoViewer, public IAudioViewer {
 public:
  void ViewerGetImageBMP(TObject*, const TZVMBitmap&, const TGUID&, uint16_t, bool) override {
    ++Frames;
  }
  void ClearLastFrame(bool) override { ++Clears; }
  bool ShowsStream(const TGUID& guid, uint16_t) const override {
    return GUIDToStringA(guid) == kAlice;
  }
  void GetViewerAudio(TObject*, uint16_t level) override { Level = level; }

  std::atomic<int> Frames = 0;
  std::atomic<int> Clears = 0;
  std::atomic<int> Level = 0;
};

TEST(RoundTrip, HandsOnToViewsMetersMotionDetectionAndARelay) {
  TTestView view;
  std::atomic<int> regions = 0;
  TPair second;
  TPair first;
  second.Sender.SetVideoSource(&first.Receiver);
  first.Receiver.RegisterCamView(&view);
  first.Receiver.RegisterAudioViewer(&view);
  first.Receiver.MotionDetectorProperties().SetSearchRegion(true);
  first.Receiver.OnGetRegions = [&](TObject*, TZVMBitmap&, uint16_t, const TGUID&,
                                    TZVMotionDetector& found) { regions = found.Regions().size(); };
  const auto scramble = [](TMemoryStream& stream) {
    for (uint8_t& byte : stream.Memory()) byte ^= 0x55;
  };
  first.Sender.OnEncodeVideo = [&](TObject*, TMemoryStream& image, auto&&...) { scramble(image); };
  first.Receiver.OnDecodeVideo = [&](TObject*, TMemoryStream& image, uint8_t&) { scramble(image); };

  first.Carry(Scene(200, 120, 10));
  first.Carry(Scene(200, 120, 120));
  EXPECT_EQ(regions, 2);
  ASSERT_TRUE(second.WaitForFrames(1) && PumpUntil([&] { return view.Frames == 2; }));

  const TBytes samples = {0, 0, 0, 0xC0};
  first.Sender.SenderGetAudio(nullptr,
                              {.Data = samples, .Format = {8000, zvbps16, 1}, .StartTime = 7});
  EXPECT_TRUE(second.WaitFor("sound 4 at 7 8000") && PumpUntil([&] { return view.Level == 192; }));
  first.Sender.GoodbyeToAllowedSenders();
  EXPECT_TRUE(PumpUntil([&] { return view.Clears == 1; }));
}

TEST(RoundTrip, OpensAndClosesPulledChannelsWithTheirTypes) {
  TPair pair(zvpTCP, {zvmtVideo, zvmtAudio});
  pair.Receiver.SetReceiveMediaTypes({zvmtVideo, zvmtCmdData});
  ASSERT_TRUE(pair.WaitFor("Audio closed"));
  ASSERT_TRUE(PumpUntil([&] { return pair.Receiver.GetOpenChannelCount() == 2; }));
  pair.Sender.SendCmd(TZVCmd("Hello"));
  EXPECT_TRUE(pair.Sender.GetCmdInfoStack().empty());
  EXPECT_TRUE(pair.WaitFor("command Hello"));
  EXPECT_EQ(pair.Lines("link"), "link up; link Audio closed");

  pair.Receiver.Restart();  // the old channels' last messages must not end the new ones
  ASSERT_TRUE(PumpUntil([&] { return pair.Receiver.GetSessionKey() == 2; }));
  EXPECT_FALSE(pair.Carry(Scene(64, 64, 0)).IsEmpty());
}

TEST(RoundTrip, SurvivesBeingSwitchedUnderLoad) {
  for (const TZVMediaTypes pulled : {TZVMediaTypes{}, {zvmtVideo, zvmtAudio, zvmtUserData}}) {
    TPair pair(zvpTCP, pulled);
    pair.Receiver.SetSmoothImage(true);
    const std::jthread load([&](const std::stop_token& stop) {
      for (int x = 0; !stop.stop_requested(); x = (x + 9) % 60) {
        pair.Source.Deliver(Scene(96, 80, x));
        pair.Sender.SenderGetAudio(nullptr, {.Data = TBytes(64), .Format = {8000, zvbps8, 1}});
        pair.Sender.SendUserData(StreamOf("load"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    for (int round = 0; round < 10; ++round) {
      pair.Sender.SetEncoding(static_cast<TZVEncodingType>(round));
      pair.Sender.SetUseDumpMemory(round % 2);
      pair.Sender.Reconnect();
      pair.Receiver.SetVideoLatency(round % 2 * 20);
      pair.Receiver.Restart();
      ASSERT_TRUE(pair.WaitForFrames(pair.Frames().size() + 1)) << round;
    }
  }
}

}  // namespace
}  // namespace vidpack::test
