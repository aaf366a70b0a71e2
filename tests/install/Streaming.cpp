// The sender, the receiver and the media server, through the installed headers, on loopback: the
// frames, data and sound that arrive are those that were sent.
#include <gtest/gtest.h>
#include <vidpack/vidpack.h>

#include <mutex>

#include "tests/display/ViewFixture.h"
#include "tests/install/Pixels.h"
#include "tests/support/Network.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// A painted camera feeds a sender, and TReceived stores what the receiver's events deliver, so a
// test can wait for a colour or a text to arrive. The first test connects the sender straight to
// the receiver's port. In the second, sender and receiver both connect to the media server's port,
// with kAlice naming the sender and kBob the receiver. Events and test share the stored data under
// TReceived's mutex.
const std::string kAlice = "{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";
const std::string kBob = "{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}";

// What a receiver got.
struct TReceived {
  // The handlers capture this, so the object must stay where it is for as long as the receiver
  // delivers. The tests deactivate the receiver before the object goes out of scope.
  explicit TReceived(TZVCamReceiver& receiver) {
    receiver.OnGetImage = [this](TObject*, TZVMBitmap& frame, auto&&...) {
      const std::lock_guard lock(Mutex);
      LastFrame = frame;
      ++Frames;
    };
    receiver.OnReceiveUserData = [this](TObject*, int, TStream& data, auto&&...) {
      TBytes bytes(static_cast<size_t>(data.Size()));
      // Reading starts at the stream's position, so it is set back to the start first; otherwise
      // the bytes could be missed.
      data.SetPosition(0);
      data.Read(bytes);
      const std::lock_guard lock(Mutex);
      // Data is appended, so "hel" followed by "lo" would also end as "hello".
      Data.append(bytes.begin(), bytes.end());
    };
  }
  // Until the centre of a whole 640 x 480 frame is within `tolerance` of 0xRRGGBB `colour`.
  [[nodiscard]] bool WaitForCentre(uint32_t colour, int tolerance = 0) {
    return PumpUntil([&] {
      const std::lock_guard lock(Mutex);
      // The size check also guards the pixel access below: row 240 exists only once a whole frame
      // has come.
      if (LastFrame.ClientRect().Size() != TSize(640, 480)) return false;
      return ColourDistance(LastFrame.ScanLine(240)[320], colour) <= tolerance;
    });
  }
  std::mutex Mutex;
  TZVMBitmap LastFrame;
  int Frames = 0;
  std::string Data;
};

