// The receiver, fed by the Python peer.
#include <vidpack/platform/Application.h>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

void Feed(TLoggedReceiver& log, const std::string& script, const std::string& argument = "") {
  log.Receiver.SetActive(true);
  ASSERT_EQ(TPeer(log.Port, script, argument).Wait(), 0);
}

int Grey(const TZVMBitmap& image, int x, int y) { return image.ScanLine(y)[x] & 0xFF; }

TEST(Receiver, RaisesTheSameEventsHoweverTheBytesAreCut) {
  for (const char* pieceSize : {"1", "7", "100000"}) {
    SCOPED_TRACE(pieceSize);
    TLoggedReceiver log;
    Feed(log, R"(
link = connect()
stream = (b'CONNECT host:1\r\nPOST / HTTP/1.1\r\nX: mdBD\4\0\r\n\r\n' + KEEP_ALIVE * 2 +
    packet(VIDEO, full_frame(bmp(4, 2, 50)), b'\4', WHOLE) + b'rubbish md' +
    packet(AUDIO, audio_block(bytes(10), 5) + audio_block(bytes(20), 6), audio_info(), PARTS) +
    packet(USER, b'foreign', to=CAROL) + packet(USER, b'') + KEEP_ALIVE +
    packet(USER, KEEP_ALIVE + b'mdBD', sender=ALICE, to=BOB, index=3) +
    packet(FILE, MARKERS, file_info('../../x', len(MARKERS)), WHOLE) +
    packet(FILE, b'', file_info('empty', 0)) +
    packet(COMMAND, command('a', n=1) + command('ZV_hidden') + command('b') + command('c', n=3)[:-1]))
for piece in chunks(stream, int(sys.argv[2])):
    link.send(piece)
    time.sleep(0.0005))",
         pieceSize);
    ASSERT_TRUE(log.WaitFor("empty ends") && log.WaitFor("command b") && log.WaitFor("sound 20") &&
                log.WaitForFrames(1));
    EXPECT_EQ(log.Lines("sound"), "sound 10 at 5 8000; sound 20 at 6 8000");
    EXPECT_EQ(log.Lines("data"), "data A>B3 CON_NULLmdBD");
    EXPECT_EQ(log.Lines("file"), "file x begins; file x ends; file empty begins; file empty ends");
    EXPECT_EQ(log.Lines("command"), "command a1; command b");
    EXPECT_TRUE(log.File("x").starts_with("mdBD mcBD"));
    EXPECT_EQ(Grey(log.Frames()[0].Image, 3, 1), 50);
  }
}

TEST(Receiver, LosesNothingButTheBadPacket) {
  TLoggedReceiver log;
  Application().OnException = [](const std::exception& error) { ADD_FAILURE() << error.what(); };
  Feed(log, R"(
bomb, inner = zlib.compress(bytes(20000000)), packet(USER, b'obeyed')
bad = [
    header(USER, -1), header(VIDEO, 10000000, b'\0'), header(3, 5), header(USER, 1 << 62),
    header(USER, len(bomb), packing=WHOLE) + bomb,
    header(USER, 100, packing=PARTS) + part(bytes(30000)),
    header(USER, 50, packing=PARTS) + b'mcBD\3\0badmcED' + b'mcBD' + struct.pack('<h', -len(inner)) + inner + b'mcED',
    header(USER, 50, packing=PARTS) + part(b'too short'),
    packet(AUDIO, audio_block(inner), audio_info(channels=0)),
    packet(AUDIO, audio_block(b'12')[:-7] + b'\3\0\0\0AUE', audio_info()),
    header(FILE, -5, file_info('negative', 5)), packet(FILE, inner, file_info('offset', 99, -9)),
    packet(FILE, inner, file_info('overrun', 3)),
    header(FILE, len(bomb), file_info('bomb', 1000), WHOLE) + bomb,
    header(FILE, 18, file_info('checksum', 10), WHOLE) + zlib.compress(b'0123456789')[:-1] + b'!',
    packet(VIDEO, change_frame(65535, 65535, 1, block(0, 0, 65535, 65535, bmp(2, 2, 0))), b'\5'),
    packet(VIDEO, change_frame(8, 8, 1, block(0, 0, 8, 8, b'no picture', kind=1)), b'\5'),
    packet(VIDEO, b'DMIB' + bytes(8) + b'DMIE', b'\5'),
    packet(VIDEO, full_frame(b'BM' + b'\xff' * 60), b'\4'),
    packet(VIDEO, full_frame(bmp(8, 8, 1))[:100], b'\4')]
connect().send(b''.join(each + packet(USER, b'.', packing=PARTS) for each in bad) +
               packet(VIDEO, full_frame(bmp(2, 2, 99)), b'\4') + packet(USER, b'%d' % len(bad))))");
  ASSERT_TRUE(log.WaitFor(" 20") && log.WaitForFrames(1));
  EXPECT_EQ(log.UserData(), std::string(20, '.') + "20");
  EXPECT_EQ(log.Lines("sound") + log.Lines("file"), "");
  EXPECT_EQ(Grey(log.Frames()[0].Image, 0, 0), 99);
}

