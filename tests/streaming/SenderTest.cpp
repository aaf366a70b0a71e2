// The sender's bytes, judged by the Python peer.
#include <csignal>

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
  Judge(R"(
link, head = accept(listen()), b''
assert link.read(25) == b'CONNECT far.example:123\r\n'
while not head.endswith(b'\r\n\r\n'): head += link.read(1)
assert head.startswith(b'POST http://far.example HTTP/1.1\r\nHost: far.example\r\nUser-Agent: Talmixo')
assert link.read(20018) == bytes.fromhex('6D644244 0400 0000 0000 204E000000000000') + b'x' * 20000
assert link.read(8) == KEEP_ALIVE)");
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
  Judge(R"(
server = listen(socket.SOCK_DGRAM)
for number, (length, size) in enumerate([(8192, 8174), (8192, 8174), (3670, 3652)]):
    assert server.recv(65536) == b'mdBD' + struct.pack('<HHHq', USER, 0, number, length) + b'x' * size)");
  FSender.SetBufferSize(100000);
  FSender.SetProtocol(zvpUDP);
  EXPECT_EQ(FSender.BufferSize(), 65507);
  FSender.SetBufferSize(8192);
  FSender.SetUseGUID(false);
  FSender.SendUserData(StreamOf(std::string(20000, 'x')));
}

TEST_F(Sender, CompressesWholeAndInParts) {
  Judge(R"(
link = accept(listen())
text, dice, whole, plain, tiny = (read_packet(link) for _ in range(5))
assert (text.packing, text.payload, len(text.part_sizes)) == (PARTS, b'x' * 70000, 3)
assert (dice.length, dice.part_sizes) == (100, [-100])
assert (whole.packing, whole.payload) == (WHOLE, b'x' * 70000) and whole.length < 1000
assert (plain.packing, plain.payload) == (NONE, dice.payload)
assert (tiny.payload, tiny.part_sizes) == (b'abc', [-1, -1, -1]))");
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
  Judge(R"(
server = listen()
video, sound = sorted((read_packet(accept(server)) for _ in range(2)), key=lambda p: p.kind)
image = video.payload[23:-7]
assert (video.info, video.index, video.guids) == (b'\0', 1, [ALICE, None, CAROL])
assert video.payload == full_frame(image, *struct.unpack_from('<qq', video.payload, 7), b'JG')
assert run(['djpeg'], image).split()[1:3] == [b'320', b'180']
assert (sound.info.hex(), sound.payload) == ('44ac00000102', audio_block(bytes(3528), 0, 20)))");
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
  Judge(R"(
link = accept(listen())
def next_frame():
    frame = read_packet(link)
    say('got')
    assert frame.info == b'\7'
    return read_change_frame(frame.payload)
number, [key] = next_frame()
assert (number, key[:6]) == (1, (0, 0, 320, 240, 4, 0))
picture = bytearray(png_pixels(key[6]))
number, blocks = next_frame()
assert number == 1 and sum(w * h for _, _, w, h, *_ in blocks) < 320 * 120
for x, y, w, h, _, _, image in blocks:
    for row, pixels in enumerate(chunks(png_pixels(image), 3 * w), y):
        picture[3 * (320 * row + x):3 * (320 * row + x + w)] = pixels
moved = open(sys.argv[2] + '/moved', 'rb').read()
assert all(picture[c::3] == moved[2 - c::3] for c in range(3))
assert [next_frame()[0] for _ in range(2)] == [2, 3])");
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
  Judge(R"(
link, commands = accept(listen()), []
assert read_packet(link).payload == b'\x01\x13ZVS_RECV_DISCONNECT\0'
join, first, second, own = (read_packet(link) for _ in range(4))
assert join.packing == NONE and list(read_commands(join.payload)) == [
    'ZVS_GROUP_JOIN STATUS=0 GUIDGroup={CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC} Permanent=True '
    'Password=secret OnlyExistingGroup=False']
assert [next(read_commands(p.payload)).split()[1] for p in (first, second)] == ['GUIDCount=254', 'GUIDCount=46']
assert (own.packing, own.guids, own.payload) == (PARTS, [ALICE, None, CAROL], command('Mine', n=5)))");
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

  Judge(R"(
server = listen()
for name in 'One', 'Two':
    link = accept(server)
    assert read_packet(link).payload == command(name) and link.read(1) == b'')");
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
    ZVMWait(20);
    return errors >= 2;
  }));
  ZVMWait(500);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_LE(attempts, seconds.count() + 1) << "over " << seconds.count() << " s";
  EXPECT_GE(errors, attempts - 1) << "each attempt ends in an error";
}

