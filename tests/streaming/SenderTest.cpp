// The sender's bytes, judged by the Python peer.
#include <csignal>
#include <future>
#include <thread>

#include <vidpack/foundation/MZVBaseThread.h>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

class Sender : public testing::Test {
 protected:
  Sender() {
    FSender.SetProtocol(zvpTCP);
    FSender.SetReceiverHost("127.0.0.1");
    FSender.SetReceiverPort(FPort);
    FSender.SetGUIDFrom(kAlice);
    FSender.SetVideoSource(&FSource);
    FSender.SetActive(true);
  }

  // Returns when the script has said its first line.
  void Judge(const std::string& script) {
    FPeer.emplace(FPort, script, FFolder.Path());
    FPeer->ReadLine();
  }

  // Without time-outs, since a poller here may wait long for a slow test.
  void BePulled() {
    FSender.ConnectionProperties().SetUseBlockingSocketsForVideo(true);
    FSender.ConnectionProperties().SetUseBlockingSocketsForAudio(true);
    FSender.SetSenderPort(FPort);
    FSender.SetTCPConnectionType(zvtcpReceiverToSender);
  }

  void SendSound(size_t size, int rate = 44100) {
    FSender.SenderGetAudio(nullptr, {.Data = TBytes(size), .Format = {rate, zvbps16, 2}});
  }

  void TearDown() override {
    if (FPeer) {
      EXPECT_EQ(FPeer->Wait(), 0);
    }
  }

  const int FPort = FreePort();
  TTempDir FFolder;
  TTestSource FSource;
  TZVCamSender FSender;
  std::optional<TPeer> FPeer;
};

TEST_F(Sender, OpensWithProxyLineAndHttpHeadThenPacketsAndKeepAlives) {
  Judge("sender_judges.opens_with_proxy_line_and_http_head_then_packets_and_keep_alives");
  FSender.SetProtocol(zvpHTTP);
  FSender.SetUseGUID(false);
  FSender.SetReceiverHost("far.example");
  FSender.SetReceiverPort(123);
  FSender.ProxyProperty().SetProxyMode(zvmManualSettings);
  FSender.ProxyProperty().SetHost("127.0.0.1");
  FSender.ProxyProperty().SetPort(FPort);
  EXPECT_TRUE(FSender.SendUserData(StreamOf(std::string(20000, 'x'))));
}

TEST_F(Sender, GivesEveryDatagramAHeader) {
  Judge("sender_judges.gives_every_datagram_a_header");
  FSender.SetBufferSize(100000);
  FSender.SetProtocol(zvpUDP);
  EXPECT_EQ(FSender.BufferSize(), 65507);
  FSender.SetBufferSize(8192);
  FSender.SetUseGUID(false);
  FSender.SendUserData(StreamOf(std::string(20000, 'x')));
}

TEST_F(Sender, CompressesWholeAndInParts) {
  Judge("sender_judges.compresses_whole_and_in_parts");
  const auto send = [&](TZVCompressionType compression, std::string_view bytes) {
    FSender.CompressionOptions().SetUserData(compression);
    FSender.SendUserData(StreamOf(bytes));
    FSender.WaitSendUserData();
  };
  FSender.SetBufferSize(100000);
  for (const TZVCompressionType compression : {zvtcParts, zvtcFully}) {
    send(compression, std::string(70000, 'x'));
    send(compression, TrickyBytes(400).substr(300));
  }
  FSender.SetBufferSize(1);
  send(zvtcParts, "abc");
}

TEST_F(Sender, ScalesAndCodesFramesAndSound) {
  Judge("sender_judges.scales_and_codes_frames_and_sound");
  auto extra = std::make_unique<TTestSource>();
  TSpyConsumer recorder;
  extra->RegisterCamRecorder(&recorder);
  FSender.ExtraMediaSources().Add().SetVideoSource(extra.get());
  FSender.SetGUIDGroup(kCarol);
  FSender.SetVideoResolution(zv320_240);
  FSender.SetSourceGUID(kBob);
  FSource.Deliver(Scene(64, 64, 0));  // not from that GUID
  FSender.SetSourceGUID("");
  extra->Deliver(Scene(640, 360, 0));
  EXPECT_EQ(recorder.LastFrame.Get().ClientRect().Size(), TSize(320, 180)) << "as it was sent";
  SendSound(3528);
  extra.reset();
  EXPECT_EQ(FSender.ExtraMediaSources()[0].VideoSource(), nullptr);
}

TEST_F(Sender, SendsKeyFramesAndChangesThatRebuildThePicture) {
  WriteFile(FFolder.File("moved"), AsText(Scene(320, 240, 100).GetDIB24()));
  Judge("sender_judges.sends_key_frames_and_changes_that_rebuild_the_picture");
  FSender.SetEncoding(zvetPNGChange);
  const auto deliver = [&](int x) {
    FSource.Deliver(Scene(320, 240, x));
    FPeer->ReadLine();
  };
  const TFrozenClock clock;
  deliver(20);
  deliver(100);
  FSender.NeedSendFullFrame();
  deliver(100);
  AdvanceClock(5001);
  deliver(100);
}

