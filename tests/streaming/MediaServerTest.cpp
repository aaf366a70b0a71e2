// The relay media server between real senders and receivers, and against the Python peer.
#include <sys/stat.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/internal/Hash.h>
#include <vidpack/streaming/MZVMediaServer.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

struct TServer {
  TServer() {
    Server.SetHTTPPort(static_cast<uint16_t>(Port));
    Server.SetUDPPort(static_cast<uint16_t>(UDPPort));
    Server.SetTempFolder(Temp.Path());
    Server.OnLimitBuffer = [this](TObject*, const TGUID&, uint16_t type, int size, int max,
                                  TZVKindLimit kind) {
      Note("limit " + std::to_string(type) + " " + std::to_string(max) +
           (kind == zvmklClearBuffer ? " clear" : " warn") + (size > max ? "" : " under?"));
    };
    Server.OnNotLimitBuffer = [this](TObject*, const TGUID&, uint16_t type, int size, int max,
                                     TZVKindLimit) {
      Note("room " + std::to_string(type) + " " + std::to_string(max) +
           (size <= max ? "" : " over?"));
    };
    Server.OnUserDisconnect = [this](TZVMediaServer*, const std::string& guid, TZVMediaType type) {
      Note("gone " + guid.substr(1, 1) + " " + ConvertMediaTypeToStr(type));
    };
    Server.SetHTTPActive(true);
    Server.SetUDPActive(true);
  }

  void Note(const std::string& line) {
    Lines.With([&](std::string& lines) { lines += line + "; "; });
  }
  [[nodiscard]] bool WaitFor(std::string_view part) const {
    if (PumpUntil([&] { return Lines.Get().find(part) != std::string::npos; })) return true;
    ADD_FAILURE() << "No '" << part << "' in: " << Lines.Get();
    return false;
  }

  TTempDir Temp;
  const int Port = FreePort();
  const int UDPPort = FreePort();
  TGuarded<std::string> Lines;
  TZVMediaServer Server;
};

// Pulls from the server as `guid`.
struct TRelayedReceiver : TLoggedReceiver {
  TRelayedReceiver(int port, const std::string& guid, TZVMediaTypes types) {
    Receiver.SetGUIDMy(guid);
    PullFrom(port, types);
    Receiver.SetActive(true);
    EXPECT_TRUE(WaitFor("link up"));
  }
};

// Servers made meanwhile hold at most `most` bytes of packets.
struct TLowerBound {
  explicit TLowerBound(int64_t most) : Before(MostHeldBytes().exchange(most)) {}
  ~TLowerBound() { MostHeldBytes() = Before; }
  const int64_t Before;
};

// A sender and a receiver that behave, through the server, beside a hostile peer: Alice pushes
// video to Bob, who pulls it.
struct TGoodPair {
  explicit TGoodPair(TServer& server) : Bob(server.Port, kBob, {zvmtVideo}) {
    StartAlice(Sender, Source, server.Port);
    Sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", kBob));
    Sender.WaitForSendCmd();
    EXPECT_TRUE(PumpUntil([&] {
      Source.Deliver(Scene(160, 120, 0));
      PumpFor(40);
      return !Bob.Frames().empty();
    }));
  }

  // Sends frames, ten a second, until the peer says its next line, which it gives; counts what
  // was sent and what Bob was shown meanwhile.
  std::string SendUntilLine(TPeer& peer) {
    const size_t before = Bob.Frames().size();
    std::string line;
    for (Sent = 0; line.empty() && Sent < 3000;) {
      Source.Deliver(Scene(160, 120, ++Sent % 100));
      PumpFor(100);
      try {
        line = peer.ReadLine(1);
      } catch (const std::exception& error) {
        if (std::string_view(error.what()).ends_with("ended early")) break;
      }
    }
    (void)PumpUntil([&] { return Bob.Frames().size() >= before + Sent; }, 3000);
    Shown = Bob.Frames().size() - before;
    return line;
  }

  TRelayedReceiver Bob;
  TTestSource Source;
  TZVCamSender Sender;
  size_t Sent = 0;
  size_t Shown = 0;
};

std::string Sha256Of(std::string_view bytes) {
  const auto digest = Sha256(AsBytes(bytes));
  return {digest.begin(), digest.end()};
}