TEST(Receiver, RefusesAFileWithoutAPlainNameAndSaysSo) {
  TLoggedReceiver log;
  Feed(log, R"(
connect().send(packet(FILE, b'up', file_info('..', 2)) + packet(FILE, b'nul', file_info('a\0b', 3)) +
               packet(FILE, b'plain', file_info('dir/fine', 5))))");
  ASSERT_TRUE(log.WaitFor("fine ends"));
  EXPECT_EQ(log.Lines("file"), "file  begins; file  begins; file fine begins; file fine ends");
  EXPECT_EQ(log.File(""), "");
  EXPECT_EQ(log.File("fine"), "plain");
}

TEST(Receiver, JoinsDatagramsAndReportsOnlyWholeFiles) {
  TLoggedReceiver log(zvpUDP);
  Feed(log, R"(
def pieces(kind, payload, info): return [header(kind, 0, info) + c for c in chunks(payload, 9000)]
def file(name, *offsets):
    return [header(FILE, 0, file_info(name, 6, at), PARTS) + part(b'abcdef'[at:at + 2]) for at in offsets]
send_datagrams(b'', b'mdBD', header(USER, 0, packing=WHOLE) + b'no parts',
    *pieces(VIDEO, full_frame(bmp(100, 100, 1)), b'\4')[1:], *pieces(VIDEO, full_frame(bmp(200, 200, 2)), b'\4')[:-1],
    *pieces(VIDEO, full_frame(bmp(100, 100, 3)), b'\4'), *pieces(AUDIO, audio_block(bytes(20000)), audio_info()),
    *file('holed', 0, 0, 4), *file('swapped', 4, 0, 0, 2)))");
  ASSERT_TRUE(log.WaitFor("swapped ends") && log.WaitFor("sound 20000") && log.WaitForFrames(1));
  EXPECT_EQ(log.Lines("file"), "file holed begins; file swapped begins; file swapped ends");
  EXPECT_EQ(log.File("swapped"), "abcdef");
  EXPECT_EQ(Grey(log.Frames()[0].Image, 99, 99), 3);
}

TEST(Receiver, DrawsChangesOnlyOnAPictureThatIsInStep) {
  TLoggedReceiver log;
  log.Receiver.SetActive(true);
  const auto show = [&](const std::string& frames) {
    const size_t count = log.Frames().size();
    Feed(log,
         "connect().send(b''.join(packet(VIDEO, change_frame(8, 8, *frame), b'\\5') "
         "for frame in [" +
             frames + "]))");
    EXPECT_TRUE(log.WaitForFrames(count + 1));
    const TZVMBitmap image = log.Frames().at(count).Image;
    return std::pair(Grey(image, 0, 0), Grey(image, 7, 7));
  };
  EXPECT_EQ(show("(1, block(0, 0, 4, 4, bmp(4, 4, 9))), (1, block(0, 0, 8, 8, bmp(8, 8, 100)))"),
            std::pair(100, 100));
  // The first block reaches out of the picture, the second lies outside it.
  EXPECT_EQ(
      show("(1, block(6, 6, 900, 900, bmp(4, 4, 133), 1), block(900, 0, 4, 4, bmp(4, 4, 0), 1))"),
      std::pair(100, 111));
  EXPECT_EQ(show("(1, block(0, 0, 4, 4, bmp(4, 4, 0), 3)), (1, block(0, 0, 4, 4, bmp(4, 4, 0))), "
                 "(2, block(0, 0, 8, 8, bmp(8, 8, 50)))"),
            std::pair(50, 50));
  log.Receiver.SetColor(clWhite);
  log.Receiver.SetIgnoreCorruptedFrames(true);
  EXPECT_EQ(show("(7, block(0, 0, 4, 4, bmp(4, 4, 100), 9))"), std::pair(200, 255));
}