TEST(Streaming, ASenderCarriesFramesAndDataToAReceiver) {
  TPaintedCamera source;
  const int port = FreePort();
  TZVCamReceiver receiver;
  receiver.SetProtocol(zvpTCP);
  receiver.SetPort(static_cast<uint16_t>(port));
  TReceived received(receiver);
  TZVCamSender sender;
  sender.SetProtocol(zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(port);
  sender.SetGUIDFrom(kAlice);
  sender.SetVideoSource(&source.Camera);
  receiver.SetActive(true);
  sender.SetActive(true);
  source.Camera.PlayVideoStream();
  // Each coder's frames in a colour of their own, so that only its frames count.
  const struct {
    TZVEncodingType Encoding;
    TColor Color;
    uint32_t Shown;
    // The largest difference allowed in one channel. BMP frames have to match exactly.
    int Tolerance;
  } coders[] = {{zvetJPEG, clRed, 0xFF0000, 8},
                {zvetHWL, clBlue, 0x0000FF, 8},
                {zvetBMP, clLime, 0x00FF00, 0}};
  for (const auto& coder : coders) {
    SCOPED_TRACE(coder.Encoding);
    // The encoding changes before the colour, so a frame in the new colour was painted after the
    // switch. The other way round, a blue frame could still leave as JPEG and pass for the next
    // coder.
    sender.SetEncoding(coder.Encoding);
    source.Color = coder.Color;
    EXPECT_TRUE(received.WaitForCentre(coder.Shown, coder.Tolerance));
  }
  ASSERT_TRUE(sender.SendUserData(TMemoryStream(TBytes{'h', 'e', 'l', 'l', 'o'})));
  EXPECT_TRUE(PumpUntil([&] {
    const std::lock_guard lock(received.Mutex);
    return received.Data == "hello";
  }));
  sender.SetActive(false);
  receiver.SetActive(false);
}

// Counts the sound blocks that a receiver hands to its meters.
struct TSoundCount : IAudioViewer {
  bool ShowsStream(const TGUID&, uint16_t) const override { return true; }
  void GetViewerAudio(TObject*, uint16_t) override { ++Blocks; }
  // Atomic, because blocks may be counted on another thread while the test polls.
  std::atomic<int> Blocks = 0;
};

TEST(Streaming, TheMediaServerRelaysPictureAndSoundToTheAudioPlayer) {
  const TPulseServer pulse;
  const std::string tone = pulse.MakeWav("tone.wav", 8000, 16, 1, "synth 0.5 sine 500");
  const int port = FreePort();
  TZVMediaServer server;
  server.SetHTTPPort(static_cast<uint16_t>(port));
  server.SetHTTPActive(true);

  TPaintedCamera source;
  source.Color = clLime;
  TZVMicrophone wav;
  wav.SetSourceType(zvsstWav);
  wav.SetWavFileName(tone);
  // The clip holds 0.5 s at 8000 Hz, or 4000 samples, and the check at the end wants more than
  // 4000 loud ones, so a single pass could not satisfy it.
  wav.SetWavRepeat(true);
  TZVCamSender sender;
  sender.SetProtocol(zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(port);
  sender.SetGUIDFrom(kAlice);
  sender.SetEncoding(zvetBMP);
  sender.SetVideoSource(&source.Camera);
  sender.SetAudioSource(&wav);
  sender.SetActive(true);
  // The sender names kBob as its user, and this command is waited for before the receiver is even
  // created.
  sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", kBob));
  sender.WaitForSendCmd();

  TZVCamReceiver receiver;
  receiver.SetGUIDMy(kBob);
  receiver.SetTCPConnectionType(zvtcpReceiverToSender);
  receiver.SetReceiveMediaTypes({zvmtVideo, zvmtAudio});
  TZVSenderItemEx& from = receiver.Senders().Add();
  // The sender item holds the media server's address, since the receiver fetches the stream from
  // there and not from the sender itself.
  from.SetSenderHost("127.0.0.1");
  from.SetSenderPort(port);
  TReceived received(receiver);
  TZVAudioPlayer player;
  player.SetActive(true);
  receiver.SetAudioOutput(&player);
  TSoundCount sound;
  receiver.RegisterAudioViewer(&sound);
  TPulseListener speaker(pulse, 8000, 16, 1);
  receiver.SetActive(true);
  source.Camera.PlayVideoStream();
  wav.SetActive(true);

  EXPECT_TRUE(received.WaitForCentre(0x00FF00));
  EXPECT_TRUE(PumpUntil([&] { return sound.Blocks >= 3; }));
  // The relayed tone reaches the speaker.
  EXPECT_TRUE(PumpUntil([&] {
    // The string is kept in a local because the span below only points into it. Two bytes make one
    // sample, and samples of 1000 or less are not counted, which leaves out silence and faint
    // noise.
    const std::string heard = speaker.Heard();
    return std::ranges::count_if(
               std::span(reinterpret_cast<const int16_t*>(heard.data()), heard.size() / 2),
               [](int16_t sample) { return std::abs(sample) > 1000; }) > 4000;
  }));
  wav.SetActive(false);
  receiver.SetActive(false);
  // The count is declared after the receiver and so is destroyed before it; unregistering keeps
  // the receiver from holding a pointer to a dead object.
  receiver.UnRegisterAudioViewer(&sound);
  sender.SetActive(false);
}

}  // namespace
}  // namespace vidpack::test
