#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/System.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>
#include <vidpack/streaming/internal/Mzvsocketutil.h>

namespace vidpack {
namespace {

constexpr std::string_view kDumpSeparator = "+++";

TZVHeaderPack AddressingOf(const TZVMediaHeader& header, TZVProtocol protocol) {
  return {.MARKER = protocol == zvpUDP ? HEADER_MARKER_UDP : HEADER_MARKER_TCP,
          .GUIDTo = header.GUIDTo,
          .GUIDFrom = header.GUIDFrom,
          .GUIDGroup = header.GUIDGroup};
}

}  // namespace

TZVMediaServerThread::TZVMediaServerThread(TZVMediaServerCore& server, TZVProtocol protocol,
                                           TZVSessionKey sessionKey)
    : FProtocol(protocol), ServerSessionKey(sessionKey), FServer(server) {}

TZVMediaServerThread::~TZVMediaServerThread() {
  FListener.reset();
  for (const auto& worker : FWorkers) worker->Abort();
  FWorkers.clear();
}

bool TZVMediaServerThread::Open(uint16_t port) {
  TOwnedSocket socket = OpenListeningSocket(FProtocol, port, "media server");
  if (!socket) return false;
  if (FProtocol == zvpUDP) {
    FListener = std::make_unique<TZVListenerThread>(
        std::move(socket), FProtocol,
        TZVListenerThread::TSettings{*this, FServer.FSenderConnectionProperties,
                                     FServer.FReceiverConnectionProperties});
    return true;
  }
  int mode = 0;
  ZVMSetNotBlockSocket(socket.Get(), mode);
  FListening = std::move(socket);
  const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency() / 4, 1, kMostWorkers);
  for (size_t index = 0; index < count; ++index) {
    FWorkers.push_back(std::make_unique<TZVServerWorker>(*this, index));
  }
  return true;
}

void TZVMediaServerThread::Start() {
  if (FListener) StartThread(*FListener);
  for (const auto& worker : FWorkers) StartThread(*worker);
  if (!FWorkers.empty()) CountConnections(0);
}

TZVServerWorker& TZVMediaServerThread::NextWorker() {
  TZVServerWorker* least = FWorkers.front().get();
  for (const auto& worker : FWorkers) {
    if (worker->Count() < kConnectionsPerWorker) return *worker;
    if (worker->Count() < least->Count()) least = worker.get();
  }
  return *least;
}

void TZVMediaServerThread::CountConnections(int change) {
  const int count = FConnectionCount += change;
  if (!IsCountingConnections() || Application().Terminated()) return;
  ZVMessages().PostCall(&FServer.Server, [server = &FServer.Server, count] {
    if (server->OnConnectionCountChanged && !server->IsDestroying()) {
      server->OnConnectionCountChanged(server, count);
    }
  });
}

void TZVMediaServerThread::CountPackets(int change) {
  const int count = FPacketCount += change;
  ZVMessages().PostCall(&FServer.Server, [server = &FServer.Server, count] {
    if (server->OnPacketProcessing && !server->IsDestroying()) {
      server->OnPacketProcessing(server, count);
    }
  });
}

void TZVMediaServerThread::DumpRead(TByteView bytes) {
  FServer.FDump->Append(AsBytes(kDumpSeparator));
  FServer.FDump->Append(bytes);
}

void TZVMediaServerThread::RaiseDataRead(TZVConnection& connection, TByteView bytes) {
  TZVMediaServer& server = FServer.Server;
  if (!server.OnDataRead) return;
  TMemoryStream data(bytes);
  const TZVHeaderPack& pack = connection.HeaderPack;
  server.OnDataRead(&server, 0, connection.DataType, data, connection.Socket.Get(), pack.GUIDFrom,
                    pack.GUIDTo, pack.GUIDGroup);
}

void TZVMediaServerThread::DoPacketProcessing(int packetCount) {
  TZVMediaServer& server = FServer.Server;
  if (server.OnPacketProcessing) server.OnPacketProcessing(&server, packetCount);
}

// Both events count only on the TCP service, from the moment they are assigned.
bool TZVMediaServerThread::IsPacketProcessing() const {
  return FProtocol != zvpUDP && static_cast<bool>(FServer.Server.OnPacketProcessing);
}

void TZVMediaServerThread::DoConnectionCountChange(int count) {
  TZVMediaServer& server = FServer.Server;
  if (server.OnConnectionCountChanged) server.OnConnectionCountChanged(&server, count);
}