TEST(MediaServer, GUIDListsKeepTheirOrderThroughRemovalsShortAndLong) {
  const auto guid = [](uint32_t n) {
    TGUID made;
    std::memcpy(made.Bytes.data(), &n, sizeof n);
    made.Bytes[15] = 1;
    return made;
  };
  for (const uint32_t length : {10u, 1000u}) {
    TZVGUIDList list;
    for (uint32_t n = 0; n < length; ++n) EXPECT_TRUE(list.Add(guid(n)));
    EXPECT_FALSE(list.Add(guid(3)));
    EXPECT_FALSE(list.Add(TGUID{}));
    for (uint32_t n = 0; n < length; n += 2) EXPECT_TRUE(list.Remove(guid(n)));
    EXPECT_FALSE(list.Remove(guid(0)));
    EXPECT_TRUE(list.Add(guid(0)));
    std::vector<TGUID> expected;
    for (uint32_t n = 1; n < length; n += 2) expected.push_back(guid(n));
    expected.push_back(guid(0));
    EXPECT_EQ(list.Items(), expected);
    EXPECT_EQ(list.Count(), expected.size());
    EXPECT_TRUE(list.Contains(guid(1)) && !list.Contains(guid(2)));
    for (const TGUID& each : expected) EXPECT_TRUE(list.Remove(each));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Items().empty());
  }
  TZVGUIDList full;
  for (uint32_t n = 0; n < TZVGUIDList::kMaxCount; ++n) ASSERT_TRUE(full.Add(guid(n)));
  EXPECT_FALSE(full.Add(guid(TZVGUIDList::kMaxCount)));
  EXPECT_TRUE(full.Remove(guid(7)) && full.Add(guid(TZVGUIDList::kMaxCount)));
}