TEST(Receiver, ShowsFramesLateByItsLatencyAndAtTheSendersPace) {
  TLoggedReceiver log;
  const TFrozenClock clock;
  const int64_t start = TickCount();
  std::atomic<int> decoded = 0;
  log.Receiver.SetVideoLatency(1000);
  log.Receiver.OnDecodeVideo = [&](auto&&...) { ++decoded; };
  int sent = 0;
  const auto send = [&](int time) {
    Feed(log, R"(
at = int(sys.argv[2])
connect().send(packet(VIDEO, full_frame(jpeg(16, 16, 128), at, 200, b'JG'), b'\0') + packet(USER, b'sent')))",
         std::to_string(time));
    // The decode thread takes user data after the frames that came before it.
    ++sent;
    EXPECT_TRUE(PumpUntil([&] { return log.UserData().size() == 4u * sent; }));
  };
  const auto advance = [&](int milliseconds) {
    AdvanceClock(milliseconds);
    log.Receiver.SetVideoLatency(1000);  // wakes the draw thread
  };
  send(5000);
  advance(300);
  send(5200);
  advance(699);
  PumpFor(30);            // room for the woken draw thread to decode too early
  EXPECT_EQ(decoded, 0);  // a frame is decoded when it is due
  advance(1);
  ASSERT_TRUE(log.WaitForFrames(1));
  advance(199);
  advance(1);
  ASSERT_TRUE(log.WaitForFrames(2));
  EXPECT_EQ(decoded, 2);
  EXPECT_EQ(log.Frames()[0].Time - start, 1000);
  EXPECT_EQ(log.Frames()[1].Time - start, 1200);
}

TEST(Receiver, AcceptsOnlyListedSenders) {
  TLoggedReceiver log;
  log.Receiver.SetActive(true);
  log.Receiver.Senders().Add().SetUserDefaultAcceptAll(false);
  const auto accepted = [&] {
    const size_t before = log.UserData().size();
    Feed(log, R"(
connect().send(packet(USER, b'a', sender=ALICE) + packet(USER, b'c', sender=CAROL) + packet(USER, b'0') +
               packet(FILE, b'', file_info(sys.argv[2], 0))))",
         std::to_string(log.Lines().size()));
    const size_t files = log.Lines("file").size();
    EXPECT_TRUE(PumpUntil([&] { return log.Lines("file").size() > files; }));
    PumpFor(1);
    return log.UserData().substr(before);
  };
  EXPECT_EQ(accepted(), "");
  EXPECT_TRUE(log.Receiver.AddSender(zvmtUserData, kAlice));
  EXPECT_EQ(accepted(), "a");
  EXPECT_TRUE(log.Receiver.RemoveSender(zvmtUserData, kAlice));
  log.Receiver.Senders().Add().SetGUIDFrom(kCarol);
  EXPECT_EQ(accepted(), "c");
  EXPECT_THROW(log.Receiver.Senders()[1].SetGUIDFrom("Carol"), EZVMediaError);
}

TEST(Receiver, TurnsSystemCommandsIntoEvents) {
  TLoggedReceiver log;
  TZVCamReceiver& receiver = log.Receiver;
  receiver.OnUserEnter = [&](TObject*, int, TZVText user) {
    log.Note("enter " + user.substr(1, 1));
  };
  receiver.OnUserLeavesGroup = [&](TObject*, int, TZVText group, TZVText user) {
    log.Note("leave " + group.substr(1, 1) + user.substr(1, 1));
  };
  receiver.OnGetGroupUsers = [&](TObject*, int, TZVText group, const TStrings& users) {
    log.Note("users " + group + users.at(0) + users.at(1) + std::to_string(users.size()));
  };
  receiver.OnRequestJoinGroup = [&](TObject*, int, TZVText, bool access, int error) {
    log.Note("join " + std::to_string(access) + std::to_string(error));
  };
  receiver.OnServerLimitBuffer = [&](TObject*, int, TZVText to, uint16_t type) {
    log.Note("limit " + to + std::to_string(type));
  };
  receiver.OnGettingFile = [&](TObject*, int, TZVText, TZVText name, int64_t size, int64_t offset) {
    log.Note("getting " + name + std::to_string(size + offset));
  };
  Feed(log, R"(
connect().send(b''.join(packet(COMMAND, payload, **addressing) for payload, addressing in [
    (command('ZVS_RECV_CONNECT'), dict(sender=BOB)), (command('ZVS_SENDER_CONNECT'), dict(sender=ALICE)),
    (command('ZVS_GROUP_LEAVE'), dict(sender=ALICE, group=CAROL)),
    (command('ZVS_RESULT_LIST_USER_GROUP', GUIDGroup='g', GUID1='x', GUID3='y', USER_COUNT=2**31 - 1), {}),
    (command('ZVS_RESULT_GROUP_JOIN', Access=False, Error=2), dict(sender=BOB)),
    (command('ZVS_LIMIT_BUFFER', GUIDTo='nobody'), {}),
    (command('ZVS_LIMIT_BUFFER', DATA_TYPE=16, GUIDTo='z'), dict(to=BOB)),
    (command('ZVS_GETTING_FILE', FILE_NAME='..\\up/f', FILE_SIZE=2**33), dict(to=BOB))])))");
  ASSERT_TRUE(log.WaitFor("getting"));
  EXPECT_EQ(log.Lines(), "enter A; leave CA; users gxy2; join 02; limit z16; getting f8589934592");
}