bool TZVMediaServerThread::IsCountingConnections() const {
  return FProtocol != zvpUDP && static_cast<bool>(FServer.Server.OnConnectionCountChanged);
}

TGUID TZVMediaServerThread::GetGUIDMy() const {
  const TLockGuard lock(FServer.FSettingsMutex);
  return FServer.FGUIDMy;
}

bool TZVMediaServerThread::SendCommandToGUID(const TZVCmd& cmd, const TGUID& guidFrom,
                                             const TGUID& guidTo, const TGUID& guidGroup) {
  return FServer.SendCommandToGUID(cmd, guidFrom, guidTo, guidGroup);
}

// Datagrams only: a datagram has no connection on which a relay could answer a poll.
void TZVMediaServerThread::DoRead(const std::shared_ptr<TZVConnection>& connection,
                                  TByteView bytes) {
  if (FServer.UseDumpMemory()) DumpRead(bytes);
  TBytes payload;
  if (const auto packet = ParseDatagram(bytes, payload)) {
    connection->HeaderPack = AddressingOf(packet->Header, zvpUDP);
    connection->DataType = packet->Header.DataType;
    Route(*connection, *packet);
  }
  RaiseDataRead(*connection, bytes);
}

void TZVMediaServerThread::ReadTCP(const std::shared_ptr<TZVServerConnection>& connection,
                                   TByteView bytes) {
  TZVSocketItem* const item = &connection->Input;
  item->Append(bytes);
  for (;;) {
    if (item->Parser.IsBetweenPackets()) {
      const TByteView rest = item->RecvStream.Rest();
      if (rest.empty()) break;
      if (MayBeginPoll(rest)) {
        if (rest.size() < kPollSize) break;
        const std::optional<TZVPoll> poll = ParsePoll(rest);
        item->Skip(kPollSize);
        if (poll) {
          FServer.HandlePoll(*this, connection, poll->DataType, poll->IsClear, poll->GUID);
          continue;
        }
      }
    }
    const std::optional<TZVPacket> packet = item->NextPacket();
    if (!packet) break;
    connection->HeaderPack = AddressingOf(packet->Header, zvpTCP);
    connection->DataType =
        (connection->DataType & kPollingConnection) | (packet->Header.DataType & kDataTypeMask);
    // The last packet read decides whether the connection is slowed, and whose sender is told.
    if (!packet->IsDamaged) Route(*connection, *packet);
  }
  connection->IsBetweenPackets = item->IsIdle();
}

void TZVMediaServerThread::DeleteSocket(TZVConnection& connection) {
  FServer.ReleaseClaims(connection);
  for (const auto& open : connection.OpenRelays) {
    if (const auto relay = open.lock()) relay->ForgetSource(connection.Id);
  }
}

void TZVMediaServerThread::Route(TZVConnection& connection, const TZVPacket& packet) {
  FServer.RoutePacket(*this, connection, packet);
}

// --- Polls