TEST_F(Sender, WritesCommandsAndSendsThemBeforeItStops) {
  Judge("sender_judges.writes_commands_and_sends_them_before_it_stops");
  TGuarded<int> sent;
  int refusal = 0;
  FSender.SetShowCmd(true);
  FSender.OnSentCmd = [&](auto&&...) { sent.With([](int& count) { ++count; }); };
  FSender.OnLostCommand = [&](TObject*, const std::vector<TZVCmd>&, int code) { refusal = code; };
  FSender.SetGUIDTo(kBob);
  FSender.CompressionOptions().SetCmd(zvtcParts);
  FSender.BeginCmd();
  FSender.GetAllUsers();
  FSender.EndCmd();
  FSender.GoodbyeToAllowedSenders();
  FSender.JoinGroup(StringToGUIDA(kCarol), true, "", "secret");
  FSender.AddAllowedSenders(std::vector<TGUID>(300));
  FSender.SendCmd(TZVCmd("Mine").AddInteger("n", 5), "", kCarol);
  FSender.SetActive(false);
  EXPECT_EQ(refusal, 5);
  EXPECT_EQ(sent.Get(), 5);
}

TEST_F(Sender, ReportsWhatADeadReceiverCostsAndConnectsAgain) {
  int errors = 0;
  std::string lost;
  FSender.OnConnectError = [&](auto&&...) { ++errors; };
  FSender.OnLostCommand = [&](TObject*, const auto& stack, int) { lost = stack.at(0).Cmd(); };
  FSender.SendCmd(TZVCmd("Lost"));
  ASSERT_TRUE(PumpUntil([&] { return errors == 1 && lost == "Lost"; }));
  EXPECT_TRUE(FSender.GetCmdInfoStack().empty());

  Judge("sender_judges.reports_what_a_dead_receiver_costs_and_connects_again");
  FSender.SendOptions().SetCmd(zvmvstOnlyCurrentData);
  for (const char* name : {"One", "Two"}) {
    FSender.SendCmd(TZVCmd(name));
    FSender.WaitForSendCmd();
  }
}

// Frames at a camera's rate would otherwise try once for every frame.
TEST_F(Sender, TriesAnAbsentReceiverAboutOnceASecond) {
  int attempts = 0;
  int errors = 0;
  FSender.OnConnecting = [&](auto&&...) { ++attempts; };
  FSender.OnConnectError = [&](auto&&...) { ++errors; };
  const TZVMBitmap frame = Scene(160, 120, 10);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] {
    FSource.Deliver(frame);
    ZVMWait(20);  // pace: frames at a camera's rate
    return errors >= 2;
  }));
  ZVMWait(500);  // more of the span over which the attempts are counted
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_LE(attempts, seconds.count() + 1) << "over " << seconds.count() << " s";
  EXPECT_GE(errors, attempts - 1) << "each attempt ends in an error";
}

TEST_F(Sender, GivesUpOnAReceiverThatNeverReadsAndRefusesWhatWouldQueueBeyondIt) {
  Judge(
      "sender_judges.gives_up_on_a_receiver_that_never_reads_and_refuses_what_would_queue_beyond_"
      "it");
  int errors = 0;
  FSender.OnConnectError = [&](auto&&...) { ++errors; };
  FSender.ConnectionProperties().SetDataTimeout(2000);
  const TUsage before = Usage();
  const TMemoryStream data(TBytes(500000, 'u'));
  ASSERT_TRUE(FSender.SendUserData(data));
  EXPECT_EQ(FPeer->ReadLine(), "accepted");
  int accepted = 1;
  for (int i = 0; i < 2000; ++i) accepted += FSender.SendUserData(data);
  if (!kSanitized) {
    EXPECT_LT(Usage().Resident - before.Resident, 100 << 20);
  }
  EXPECT_TRUE(PumpUntil([&] { return errors > 0; })) << "no connection error";
  // Sixteen packets' worth waits for each connection, which a slow build may see fail and come
  // again; the rest is refused, and the call says so.
  EXPECT_GE(accepted, 16);
  EXPECT_LE(accepted, 100 * (errors + 1));
  FPeer->Signal(SIGUSR1);
}