TEST(MediaServer, RelaysARealSendersVideoAndFilesToTwoRealReceivers) {
  TServer server;
  const TZVMediaTypes types = {zvmtVideo, zvmtFileData};
  TRelayedReceiver bob(server.Port, kBob, types);
  TRelayedReceiver carol(server.Port, kCarol, types);

  // The file relay's buffer is private, and named for its client.
  const std::string buffer = server.Temp.File(kBob + ".16");
  ASSERT_TRUE(PumpUntil([&] { return FileExists(buffer); }));
  struct stat status {};
  ASSERT_EQ(stat(buffer.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);

  TTestSource source;
  TZVCamSender sender;
  StartAlice(sender, source, server.Port);
  for (const std::string& guid : {kBob, kCarol}) {
    sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", guid));
  }
  sender.WaitForSendCmd();

  const TZVMBitmap frame = Scene(320, 240, 50);
  ASSERT_TRUE(PumpUntil([&] {
    source.Deliver(frame);
    return !bob.Frames().empty() && !carol.Frames().empty();
  }));
  EXPECT_LE(Distance(bob.Frames().back().Image, frame), 3);
  EXPECT_LE(Distance(carol.Frames().back().Image, frame), 3);

  const std::string content = TrickyBytes(50 << 20);
  const std::string path = server.Temp.File("big.bin");
  WriteFile(path, content);
  ASSERT_TRUE(sender.SendFile(path));
  EXPECT_TRUE(bob.WaitFor("file big.bin ends"));
  EXPECT_TRUE(carol.WaitFor("file big.bin ends"));
  EXPECT_EQ(Sha256Of(bob.File("big.bin")), Sha256Of(content));
  EXPECT_EQ(Sha256Of(carol.File("big.bin")), Sha256Of(content));

  // A copy of the record that the host holds keeps no relay, nor its buffer, alive.
  bool isNew = false;
  const TZVMediaServerSenderItem record = server.Server.GetRecvGUID(StringToGUIDA(kBob), isNew);
  EXPECT_TRUE(record.ClientRedirect[std::countr_zero(kDataFile)]);
  server.Server.SetHTTPActive(false);
  EXPECT_FALSE(FileExists(buffer));
  server.Server.GetRecvGUID(StringToGUIDA(kBob), isNew);
  EXPECT_TRUE(isNew);
}

TEST(MediaServer, RelaysPushesByTCPHttpAndUDPIntactAndIgnoresPolledDatagrams) {
  TServer server;
  server.Server.SetUseDumpMemory(true);
  std::atomic<int> reads = 0;
  server.Server.OnDataRead = [&](TObject*, TZVSessionKey, uint16_t, TStream& data, TZVSocket,
                                 const TGUID& from, const TGUID&, const TGUID&) {
    if (from == StringToGUIDA(kAlice) && data.Size() > 0) ++reads;
  };
  TPeer peer(server.Port, "media_server_peers.relays_every_way", std::to_string(server.UDPPort));
  EXPECT_EQ(peer.ReadLine(), "done");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_GT(reads, 0);
  server.Server.SaveDump(server.Temp.File("dump"));
  const std::string dump = ReadFile(server.Temp.File("dump"));
  EXPECT_TRUE(dump.starts_with("+++")) << dump.substr(0, 20);
  EXPECT_NE(dump.find("VDGET"), std::string::npos);
}

TEST(MediaServer, KeepsGroupsByTheirPasswordAndMembers) {
  TServer server;
  server.Server.SetMaxGroupCount(1);
  TPeer peer(server.Port, "media_server_peers.groups");
  EXPECT_EQ(peer.ReadLine(), "done");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, AdmitsOnlyTheSendersAClientAccepts) {
  TServer server;
  TPeer peer(server.Port, "media_server_peers.accepted_senders");
  EXPECT_EQ(peer.ReadLine(), "done");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, EmptiesAFullBufferAndTellsTheSender) {
  TServer server;
  server.Server.BufferOptions().SetVideoBufferSize(81920);
  TPeer peer(server.Port, "media_server_peers.full_buffer");
  EXPECT_TRUE(server.WaitFor("limit 1 40960 warn; limit 1 81920 clear; room 1 20480; "));
  EXPECT_EQ(peer.ReadLine(), "done");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, RefusesASecondPollerAndEndsASilentClient) {
  TServer server;
  TPeer peer(server.Port, "media_server_peers.second_poller");
  EXPECT_EQ(peer.ReadLine(40000), "done");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_TRUE(server.WaitFor("gone B CmdData"));
}

TEST(MediaServer, StaysSmallAndServesOthersUnderHostileClients) {
  // Each GUID costs the thread sanitizer many times what it costs a plain build.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kGuids = 10000;
#else
  constexpr int kGuids = 100000;
#endif
  TServer server;
  server.Server.SetCmdOptions({zvcpUseSystemCmd, zvcpCmdAllUsers});
  const TZVSessionKey first = server.Server.GetSessionKey();
  TPeer peer(server.Port, "media_server_peers.hostile_clients", std::to_string(kGuids));
  EXPECT_EQ(peer.ReadLine(60000), "served");
  bool isNew = false;
  EXPECT_TRUE(server.Server.GetRecvGUID(StringToGUIDA(kBob), isNew).ClientRedirect[3]);
  server.Server.GetGroupGUID(StringToGUIDA("{11111111-1111-1111-1111-111111111111}"), isNew);
  EXPECT_TRUE(isNew) << "a leave made a group";
  for (int i = 1; i <= 3; ++i) {
    server.Server.Restart();
    EXPECT_EQ(server.Server.GetSessionKey(), first + i);
    server.Server.GetRecvGUID(StringToGUIDA(kBob), isNew);
    EXPECT_TRUE(isNew);
  }
  // A host may post the restart by its id, as RestartServer does.
  ZVMessages().PostMessage2(&server.Server, WM_ZV_RESTART_SERVER);
  EXPECT_TRUE(WaitUntil([&] { return server.Server.GetSessionKey() == first + 4; }, kPatienceMs));
}

TEST(MediaServer, HoldsAFloodOfNewGUIDsToItsBoundsAndForgetsItWhenThePeerGoes) {
  // Each join costs the sanitizers many times what it costs a plain build; there are a hundred
  // times as many commands.
  constexpr int kJoins = kSanitized ? 20 : 200;
  TServer server;
  server.Server.SetCmdOptions({zvcpUseSystemCmd, zvcpCmdAllUsers, zvcpCmdAllGroups});
  const TUsage before = Usage();
  TPeer peer(server.Port, "media_server_peers.guid_flood", std::to_string(kJoins));
  // A few workers serve every connection and relay; each connection is one descriptor.
  EXPECT_EQ(peer.ReadLine(60000), "flooded");
  EXPECT_LE(Usage().Threads, before.Threads + 8);
  EXPECT_LE(Usage().Descriptors, before.Descriptors + 1100 + 32);
  EXPECT_EQ(peer.ReadLine(120000), "joined");
  if (!kSanitized) {
    EXPECT_LT(Usage().Resident - before.Resident, 64 << 20);
  }
  EXPECT_EQ(peer.ReadLine(90000), "done");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_TRUE(PumpUntil([&] { return Usage().Threads <= before.Threads + 4; }))
      << Usage().Threads << " threads, " << before.Threads << " before";
}

TEST(MediaServer, HoldsWhatAllItsRelaysKeepToOneBound) {
  // A hundred clients that poll once and never again would each be kept 500 KB, within what their
  // own relays may hold: 50 MB in all, against a bound of 12 MB.
  constexpr int64_t kBound = 12 << 20;
  const TLowerBound lower(kBound);
  TServer server;
  const TUsage usage = Usage();
  TPeer peer(server.Port, "media_server_peers.silent_relays");
  EXPECT_EQ(peer.ReadLine(60000), "pushed");
  EXPECT_TRUE(server.WaitFor("limit 1 " + std::to_string(kBound / 2) + " warn"));
  if (!kSanitized) {
    EXPECT_LT(Usage().Resident - usage.Resident, kBound + (8 << 20))
        << (Usage().Resident - usage.Resident) / 1000 << " KB more";
  }
  // The silent clients' relays end as if 15 seconds had passed.
  AdvanceClock(16000);
  EXPECT_EQ(peer.ReadLine(30000), "served");
  EXPECT_TRUE(server.WaitFor("room 1 " + std::to_string(kBound / 2)));
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, LetsASendersNextPacketPassWhenItsConnectionDiedInsideOne) {
  TServer server;
  TPeer peer(server.Port, "media_server_peers.cut_sender");
  EXPECT_EQ(peer.ReadLine(40000), "done");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, DropsAForgedClearNoticeAndCountsFromWhenItsEventsAreAssigned) {
  TServer server;
  std::atomic<int> connections = 0;  // the most at once
  std::atomic<int> processing = 0;
  server.Server.OnConnectionCountChanged = [&](TZVMediaServer*, int count) {
    connections = std::max(connections.load(), count);
  };
  server.Server.OnPacketProcessing = [&](TZVMediaServer*, int) { ++processing; };
  TPeer peer(server.Port, "media_server_peers.forged_clear");
  EXPECT_EQ(PumpForLine(peer, kPatienceMs), "done");
  EXPECT_TRUE(PumpUntil([&] { return connections == 2 && processing > 0; }))
      << connections << " connections, " << processing << " counts";
}

TEST(MediaServer, ShowsCommandsAsFilteredAndAnswersListingsOnlyWhenAllowed) {
  TServer server;
  TGuarded<std::string> shown;
  server.Server.OnServerCmd = [&](TZVMediaServer*, const std::string& from, const std::string& to,
                                  const std::string&, TZVCmd& cmd) {
    shown.With([&](std::string& text) {
      text += from.substr(1, 1) + ">" + to.substr(1, 1) + " " + cmd.Cmd() + "; ";
    });
  };
  server.Server.SetCmdOptions({zvcpCmdAllOnline});
  TPeer peer(server.Port, "media_server_peers.filtered_commands", server.Temp.File("go"));
  EXPECT_EQ(peer.ReadLine(), "next");
  EXPECT_EQ(shown.Get(), "A>B ZVSU_Mine; B>B ZVS_GET_ALL_ONLINE; ");
  shown.Set("");
  server.Server.SetFilterUserCmd(false);
  server.Server.SetCmdOptions({zvcpUseSystemCmd, zvcpCmdAllOnline});
  WriteFile(server.Temp.File("go"), "");
  EXPECT_EQ(peer.ReadLine(), "done");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(shown.Get(), "B>0 ZVS_RECV_CONNECT; A>B App; A>B ZVSU_Mine; B>B ZVS_GET_ALL_ONLINE; ");
}

TEST(MediaServer, ForgetsAClientWithItsLastRelayUnlessToldToKeepIt) {
  for (const TZVKeepClientInfoMode mode : {zvkclmWhileOnline, zvkclmAlways}) {
    TServer server;
    server.Server.SetKeepClientInfoMode(mode);
    TPeer peer(server.Port, "media_server_peers.one_relay");
    EXPECT_EQ(peer.ReadLine(), "done");
    EXPECT_EQ(peer.Wait(), 0);
    bool isNew = false;
    server.Server.GetRecvGUID(StringToGUIDA(kBob), isNew);
    EXPECT_EQ(isNew, mode == zvkclmWhileOnline);
  }
}

}  // namespace
}  // namespace vidpack::test