void TZVMediaServerCore::HandlePoll(TZVMediaServerThread& service,
                                    const std::shared_ptr<TZVServerConnection>& connection,
                                    uint16_t dataType, bool isClear, const TGUID& guid) {
  const TZVSocket socket = connection->Socket.Get();
  if (IsNull(guid)) return ZVMShutdownSocket(socket);
  // A connection serves one client's relay of one type, as every receiver polls; answers for two
  // would mix on it.
  const bool hasPolled = connection->DataType & kPollingConnection;
  if (hasPolled &&
      ((connection->DataType & kDataTypeMask) != dataType || connection->Polled != guid)) {
    return ZVMShutdownSocket(socket);
  }
  connection->DataType = kPollingConnection | dataType;
  connection->Polled = guid;
  // A connection that polls its own relay again needs no lookup: a relay leaves its slot only by
  // ending.
  if (const auto bound = connection->Relay.lock(); bound && !isClear && !bound->IsEnded()) {
    return bound->Poll(*connection);
  }
  const size_t slot = std::countr_zero(dataType);
  const auto answerNoData = [&] {
    connection->Worker.Queue(*connection,
                             MakeSessionPack(MARKER_SESSION_NODATA, service.ServerSessionKey, 0));
  };

  {
    // A client whose live connections come from another address keeps its relays.
    const TLockGuard lock(FMutex);
    if (!MayActAs(*connection, guid)) return ZVMShutdownSocket(socket);
  }
  if (isClear) {
    // Names a client; makes no record of it.
    std::shared_ptr<TZVClientRedirect> relay;
    {
      const TLockGuard lock(FMutex);
      FRegistry->SweepCommandRecords();
      TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guid);
      relay = client ? client->Relays[slot] : nullptr;
    }
    if (relay) EndRelay(*relay, true, connection.get());
    return answerNoData();
  }

  std::shared_ptr<TZVClientRedirect> relay;
  bool isNew = false;
  {
    const TLockGuard lock(FMutex);
    FRegistry->SweepCommandRecords();
    bool isNewRecord = false;
    TZVClientRecord* client = FRegistry->ListAllowedSenders.GetGUID(guid, isNewRecord);
    relay = client ? client->Relays[slot] : nullptr;
    // Beyond kMostRelays a new client is answered as if the service were off, until one ends.
    if (client && !relay && FHTTPActive && service.FProtocol != zvpUDP &&
        FRegistry->RelayCount < kMostRelays) {
      std::string fileName;
      if (FBufferOptions.GetStreamType(dataType) == zvstFile) {
        const std::string folder = TempFolder();
        if (!folder.empty() && ForceDirectories(folder)) {
          fileName = folder + "/" + GUIDToStringA(guid) + "." + std::to_string(dataType);
        }
      }
      // One that cannot be made is not kept, so that the next poll tries again.
      CallAndReport([&] {
        relay = std::make_shared<TZVClientRedirect>(*this, guid, dataType, service.ServerSessionKey,
                                                    fileName);
      });
      if (relay) {
        FRegistry->SetRelay(guid, *client, slot, relay);
        isNew = true;
      }
    }
    if (!relay && isNewRecord) FRegistry->ListAllowedSenders.FreeGUID(guid);
  }
  if (!relay) return answerNoData();
  if (!relay->Bind(connection)) {
    TZVCmd cmd("ZVS_DISCONNECT");
    cmd.AddString("Reason", "OTHER USER");
    SendCommandToGUID(cmd, guid, guid, connection->HeaderPack.GUIDGroup);
    return ZVMShutdownSocket(socket);
  }
  if (isNew) {
    if (Server.OnUserConnect)
      Server.OnUserConnect(&Server, GUIDToStringA(guid), ConvertToMediaType(dataType));
  }
  relay->Poll(*connection);
}

// --- Routing

