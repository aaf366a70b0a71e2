// The receiver, fed by the Python peer.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vidpack/platform/Application.h>

#include "tests/streaming/Rig.h"
#include "tests/support/DebugLog.h"

namespace vidpack::test {
namespace {

// Returns when the peer has ended, which does not mean that the receiver has handled its bytes, so
// callers wait for a line or a frame next. A failed assert leaves this function only, and the test
// goes on.
void Feed(TLoggedReceiver& log, const std::string& script, const std::string& argument = "") {
  log.Receiver.SetActive(true);
  ASSERT_EQ(TPeer(log.Port, script, argument).Wait(), 0);
}

// The low byte, which is blue, is enough: in a grey pixel the three channels are equal.
int Grey(const TZVMBitmap& image, int x, int y) { return image.ScanLine(y)[x] & 0xFF; }

// A connection on loopback whose client end has a port that the kernel chose, as it chooses one for
// every outgoing connection.
class THeldPort {
 public:
  THeldPort() {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t length = sizeof address;
    const auto raw = reinterpret_cast<sockaddr*>(&address);
    // The order matters. Binding port 0 lets the kernel pick the listener's port, the first
    // getsockname reads it back for connect, and the second overwrites address with the client's
    // own name, whose port FPort keeps. A socket that could not be made is -1, so bind or connect
    // fails and the constructor throws.
    if (bind(FListener, raw, length) < 0 || listen(FListener, 1) < 0 ||
        getsockname(FListener, raw, &length) < 0 || connect(FClient, raw, length) < 0 ||
        getsockname(FClient, raw, &length) < 0) {
      throw std::runtime_error("No connection on loopback");
    }
    FPort = ntohs(address.sin_port);
  }
  // Reset, so that the client's port is free at once and not held in TIME_WAIT.
  ~THeldPort() {
    const linger reset{.l_onoff = 1, .l_linger = 0};
    setsockopt(FClient, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(FClient);
    close(FListener);
  }
  uint16_t Port() const { return FPort; }

 private:
  const int FListener = socket(AF_INET, SOCK_STREAM, 0);
  const int FClient = socket(AF_INET, SOCK_STREAM, 0);
  uint16_t FPort = 0;
};

TEST(Receiver, RaisesTheSameEventsHoweverTheBytesAreCut) {
  for (const char* pieceSize : {"1", "7", "100000"}) {
    SCOPED_TRACE(pieceSize);
    TLoggedReceiver log;
    Feed(log, "receiver_peers.cut_stream", pieceSize);
    // Files, commands, sounds and frames are awaited separately, as the arrival of one kind does
    // not show that the others have been handled.
    ASSERT_TRUE(log.WaitFor("empty ends") && log.WaitFor("command b") && log.WaitFor("sound 20") &&
                log.WaitForFrames(1));
    EXPECT_EQ(log.Lines("sound"), "sound 10 at 5 8000; sound 20 at 6 8000");
    // The payload holds the protocol's own markers, as does the start of file x; neither may be
    // taken for the start of a packet.
    EXPECT_EQ(log.Lines("data"), "data A>B3 CON_NULLmdBD");
    EXPECT_EQ(log.Lines("file"), "file x begins; file x ends; file empty begins; file empty ends");
    EXPECT_EQ(log.Lines("command"), "command a1; command b");
    EXPECT_TRUE(log.File("x").starts_with("mdBD mcBD"));
    EXPECT_EQ(Grey(log.Frames()[0].Image, 3, 1), 50);
  }
}

TEST(Receiver, ThatCannotListenSaysWhyAndIsOff) {
  const TDebugLog debug;
  const THeldPort held;
  TLoggedReceiver log;
  log.Receiver.SetPort(held.Port());
  log.Receiver.SetActive(true);
  EXPECT_FALSE(log.Receiver.Active());
  EXPECT_EQ(log.Receiver.State(), zvmsDisconnect);
  ASSERT_TRUE(log.WaitFor("error"));
  // The media types are empty here, hence the two blanks. Comparing the whole log shows that no
  // other event was raised.
  EXPECT_EQ(log.Lines(), "link  error");
  const std::string port = std::to_string(held.Port());
  EXPECT_NE(debug.Text().find("vidpack.streaming: receiver: cannot listen on TCP port " + port +
                              ": Address already in use"),
            std::string::npos)
      << debug.Text();

  // Set on again on a port that is free, it listens.
  log.Receiver.SetPort(log.Port);
  log.Receiver.SetActive(true);
  EXPECT_EQ(log.Receiver.State(), zvmsConnect);
  ASSERT_EQ(TPeer(log.Port, "receiver_peers.cut_stream", "100000").Wait(), 0);
  EXPECT_TRUE(log.WaitFor("command b"));
}

TEST(Receiver, LosesNothingButTheBadPacket) {
  TLoggedReceiver log;
  Application().OnException = [](const std::exception& error) { ADD_FAILURE() << error.what(); };
  Feed(log, "receiver_peers.bad_packets");
  ASSERT_TRUE(log.WaitFor(" 20") && log.WaitForFrames(1));
  // UserData joins the payloads in order of arrival: twenty dots, then the last one, 20. A good
  // packet lost or repeated would change the length.
  EXPECT_EQ(log.UserData(), std::string(20, '.') + "20");
  EXPECT_EQ(log.Lines("sound") + log.Lines("file"), "");
  EXPECT_EQ(Grey(log.Frames()[0].Image, 0, 0), 99);
}

TEST(Receiver, RefusesAFileWithoutAPlainNameAndSaysSo) {
  TLoggedReceiver log;
  Feed(log, "receiver_peers.unplain_file_names");
  ASSERT_TRUE(log.WaitFor("fine ends"));
  // A refused name is logged as empty, hence the two blanks, and gets no end. Two files are
  // refused so, and the one after them still comes whole.
  EXPECT_EQ(log.Lines("file"), "file  begins; file  begins; file fine begins; file fine ends");
  EXPECT_EQ(log.File(""), "");
  EXPECT_EQ(log.File("fine"), "plain");
}

TEST(Receiver, JoinsDatagramsAndReportsOnlyWholeFiles) {
  TLoggedReceiver log(zvpUDP);
  Feed(log, "receiver_peers.datagrams");
  ASSERT_TRUE(log.WaitFor("swapped ends") && log.WaitFor("sound 20000") && log.WaitForFrames(1));
  // The file that lacks bytes begins and gets no end, so a begin is no promise that an end will
  // follow.
  EXPECT_EQ(log.Lines("file"), "file holed begins; file swapped begins; file swapped ends");
  EXPECT_EQ(log.File("swapped"), "abcdef");
  EXPECT_EQ(Grey(log.Frames()[0].Image, 99, 99), 3);
}

TEST(Receiver, ShowsAFrameOfInterleavedDatagramsAsSoonAsItsLastBytesCome) {
  TLoggedReceiver log(zvpUDP);
  Feed(log, "receiver_peers.interleaved_datagrams");
  // Nothing comes after Carol's last datagram, and unfinished bytes may wait for 5 s.
  ASSERT_TRUE(PumpUntil([&] { return log.Frames().size() == 2; }, 2500));
  std::vector<int> greys;
  for (const auto& frame : log.Frames()) greys.push_back(Grey(frame.Image, 50, 50));
  std::ranges::sort(greys);
  EXPECT_EQ(greys, std::vector<int>({10, 20}));
}

TEST(Receiver, DrawsChangesOnlyOnAPictureThatIsInStep) {
  TLoggedReceiver log;
  log.Receiver.SetActive(true);
  const auto show = [&](const std::string& frames) {
    // The frames so far are counted before feeding, so the new one is at that index; at() throws
    // if it did not come.
    const size_t count = log.Frames().size();
    Feed(log, "receiver_peers.changes", frames);
    EXPECT_TRUE(log.WaitForFrames(count + 1));
    const TZVMBitmap image = log.Frames().at(count).Image;
    return std::pair(Grey(image, 0, 0), Grey(image, 7, 7));
  };
  // One receiver runs through these steps, so their order matters: changes are drawn on the
  // picture left by the step before. After the whole frame of 100, "reaching_out" leaves the near
  // corner at 100 and turns the far one to 111.
  EXPECT_EQ(show("whole"), std::pair(100, 100));
  // The first block reaches out of the picture, the second lies outside it.
  EXPECT_EQ(show("reaching_out"), std::pair(100, 111));
  EXPECT_EQ(show("out_of_step"), std::pair(50, 50));
  log.Receiver.SetColor(clWhite);
  log.Receiver.SetIgnoreCorruptedFrames(true);
  EXPECT_EQ(show("corrupted"), std::pair(200, 255));
}

TEST(Receiver, ShowsFramesLateByItsLatencyAndAtTheSendersPace) {
  TLoggedReceiver log;
  // With the clock frozen, time moves by advance alone, so the moment of showing can be checked to
  // the millisecond.
  const TFrozenClock clock;
  const int64_t start = TickCount();
  std::atomic<int> decoded = 0;
  log.Receiver.SetVideoLatency(1000);
  log.Receiver.OnDecodeVideo = [&](auto&&...) { ++decoded; };
  int sent = 0;
  const auto send = [&](int time) {
    Feed(log, "receiver_peers.timed_frame", std::to_string(time));
    // The decode thread takes user data after the frames that came before it.
    ++sent;
    // Each run adds four characters of user data, so a size of 4 after the first and 8 after the
    // second mean that the frame sent before them is already queued.
    EXPECT_TRUE(PumpUntil([&] { return log.UserData().size() == 4u * sent; }));
  };
  const auto advance = [&](int milliseconds) {
    AdvanceClock(milliseconds);
    log.Receiver.SetVideoLatency(1000);  // wakes the draw thread
  };
  send(5000);
  advance(300);
  // This frame comes at 300 but is due at 1200: 1000 for the first frame, and 5200 less 5000 for
  // the sender's pace. Counting the latency from its arrival would give 1300.
  send(5200);
  advance(699);
  PumpFor(30);            // room for the woken draw thread to decode too early
  EXPECT_EQ(decoded, 0);  // a frame is decoded when it is due
  advance(1);
  ASSERT_TRUE(log.WaitForFrames(1));
  // Goes to 1199 and then to 1200, as a frame shown on the first of these steps would carry 1199
  // as its time.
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
    Feed(log, "receiver_peers.three_senders", std::to_string(log.Lines().size()));
    const size_t files = log.Lines("file").size();
    // With no accepted sender no user data comes, so the new file line serves as the sign that the
    // run was handled.
    EXPECT_TRUE(PumpUntil([&] { return log.Lines("file").size() > files; }));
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
    log.Note("enter user=" + user.substr(1, 1));
  };
  receiver.OnUserLeavesGroup = [&](TObject*, int, TZVText group, TZVText user) {
    log.Note("leave group=" + group.substr(1, 1) + " user=" + user.substr(1, 1));
  };
  receiver.OnGetGroupUsers = [&](TObject*, int, TZVText group, const TStrings& users) {
    log.Note("users group=" + group + " first=" + users.at(0) + " second=" + users.at(1) +
             " count=" + std::to_string(users.size()));
  };
  receiver.OnRequestJoinGroup = [&](TObject*, int, TZVText, bool access, int error) {
    log.Note("join access=" + std::to_string(access) + " error=" + std::to_string(error));
  };
  receiver.OnServerLimitBuffer = [&](TObject*, int, TZVText to, uint16_t type) {
    log.Note("limit to=" + to + " type=" + std::to_string(type));
  };
  // The expected 8589934592 is more than two unsigned 32-bit numbers can add up to, 8589934590, so
  // the size or the offset must have come through in more than 32 bits.
  receiver.OnGettingFile = [&](TObject*, int, TZVText, TZVText name, int64_t size, int64_t offset) {
    log.Note("getting name=" + name + " end=" + std::to_string(size + offset));
  };
  Feed(log, "receiver_peers.system_commands");
  ASSERT_TRUE(log.WaitFor("getting"));
  // The GUIDs are cut to their first letter, so {AAAA...} reads "A".
  EXPECT_EQ(log.Lines(),
            "enter user=A; leave group=C user=A; users group=g first=x second=y count=2; "
            "join access=0 error=2; limit to=z type=16; getting name=f end=8589934592");
}

TEST(Receiver, HoldsAPeerBackWhileItsHostIsBusy) {
  TLoggedReceiver log;
  int64_t received = 0;
  log.Receiver.OnReceiveUserData = [&](TObject*, int, TStream& data, auto&&...) {
    received += data.Size();
  };
  log.Receiver.SetActive(true);
  TPeer peer(log.Port, "receiver_peers.busy_host");
  // This thread blocks here without pumping, so the host takes no user data and the peer is held
  // back. The line tells how many messages it got rid of until then.
  const int sent = std::stoi(peer.ReadLine());
  EXPECT_LT(sent, 100);
  // Pumping starts here, and each message of 999999 bytes that was sent must still arrive. The
  // 64-bit factor keeps the product from overflowing should sent be large.
  EXPECT_TRUE(PumpUntil([&] { return received == sent * int64_t{999999}; }));
}

TEST(Receiver, PollsAndReadsRelayedRepliesUntilTheKeyChanges) {
  TLoggedReceiver log;
  TPeer peer(log.Port, "receiver_peers.relayed_replies");
  // The peer's first line is awaited before the receiver is switched on, since here the receiver
  // connects to the peer, on log.Port.
  peer.ReadLine();
  log.PullFrom(log.Port, {zvmtFileData});
  log.Receiver.SetActive(true);
  ASSERT_TRUE(log.WaitFor("link down") && log.WaitFor("u ends"));
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(log.Lines("link"), "link up; link FileData error; link FileData closed; link down");
  // The file cut begins and gets no end, yet the files after it come whole.
  EXPECT_EQ(log.Lines("file"),
            "file cut begins; file c begins; file c ends; file a begins; file a ends; "
            "file u begins; file u ends");
  EXPECT_EQ(log.File("a"), log.File("c"));
  EXPECT_TRUE(log.Receiver.Active());
}

TEST(Receiver, PacesItsIdlePollsAndGivesUpOnADeadSender) {
  TLoggedReceiver log;
  TPeer peer(log.Port, "receiver_peers.idle_polls");
  peer.ReadLine();
  log.PullFrom(log.Port, {zvmtVideo});
  log.Receiver.SetActive(true);
  ASSERT_TRUE(log.WaitFor("link down"));
  // Nothing here times the polls: their pace can fail this test only through the peer's exit code.
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(log.Lines(), "link up; link Video error; link Video closed; link down");
}

}  // namespace
}  // namespace vidpack::test