namespace vidpack::test {
namespace {

// Hostile peers of the server's shared workers and of its clients' rights, each in a process of
// its own, beside a pair that behaves.

TEST(MediaServer, AnswersWrongPasswordsLateHoldingNobodyBackAndLocksTheGuesserOut) {
  TServer server;
  TGoodPair pair(server);
  const TUsage before = Usage();
  TPeer peer(server.Port, "media_server_peers.wrong_passwords", std::to_string(server.UDPPort));
  EXPECT_EQ(PumpForLine(peer, kPatienceMs), "attacking");
  // 200 wrong joins in one packet and 30 a second by UDP, each once paused a worker 100 ms.
  EXPECT_EQ(pair.SendUntilLine(peer), "answered late");
  EXPECT_GE(pair.Shown * 4, pair.Sent * 3) << pair.Shown << " of " << pair.Sent << " frames";
  EXPECT_EQ(pair.Bob.Lines("link down"), "");
  EXPECT_LE(Usage().Threads, before.Threads + 2);
  EXPECT_EQ(PumpForLine(peer, kPatienceMs), "locked out");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, ServesAFullGroupAndLongListsAtTheCostOfAShortOne) {
  // Each join costs the sanitizers many times what it costs a plain build. Members that have never
  // polled count against the bound of the records that commands made, so 9999 of them are the
  // most that a group holds at once; a full group needs members that poll.
  const int members = kSanitized ? 5000 : static_cast<int>(kMostCommandRecords);
  TServer server;
  TGoodPair pair(server);
  const TUsage before = Usage();
  TPeer peer(server.Port, "media_server_peers.full_group", std::to_string(members));
  // A join to the full group is refused, as one to a full registry.
  EXPECT_EQ(PumpForLine(peer, 150000), "filled");
  bool isNew = false;
  const auto group =
      server.Server.GetGroupGUID(StringToGUIDA("{12345678-1234-1234-1234-123456789ABC}"), isNew);
  ASSERT_TRUE(group);
  // Carol is one more, unless the group is full.
  const bool isFull = members == TZVGUIDList::kMaxCount;
  EXPECT_EQ(group->GUIDs.Count(), members + (isFull ? 0 : 1));
  EXPECT_EQ(group->GUIDs.Contains(StringToGUIDA(kCarol)), !isFull);
  // Packets of a few bytes to it, and lists of accepted senders, once cost a worker milliseconds
  // each.
  EXPECT_EQ(pair.SendUntilLine(peer), "flooded");
  // The sanitizers make each of the attacker's packets cost many times what it costs a plain
  // build, so only a plain build counts the pair's frames.
  if (!kSanitized) {
    EXPECT_GE(pair.Shown * 4, pair.Sent * 3) << pair.Shown << " of " << pair.Sent << " frames";
    EXPECT_EQ(pair.Bob.Lines("link down"), "");
  }
  EXPECT_LE(Usage().Threads, before.Threads + 2);
  if (!kSanitized) {
    EXPECT_LT(Usage().Resident - before.Resident, int64_t{128} << 20)
        << (Usage().Resident - before.Resident) / 1000 << " KB more";
  }
  EXPECT_EQ(PumpForLine(peer, kPatienceMs), "done");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, LetsNobodyElsewhereActAsAConnectedClientNorLookIntoAPasswordedGroup) {
  TServer server;
  TGoodPair pair(server);
  TPeer peer(server.Port, "media_server_peers.claims");
  EXPECT_EQ(PumpForLine(peer, kPatienceMs), "attacking");
  // Bob's relay is neither cleared nor taken over, he is not muted, and Alice's GUID carries no
  // frame of the attacker's.
  EXPECT_EQ(pair.SendUntilLine(peer), "refused");
  EXPECT_GE(pair.Shown * 4, pair.Sent * 3) << pair.Shown << " of " << pair.Sent << " frames";
  EXPECT_EQ(pair.Bob.Lines("link down"), "");
  for (const auto& frame : pair.Bob.Frames()) EXPECT_EQ(frame.Image.Width(), 160);
  EXPECT_EQ(PumpForLine(peer, kPatienceMs), "done");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(MediaServer, RefusesThePacketsOfTheRelaysThatHoldMostAndOnlyThose) {
  // Low enough for a sanitized build's attacker to fill.
  constexpr int64_t kBound = (kSanitized ? 6 : 24) << 20;
  const TLowerBound lower(kBound);
  TServer server;
  TGoodPair pair(server);
  const TUsage usage = Usage();
  TPeer peer(server.Port, "media_server_peers.hogs");
  EXPECT_EQ(PumpForLine(peer, 60000), "hogging");
  // A hundred relays whose clients do not read once took all of the bound, and every relay's
  // packets were refused.
  EXPECT_EQ(pair.SendUntilLine(peer), "done");
  EXPECT_TRUE(server.WaitFor("limit 1 " + std::to_string(kBound / 2) + " warn"));
  if (!kSanitized) {
    EXPECT_GE(pair.Shown * 4, pair.Sent * 3) << pair.Shown << " of " << pair.Sent << " frames";
  }
  EXPECT_EQ(pair.Bob.Lines("link down"), "");
  if (!kSanitized) {
    EXPECT_LT(Usage().Resident - usage.Resident, kBound + (16 << 20))
        << (Usage().Resident - usage.Resident) / 1000 << " KB more";
  }
  EXPECT_EQ(peer.Wait(), 0);
}

}  // namespace
}  // namespace vidpack::test