void TZVMediaServerCore::RoutePacket(TZVMediaServerThread& service, TZVConnection& connection,
                                     const TZVPacket& packet) {
  const TZVMediaHeader& header = packet.Header;
  const uint16_t type = header.DataType;
  if (!IsNull(header.GUIDFrom)) {
    const TLockGuard lock(FMutex);
    // Nobody speaks for a client whose live connections come from another address.
    if (!MayActAs(connection, header.GUIDFrom)) {
      connection.ClientError = 2;
      return;
    }
  }
  std::optional<TBytes> rest;
  if (type == kDataCommand && packet.IsFirst && !CheckSysCmd(packet, connection.PeerHost, rest)) {
    return;
  }

  TZVRelayPiece piece{
      .Pack = {.MARKER = service.FProtocol == zvpUDP ? HEADER_MARKER_UDP : HEADER_MARKER_TCP,
               .GUIDFrom = header.GUIDFrom,
               .GUIDGroup = header.GUIDGroup},
      .Source = connection.Id,
      .IsFirst = packet.IsFirst,
      .IsLast = packet.IsLast};
  {
    // Counts the packets of one connection; only its own thread reads it.
    static thread_local std::pair<uint64_t, uint64_t> counter;
    if (counter.first != piece.Source) counter = {piece.Source, 0};
    if (packet.IsFirst) ++counter.second;
    piece.Packet = counter.second;
  }

  const int64_t size = std::ssize(rest ? TByteView(*rest) : packet.Wire);
  const bool hasTo = header.Flags & kHasGUIDTo;
  const bool hasGroup = header.Flags & kHasGUIDGroup;
  const bool hasFrom = header.Flags & kHasGUIDFrom;
  const size_t slot = std::countr_zero(type);
  TSends sends;
  int error = 0;
  {
    const TLockGuard lock(FMutex);
    TRegistry& registry = *FRegistry;
    bool hasAny = false;  // a destination other than the sender
    // Also called by the walk of a list, under the lock.
    const auto deliver = [&](const TGUID& destination) VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
      if ((hasGroup || !hasTo) && destination == header.GUIDFrom) return;
      hasAny = true;
      TZVClientRecord* client = registry.ListAllowedSenders.Find(destination);
      if (!client) {
        error |= 2;
        return;
      }
      const uint16_t mask = client->Mask;
      if ((mask & kMaskNothing) || (!(mask & type) && mask != kMaskAnySender)) return;
      const bool isAllowed = (client->Receivers.Count() == 0 && (mask & kMaskAnySender)) ||
                             client->Receivers.Contains(header.GUIDFrom);
      if (!isAllowed || !client->Relays[slot]) {
        error |= 2;
        return;
      }
      TSend& send = sends.emplace_back(TSend{client->Relays[slot], piece});
      send.Piece.Pack.GUIDTo = destination;
    };
    // Only a destination with a relay of the type can take the packet, so a list is walked
    // no further than the relays: a packet costs the same in a group of any size.
    const auto deliverToList = [&](const TZVGUIDList& list) VIDPACK_REQUIRES(FMutex) {
      hasAny = list.Count() > (list.Contains(header.GUIDFrom) ? 1 : 0);
      if (hasAny) error |= 2;  // cleared below when one takes it
      registry.ForEachServed(list, slot, deliver);
    };
    if (hasGroup) {
      TZVMediaServerGroupItem* group = registry.ListGroups.Find(header.GUIDGroup);
      // A group with a password takes packets from its members only.
      if (group && (!group->Password || group->GUIDs.Contains(header.GUIDFrom))) {
        deliverToList(group->GUIDs);
      }
    } else if (hasTo) {
      deliver(header.GUIDTo);
    } else if (hasFrom) {
      if (TZVMediaServerGUIDItem* sender = registry.ListReceivers.Find(header.GUIDFrom)) {
        deliverToList(sender->GUIDs);
      }
    } else {
      return;
    }
    if (!hasAny) error = 2;
    // Past half the bound, each relay may hold its share of that half and no more, so that the
    // relays that hold most, such as those of clients that do not read, hold up nobody else.
    const int64_t held = FHeld->Count;
    const int64_t half = FHeld->Most / 2;
    if (!sends.empty() && held + size <= half) NoteHolding(false, held, type);
    if (!sends.empty() && held + size > half) {
      const int64_t share = half / static_cast<int64_t>(std::max<size_t>(registry.RelayCount, 1));
      const size_t refused = std::erase_if(
          sends, [&](const TSend& send) { return send.Relay->Held() + size > share; });
      if (refused > 0) {
        error |= sends.empty() ? 2 | kDestinationFull : 2;
        NoteHolding(true, held, type);
      }
    }
  }
  if (sends.empty()) {
    connection.ClientError = error;
    return;
  }
  // One copy of the bytes, shared by all destinations, and none when there is nobody or the
  // relays hold all that they may.
  const TByteView wire = rest ? TByteView(*rest) : packet.Wire;
  if (!HasRoomFor(std::ssize(wire), type)) {
    connection.ClientError = error | 2 | kDestinationFull;
    return;
  }
  const TSharedBytes bytes =
      HoldBytes(rest ? std::move(*rest) : TBytes(packet.Wire.begin(), packet.Wire.end()));
  for (TSend& send : sends) {
    send.Piece.Bytes = bytes;
    send.Piece.Pack.LenPack = std::ssize(*bytes);
    error |= send.Relay->AddData(send.Piece);
    if (!packet.IsLast) RememberOpen(connection, send.Relay);
  }
  connection.ClientError = error & ~2;
}

// So that the relay forgets the packet when the connection ends unfinished.
void TZVMediaServerCore::RememberOpen(TZVConnection& connection,
                                      const std::shared_ptr<TZVClientRedirect>& relay) {
  auto& open = connection.OpenRelays;
  std::erase_if(open, [](const auto& weak) { return weak.expired(); });
  const bool isKnown = std::ranges::any_of(open, [&](const auto& weak) {
    return !weak.owner_before(relay) && !relay.owner_before(weak);
  });
  if (!isKnown) open.push_back(relay);
}

void TZVMediaServerCore::Deliver(const TSends& sends) {
  for (const TSend& send : sends) send.Relay->AddData(send.Piece);
}

}  // namespace vidpack
