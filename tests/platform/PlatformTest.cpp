#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vidpack/foundation/Mzvsocket.h>
#include <vidpack/platform/Component.h>
#include <vidpack/platform/Event.h>
#include <vidpack/platform/Streams.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/Timer.h>
#include <vidpack/platform/internal/Math.h>

#include <future>
#include <thread>

#include "tests/support/Files.h"
#include "tests/support/Network.h"
#include "tests/support/Process.h"

namespace vidpack::test {
namespace {

class TLinking : public TComponent {
 public:
  using TComponent::TComponent;
  ~TLinking() override { BeginDestroy(); }

  void SetFirst(TLinking* value) { Relink(First, value); }
  void SetSecond(TLinking* value) { Relink(Second, value); }

  TLinking* First = nullptr;
  TLinking* Second = nullptr;
  std::string Text = "a member long enough to live on the heap";
  std::string Heard;

 private:
  void Notification(TComponent* component) override {
    for (TLinking** link : {&First, &Second}) {
      if (*link == component) Heard = std::exchange(*link, nullptr)->Text;
    }
  }
};

TEST(Component, HearsOfALinkedOneWhileThatIsStillWhole) {
  TLinking watcher;
  auto owner = std::make_unique<TLinking>();
  auto* owned = new TLinking(owner.get());
  watcher.SetFirst(owned);
  watcher.SetSecond(owned);
  watcher.SetSecond(nullptr);  // must leave the first link watched

  owner.reset();
  EXPECT_EQ(watcher.First, nullptr);
  EXPECT_EQ(watcher.Heard, watcher.Text);
}

TEST(Event, AHandlerMayReplaceItself) {
  TEvent<std::string()> event;
  EXPECT_EQ(event(), "");
  event = [&event, text = std::string(100, 'x')] {
    event = nullptr;
    return text;
  };
  EXPECT_EQ(event().size(), 100U);
  EXPECT_FALSE(event);
}

TEST(MainThread, ACallMadeForItFromAnotherThreadThrowsAndChangesNothing) {
  TTimer timer(10);
  EXPECT_NO_THROW(timer.SetEnabled(true));
  std::thread worker([&] {
    EXPECT_THROW(timer.SetInterval(20), EAssertionFailed);
    EXPECT_THROW(timer.SetEnabled(false), EAssertionFailed);
  });
  worker.join();
  EXPECT_EQ(timer.Interval(), 10);
  EXPECT_TRUE(timer.Enabled());
}

TEST(Math, RoundsAsStatedAndSaturates) {
  EXPECT_EQ(RoundHalfEven(12.5), 12);
  EXPECT_EQ(RoundHalfEven(13.5), 14);
  EXPECT_EQ(RoundHalfEven(1e30), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(NAN), 0);
  EXPECT_EQ(MulDiv(16, 144, 96), 24);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(SaturatingSubtract(INT64_MIN, 1), INT64_MIN);
}

TEST(Text, PercentCodingAndGUIDs) {
  EXPECT_EQ(PercentEncode("p&s s#é~"), "p%26s%20s%23%C3%A9~");
  EXPECT_EQ(PercentDecode("%41%zz100%+%4"), "A%zz100%+%4");
  const std::string text = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
  EXPECT_EQ(ToHex(AsText(ParseGUID(LowerCase(text))->Bytes)), "33221100554477668899aabbccddeeff");
  EXPECT_EQ(GUIDToString(*ParseGUID(text)), text);
  EXPECT_FALSE(ParseGUID("{0011223x-4455-6677-8899-AABBCCDDEEFF}"));
}

TEST(Streams, MemoryAndFilesBehaveAlike) {
  const TTempDir folder;
  TMemoryStream memory;
  TFileStream file(folder.File("f"), fmCreate);
  for (TStream* stream : std::initializer_list<TStream*>{&memory, &file}) {
    stream->WriteBuffer(AsBytes("abcd"));
    stream->SetPosition(2);
    stream->WriteBuffer(AsBytes("XYZ"));
    stream->SetPosition(6);
    stream->WriteBuffer(AsBytes("!"));
    stream->SetPosition(0);
    EXPECT_EQ(AsText(stream->ReadBytes(7)), std::string_view("abXYZ\0!", 7));
    EXPECT_THROW(stream->ReadBytes(int64_t{1} << 40), EStreamError);
  }
  file.SetSize(int64_t{5} << 30);
  EXPECT_EQ(GetFileSize(folder.File("?")), int64_t{5} << 30);
  EXPECT_EQ(GetFileSize(folder.File("missing")), -1);
  EXPECT_THROW(TFileStream(folder.Path(), fmOpenRead), EStreamError);
}

TEST(System, TheLibraryFindsItsOwnModuleAndMissesAbsentOnes) {
  ASSERT_NE(GetHInstance(), nullptr);
  EXPECT_NE(ZVMGetProcAddress(GetHInstance(), "_ZN7vidpack10InitializeEv"), nullptr);
  EXPECT_EQ(ZVMGetProcAddress(GetHInstance(), "no_such_entry"), nullptr);
  EXPECT_EQ(ZVMLoadLibrary("libvidpack-absent.so.0"), nullptr);
}

TEST(Sockets, WorkWithAPythonPeerOnAHighDescriptor) {
  const std::string port = std::to_string(FreePort());
  TProcess peer({kPython, "-B", SourceFile("tests/support/upper_echo_peer.py"), port});
  peer.ReadLine();
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  TZVSocket low = ZVMSocket(skTCP);
  const TOwnedSocket socket(dup2(low, 1500));
  ZVMCloseSocket(low);
  ASSERT_EQ(
      ZVMConnect(socket.Get(), {LookupName("localhost"), static_cast<uint16_t>(std::stoi(port))}),
      0);

  int mode = 1;
  std::array<uint8_t, 16> buffer;
  ZVMSetNotBlockSocket(socket.Get(), mode);
  EXPECT_EQ(ZVMRecv(socket.Get(), buffer), -1);
  EXPECT_EQ(ZVMSocketError(), 10035);
  ZVMRestoreSocket(socket.Get(), mode);

  ZVMSend(socket.Get(), AsBytes("hi"));
  std::vector<TZVSocket> ready = {socket.Get()};
  EXPECT_EQ(ZVMWSSelect(&ready, nullptr, nullptr, -1), 1);
  std::vector<TZVSocket> tooMany(65, socket.Get());
  EXPECT_EQ(ZVMWSSelect(&tooMany, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(tooMany.empty());
  EXPECT_EQ(ZVMRecv(socket.Get(), buffer), 2);

  // No SIGPIPE.
  peer.Wait();
  EXPECT_TRUE(PumpUntil([&] { return ZVMSend(socket.Get(), AsBytes("late")) == -1; }));
}

TEST(Sockets, ABlockedReaderCanBeWoken) {
  const TScriptedServer silent([](TConnection& client) { client.WaitForClose(); });
  const TOwnedSocket socket(ZVMSocket(skTCP));
  ASSERT_EQ(
      ZVMConnect(socket.Get(), {LookupName("127.0.0.1"), static_cast<uint16_t>(silent.Port())}), 0);

  TInterrupt interrupt;
  auto waiting = std::async(std::launch::async, [&] {
    return WaitForSocket(socket.Get(), swRead, kInfinite, &interrupt);
  });
  interrupt.Set();
  EXPECT_FALSE(waiting.get());

  std::array<uint8_t, 16> buffer;
  auto reading = std::async(std::launch::async, [&] { return ZVMRecv(socket.Get(), buffer); });
  ZVMShutdownSocket(socket.Get());
  EXPECT_EQ(reading.get(), 0);
}

TEST(Sockets, ADatagramNamesItsSenderAndSizesFollowTheKind) {
  const uint32_t loopback = LookupName("127.0.0.1");
  const TOwnedSocket receiver(ZVMSocket(skUDP));
  const TOwnedSocket sender(ZVMSocket(skUDP));
  ASSERT_EQ(ZVMBind(receiver.Get(), {loopback, 0}), 0);
  ASSERT_EQ(ZVMBind(sender.Get(), {loopback, 0}), 0);
  ASSERT_EQ(ZVMSendTo(sender.Get(), AsBytes("ping"), sfNone, LocalAddress(receiver.Get())), 4);
  std::array<uint8_t, 16> buffer;
  TSocketAddress from;
  ASSERT_EQ(ZVMRecvFrom(receiver.Get(), buffer, sfNone, from), 4);
  EXPECT_EQ(AsText(std::span(buffer).first(4)), "ping");
  EXPECT_EQ(from, LocalAddress(sender.Get()));

  const TOwnedSocket stream(ZVMSocket(skTCP));
  EXPECT_EQ(ZVMGetSendBufferSize(receiver.Get(), 0), 65507U);
  EXPECT_EQ(ZVMGetSendBufferSize(stream.Get(), 4000), 4000U);
  EXPECT_EQ(ZVMGetSendBufferSize(stream.Get(), 0), 8192U);
  EXPECT_EQ(ZVMGetSendBufferSize(kNoSocket, 0), 8192U);
}

TEST(Sockets, ARefusedConnectIsAnErrorNotWritable) {
  const TOwnedSocket socket(ZVMSocket(skTCP));
  ZVMRestoreSocket(socket.Get(), 1);
  ZVMConnect(socket.Get(), {LookupName("127.0.0.1"), static_cast<uint16_t>(FreePort())});
  std::vector<TZVSocket> writable = {socket.Get()};
  std::vector<TZVSocket> failed = writable;
  ZVMWSSelect(nullptr, &writable, &failed, -1);
  EXPECT_TRUE(writable.empty());
  EXPECT_EQ(failed.size(), 1U);
}

}  // namespace
}  // namespace vidpack::test