TEST(Receiver, HoldsAPeerBackWhileItsHostIsBusy) {
  TLoggedReceiver log;
  int64_t received = 0;
  log.Receiver.OnReceiveUserData = [&](TObject*, int, TStream& data, auto&&...) {
    received += data.Size();
  };
  log.Receiver.SetActive(true);
  TPeer peer(log.Port, R"(
link, sent = connect(), 0
link.socket.settimeout(1)
try:
    while sent < 200: link.send(packet(USER, bytes(999999))); sent += 1
except socket.timeout: pass
say(sent)
time.sleep(60))");
  const int sent = std::stoi(peer.ReadLine());
  EXPECT_LT(sent, 100);
  EXPECT_TRUE(PumpUntil([&] { return received == sent * int64_t{999999}; }));
}

TEST(Receiver, PollsAndReadsRelayedRepliesUntilTheKeyChanges) {
  TLoggedReceiver log;
  TPeer peer(log.Port, R"(
server, poll = listen(), lambda word: word + BOB + struct.pack('<i', 1)
link = accept(server)
assert link.read(25) == poll(b'CLRFD')
link.send(b'GET / HTTP/1.1\r\n\r\n' + session_pack(b'hmSN', 9))
a, c = (packet(FILE, MARKERS * 2, file_info(name, 2 * len(MARKERS)), packing, sender=guid)
        for name, packing, guid in [('a', PARTS, ALICE), ('c', NONE, CAROL)])
cut = header(FILE, 99, file_info('cut', 99), sender=CAROL) + b'never finished'
for records in [record(cut, CAROL) + record(a[:80], ALICE) + record(c[:90], CAROL) + record(KEEP_ALIVE),
                record(c[90:], CAROL) + record(a[80:], ALICE) +
                record(header(FILE, 0, file_info('u', 1)) + b'!', marker=b'hmHU')]:
    assert link.read(25) == poll(b'FDGET')
    for piece in chunks(reply(9, records), 5):
        link.send(piece)
        time.sleep(0.0005)
link.read(25)
link.send(reply(9, record(KEEP_ALIVE))[:-1] + b'!')
link = accept(server)
for key in 10, 11:
    assert link.read(25) == poll(b'FDGET')
    link.send(session_pack(b'hmSN', key))
assert link.read(1) == b'')");
  peer.ReadLine();
  log.PullFrom(log.Port, {zvmtFileData});
  log.Receiver.SetActive(true);
  ASSERT_TRUE(log.WaitFor("link down") && log.WaitFor("u ends"));
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(log.Lines("link"), "link up; link FileData error; link FileData closed; link down");
  EXPECT_EQ(log.Lines("file"),
            "file cut begins; file c begins; file c ends; file a begins; file a ends; "
            "file u begins; file u ends");
  EXPECT_EQ(log.File("a"), log.File("c"));
  EXPECT_TRUE(log.Receiver.Active());
}

TEST(Receiver, PacesItsIdlePollsAndGivesUpOnADeadSender) {
  TLoggedReceiver log;
  TPeer peer(log.Port, R"(
server = listen()
link, start = accept(server), time.monotonic()
for word in [b'CLRVD'] + [b'VDGET'] * 5:
    assert link.read(25)[:5] == word
    link.send(session_pack(b'hmSN', 1))
assert time.monotonic() - start > 0.35
server.close()
link.read(25)
link.send(session_pack(b'hmSB', 1, 99)))");
  peer.ReadLine();
  log.PullFrom(log.Port, {zvmtVideo});
  log.Receiver.SetActive(true);
  ASSERT_TRUE(log.WaitFor("link down"));
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(log.Lines(), "link up; link Video error; link Video closed; link down");
}

}  // namespace
}  // namespace vidpack::test