TEST_F(Sender, GivesUpOnAReceiverThatNeverReadsAndRefusesWhatWouldQueueBeyondIt) {
  Judge(R"(
import signal
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
server.bind(("127.0.0.1", port()))
server.listen()
say('ready')
link, _ = server.accept()
say('accepted')
signal.sigwait([signal.SIGUSR1]))");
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
// the newest of them.
TEST_F(Sender, CodesAndSendsOnlyTheNewestFrameWhileItsReceiverStalls) {
  Judge(R"(
import signal
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
link = accept(listen())
first = read_header(link)
say('stalled')
signal.sigwait([signal.SIGUSR1])
link.read(first.length)
newest = read_packet(link).payload
assert struct.unpack_from('<HH', newest, 12) == (66, 64) and newest[24:32] == bytes(8)
read_change_frame(newest)
say('read'))");
  std::atomic<int> codings = 0;
  FSender.OnEncodeVideo = [&](auto&&...) { ++codings; };
  FSender.SetEncoding(zvetBMPChange);
  FSource.Deliver(TZVMBitmap(3000, 3000));
  FPeer->ReadLine();
  for (const int width : {64, 65, 66}) {
    AdvanceClock(40);
    FSource.Deliver(Scene(width, 64, 0));
  }
  EXPECT_EQ(codings, 1);
  FPeer->Signal(SIGUSR1);
  EXPECT_EQ(FPeer->ReadLine(), "read");
  EXPECT_EQ(codings, 2);
}

TEST_F(Sender, DropsPendingSoundOfAnOldFormatAndAccountsForItsBytes) {
  Judge(R"(
link = accept(listen())
first = read_header(link)
say('begun')
link.read(first.length)
last = read_packet(link)
assert (last.info, last.payload) == (audio_info(4000, 1, 2), audio_block(bytes(16), 0, 2)))");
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
  Judge(R"(
video, sound, bob, carol, stalled = (connect() for _ in range(5))
video.send(b'GET / HTTP/1.1\r\n\r\n')
assert not (video.poll(b'VDGET') or sound.poll(b'CLRAD') or stalled.poll(b'UDGET'))
assert not (bob.poll(b'UDGET') or carol.poll(b'UDGET', CAROL))
say('polled')
assert sound.fetch(b'ADGET')[0] == 1110
_, pack, private = bob.fetch(b'UDGET')
assert (pack[12:], private.payload) == (BOB + ALICE + NOBODY, b'private')
assert not carol.poll(b'UDGET', CAROL) and not video.poll(b'CLRVD')
assert run(['djpeg'], video.fetch(b'VDGET')[2].payload[23:-7]).split()[1] == b'64'
assert not video.poll(b'VDGET')
say('fetched')
assert [carol.fetch(b'UDGET', CAROL)[2].length for _ in range(2)] == [999999, 1])");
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
  Judge(R"(
stuck, lively = connect(), connect()
assert not (stuck.poll(b'VDGET') or lively.poll(b'VDGET'))
say('polled')
lively.fetch(b'VDGET')
stuck.send(b'VDGET' + BOB + bytes(4))
assert stuck.read(4) == b'hmSB'
say('stuck')
assert lively.fetch(b'VDGET')[2].length < 20000
say('served')
assert lively.read(1) == b'')");
  for (const int side : {3000, 64}) {
    FSource.Deliver(TZVMBitmap(side, side));
    FPeer->ReadLine();
  }
  FSender.SetActive(false);
  EXPECT_TRUE(PumpUntil([&] { return disconnects == 2; }));
}

}  // namespace
}  // namespace vidpack::test