// The frames that come while one is written are not coded until the thread is free, and then only
// the newest of them, with the pixels that it had when it came: a camera draws its next picture
// into the same frame meanwhile. While the send thread codes it, the camera is not held up, and
// what it hands over then waits for the next turn rather than replace the frame being coded.
TEST_F(Sender, CodesAndSendsOnlyTheNewestFrameWhileItsReceiverStalls) {
  Judge("sender_judges.codes_and_sends_only_the_newest_frame_while_its_receiver_stalls");
  const std::thread::id testThread = std::this_thread::get_id();
  std::atomic<int> codings = 0;
  std::atomic<int> codingsHere = 0;
  TBytes coded;  // the send thread's first
  std::promise<void> coding;
  std::promise<void> handed;
  std::atomic<bool> isHeldUp = false;
  FSender.OnEncodeVideo = [&, handedThen = handed.get_future().share()](
                              TObject*, TMemoryStream& stream, int& size, auto&&...) {
    codingsHere += std::this_thread::get_id() == testThread;
    if (++codings != 2) return;
    coded.assign(stream.Memory().begin(), stream.Memory().begin() + size);
    coding.set_value();
    isHeldUp =
        handedThen.wait_for(std::chrono::milliseconds(kPatienceMs)) != std::future_status::ready;
  };
  FSender.SetEncoding(zvetBMPChange);
  FSource.Deliver(TZVMBitmap(3000, 3000));
  FPeer->ReadLine();
  TZVMBitmap frame;
  for (const int width : {64, 65, 66}) {
    AdvanceClock(40);
    frame = Scene(width, 64, 0);
    FSender.SenderGetImage(&FSource, frame, {}, 0);
  }
  frame.FillRect(frame.ClientRect(), clBlack);
  EXPECT_EQ(codings, 1);
  FPeer->Signal(SIGUSR1);
  EXPECT_EQ(coding.get_future().wait_for(std::chrono::milliseconds(kPatienceMs)),
            std::future_status::ready);
  AdvanceClock(40);
  FSource.Deliver(Scene(67, 64, 0));
  handed.set_value();
  EXPECT_EQ(FPeer->ReadLine(), "read");
  EXPECT_FALSE(isHeldUp);
  EXPECT_TRUE(PumpUntil([&] { return codings == 3; })) << "the frame that waited meanwhile";
  EXPECT_EQ(codingsHere, 1);
  FSender.SetActive(false);
  TMemoryStream bitmap(coded);
  TZVMBitmap sent;
  sent.LoadFromStream(bitmap);
  EXPECT_EQ(Distance(sent, Scene(66, 64, 0)), 0);
}

TEST_F(Sender, DropsPendingSoundOfAnOldFormatAndAccountsForItsBytes) {
  Judge("sender_judges.drops_pending_sound_of_an_old_format_and_accounts_for_its_bytes");
  int64_t reported = 0;
  int clears = 0;
  FSender.SetDebugDataSend(
      [&](TObject*, int64_t size, auto&&) { reported += size == 8 ? 0 : size; });
  FSender.OnSendClearBuffer = [&](auto&&...) { ++clears; };
  FSender.SetUseDumpMemory(true);
  FSender.SpeedDown(kDataAudio);  // 200 ms for each 8 KiB keeps the thread busy
  SendSound(500000);
  FPeer->ReadLine();
  SendSound(100);
  FSender.OnEncodeAudio = [](TObject*, TMemoryStream&, int& size, uint16_t, int64_t&, uint32_t&,
                             int& rate, auto&&...) {
    size /= 4;
    rate /= 2;
  };
  SendSound(64, 8000);
  FSender.SpeedUp(kDataAudio);
  EXPECT_TRUE(PumpUntil([&] { return clears == 1 && reported == 500016 + 2 * (40 + 26); }));
  FSender.SaveDump(FFolder.File("dump"));
  EXPECT_GE(std::ssize(ReadFile(FFolder.File("dump"))), reported);
}

TEST_F(Sender, AnswersPollsWithTheOldestItemAndForTheAddresseeOnly) {
  BePulled();
  FSender.SetUseGUID(false);
  Judge("sender_judges.answers_polls_with_the_oldest_item_and_for_the_addressee_only");
  std::atomic<int> codings = 0;
  FSender.OnEncodeVideo = [&](auto&&...) { ++codings; };
  FSource.Deliver(Scene(64, 64, 0));
  FSource.Deliver(Scene(80, 64, 0));
  EXPECT_EQ(codings, 1);  // the second would only be dropped
  SendSound(1000);
  EXPECT_FALSE(FSender.SendUserData(StreamOf("private"), kBob));
  FPeer->ReadLine();
  FSender.SendUserData(StreamOf(std::string(1000000, 'x')));

  TZVCamSender rival;
  rival.SetTCPConnectionType(zvtcpReceiverToSender);
  rival.SetSenderPort(FPort);
  rival.SetActive(true);
  EXPECT_FALSE(rival.Active());
}

TEST_F(Sender, ServesOthersAndStopsWhileAPollerIsStuckInAReply) {
  BePulled();
  int disconnects = 0;
  FSender.OnDisconnect = [&](auto&&...) { ++disconnects; };
  FSender.SetEncoding(zvetBMP);
  Judge("sender_judges.serves_others_and_stops_while_a_poller_is_stuck_in_a_reply");
  for (const int side : {3000, 64}) {
    FSource.Deliver(TZVMBitmap(side, side));
    FPeer->ReadLine();
  }
  FSender.SetActive(false);
  EXPECT_TRUE(PumpUntil([&] { return disconnects == 2; }));
}

}  // namespace
}  // namespace vidpack::test
