/*
 * Leads the packets of both modes down one path. Listener threads bring raw bytes to DoRead, which
 * cuts them into packets, while pull channels bring whole packets; both end in Deliver, which
 * filters them and hands them to the sound, decode or main thread. FNewSenders limits how fast a
 * source can bring in unseen GUIDs, and the backlogs hold reading threads back while the consumers
 * lag. The consumers start before there is a reader, and the destructor releases held readers
 * before it waits for them.
 */
#include <vidpack/streaming/internal/MZVReceiverSession.h>

namespace vidpack {
namespace {

// What an item costs beside its bytes, so that a flood of tiny ones is held up too.
constexpr size_t kItemOverhead = 1024;

TZVHeaderPack AddressingOf(const TZVMediaHeader& header, TZVProtocol protocol) {
  TZVHeaderPack pack = {
      .GUIDTo = header.GUIDTo, .GUIDFrom = header.GUIDFrom, .GUIDGroup = header.GUIDGroup};
  SetBeginMarker(pack, protocol);
  return pack;
}

// Datagrams are told apart by their address, connections by their own number.
uint64_t SourceOf(const TZVConnection& connection) {
  // Bit 63 keeps hosts apart from connection numbers, which count up from 1, and from pull
  // channels, which set bit 62. Only the host counts, so all senders behind it share one source.
  return connection.Protocol == zvpUDP ? uint64_t{1} << 63 | connection.PeerHost : connection.Id;
}

}  // namespace

bool TZVNewSenders::Admit(uint64_t source, const TGUID& sender) {
  const TLockGuard lock(FMutex);
  // Bounds the memory. Every sender is then unknown again and has to pay a token once more.
  if (FSources.size() >= kMostSources && !FSources.contains(source)) FSources.clear();
  TSource& known = FSources[source];
  if (known.Known.contains(sender)) return true;
  const int64_t now = TickCount();
  // Without this, the first refill would count the whole tick count as elapsed time.
  if (known.At == 0) known.At = now;
  // Tokens flow back by the time passed: 500 ms bring half of kPerSecond, never above kBurst.
  // Fractions are kept, so frequent calls lose nothing.
  known.Tokens = std::min<double>(kBurst, known.Tokens + (now - known.At) * kPerSecond / 1000.0);
  known.At = now;
  // The sender is not remembered, so its next packet tries again.
  if (known.Tokens < 1) return false;
  known.Tokens -= 1;
  if (known.Known.size() >= kBurst) known.Known.clear();
  known.Known.insert(sender);
  return true;
}

void TZVNewSenders::Forget(uint64_t source) {
  const TLockGuard lock(FMutex);
  FSources.erase(source);
}

TZVReceiverSession::TZVReceiverSession(TZVReceiverCore& core, TZVSessionKey key)
    : FCore(core),
      FReceiver(core.Receiver),
      FKey(key),
      FGUIDMy(StringToGUIDA(core.GUIDMy)),
      FDraw(core),
      FDecode(core, key, FDraw),
      FGetData(core.Sound) {
  // Started in the body, when the objects these threads refer to have been constructed.
  StartThread(FDraw);
  StartThread(FDecode);
  StartThread(FGetData);
}

TZVReceiverSession::~TZVReceiverSession() {
  // The order matters. A reader held in Admit must see FIsClosing and wake up, or waiting for its
  // thread below could block. Once the body is through, no reader is left to feed the consumers.
  FIsClosing = true;
  WakeWaiters();
  EndChannels();
  FListener.reset();
  FChannels.clear();
  FClosed.clear();
}

bool TZVReceiverSession::Listen() {
  TOwnedSocket socket = OpenListeningSocket(FReceiver.Protocol(), FReceiver.Port(), "receiver");
  if (!socket) return false;
  const TZVConnectionProperties& properties = FReceiver.ConnectionProperties();
  FListener = std::make_unique<TZVListenerThread>(
      std::move(socket), FReceiver.Protocol(),
      TZVListenerThread::TSettings{*this, properties, properties, &FReceiver});
  return true;
}

void TZVReceiverSession::DoRead(const std::shared_ptr<TZVConnection>& connection, TByteView bytes) {
  const TZVSocket socket = connection->Socket.Get();
  TZVMediaHeader header;
  if (connection->Protocol == zvpUDP) {
    TBytes payload;
    if (const auto packet = ParseDatagram(bytes, payload)) {
      header = packet->Header;
      Deliver(SourceOf(*connection), AddressingOf(header, zvpUDP), *packet);
    }
  } else {
    // A read may hold part of a packet or several; the item keeps the rest for the next read. A
    // damaged packet is skipped and the connection goes on.
    const TZVSocketList::TItem item = FSocketList.AddData(socket, bytes);
    while (const auto packet = item->NextPacket()) {
      header = packet->Header;
      if (!packet->IsDamaged) Deliver(SourceOf(*connection), AddressingOf(header, zvpTCP), *packet);
    }
    connection->IsBetweenPackets = item->IsIdle();
    // Inside an unfinished packet, its header is the one to report. A type of 0 means that no
    // header was seen, and the earlier type stays for the time-outs.
    if (!item->Parser.IsBetweenPackets()) header = item->Parser.Header();
    if (header.DataType != 0) connection->DataType = header.DataType;
  }
  ReportRead(bytes, socket, AddressingOf(header, connection->Protocol), header.Info.MediaIndex);
}

void TZVReceiverSession::DeleteSocket(TZVConnection& connection) {
  FSocketList.Delete(connection.Socket.Get());
  FNewSenders.Forget(SourceOf(connection));
}

void TZVReceiverSession::Deliver(uint64_t source, const TZVHeaderPack& pack,
                                 const TZVPacket& packet) {
  const uint16_t type = packet.Header.DataType;
  const auto accepts = [&](const TZVSenderFilter& filter) {
    return filter.IsSenderAccepted(type, pack.GUIDFrom);
  };
  // A null GUIDTo addresses everyone. An empty payload passes only for files. Packets refused here
  // cost no token and never wait for the backlog.
  if ((!IsNull(pack.GUIDTo) && pack.GUIDTo != FGUIDMy) ||
      !FReceiver.ReceiveMediaTypes().Contains(ConvertToMediaType(type)) ||
      !FCore.SenderFilter.With(accepts) || (packet.Payload.empty() && type != kDataFile)) {
    return;
  }
  // Commands branch off before the limit on new senders; DecodeCmd takes a hold for each of them.
  if (type == kDataCommand) return DecodeCmd(pack, packet);
  if (!FNewSenders.Admit(source, pack.GUIDFrom)) return;
  TZVBacklog::THold hold = Admit(type, packet.Payload.size());
  if (!hold) return;
  if (type == kDataAudio) {
    FGetData.CopyFrom(pack, packet, std::move(hold));
  } else if (type == kDataVideo) {
    FDecode.CopyFrom(pack, packet, std::move(hold));
  } else {
    FDecode.Queue(pack, packet, std::move(hold));
  }
}

void TZVReceiverSession::DecodeCmd(const TZVHeaderPack& pack, const TZVPacket& packet) {
  TZVCmdPayloadReader reader(packet.Payload);
  while (std::optional<TZVCmd> cmd = reader.Next()) {
    size_t size = 0;
    for (const auto& param : cmd->Params())
      size += sizeof param + param.Name().size() + param.GetValueSize();
    // The queued call keeps the hold, so the command counts as backlog until the main thread has
    // run it. The call captures the core, not the session, which may be gone by then.
    const TZVBacklog::THold hold = Admit(kDataCommand, size);
    if (!hold) return;
    cmd->SetSessionKey(FKey);
    cmd->SetMediaIndex(packet.Header.Info.MediaIndex);
    FCore.PostCall(
        [&core = FCore, cmd = std::move(*cmd), pack, hold] { core.ReceiveCommand(cmd, pack); });
  }
}

// Holds the reading thread, and so its peer, back while the host is behind. nullptr when the
// connection is to end instead.
TZVBacklog::THold TZVReceiverSession::Admit(uint16_t dataType, size_t size) {
  const TZVMediaType type = ConvertToMediaType(dataType);
  const auto isEnding = [&] { return FIsClosing || !FReceiver.ReceiveMediaTypes().Contains(type); };
  TZVBacklog& backlog = FBacklogs[type];
  // The item's own size is not asked for, so one of any size gets in once there is room. Switching
  // its media type off also ends the wait.
  if (backlog.IsFull()) WaitUntil([&] { return !backlog.IsFull() || isEnding(); });
  return isEnding() ? nullptr : backlog.Hold(size + kItemOverhead);
}

void TZVReceiverSession::ReportRead(TByteView bytes, TZVSocket socket, const TZVHeaderPack& pack,
                                    uint16_t mediaIndex) {
  if (FReceiver.OnDataRead) {
    TMemoryStream data(bytes);
    FReceiver.OnDataRead(this, FKey, data, socket, pack.GUIDFrom, pack.GUIDTo, pack.GUIDGroup,
                         mediaIndex);
  }
  if (FReceiver.DebugDataRead()) ZVDebug(&FReceiver, std::ssize(bytes), pack.GUIDFrom);
}

}  // namespace vidpack
