// A receiver plays what it receives on the default speaker, or hands it to its AudioOutput.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVAudioPlayer.h>
#include <vidpack/devices/MZVMicrophone.h>
#include <vidpack/devices/MZVSound.h>
#include <vidpack/foundation/MZVUtils.h>

#include "tests/devices/Pcm.h"
#include "tests/streaming/Rig.h"
#include "tests/support/ProcessUse.h"
#include "tests/support/PulseServer.h"

namespace vidpack::test {
namespace {

// A sender on TCP to a receiver that plays 300 ms late; the tone, when asked for, is 500 Hz
// from a repeating WAV file, in blocks of 250 ms.
struct TSoundRig {
  explicit TSoundRig(const TPulseServer& server, bool withTone = true) {
    // The handler that TLoggedReceiver installs sets doDefault to false, which keeps the sound
    // from being played. With no handler the sound goes on to the speaker or the output, and the
    // log gets no "sound" lines.
    Logged.Receiver.OnDecodeAudio = nullptr;
    Logged.Receiver.SetAudioLatency(300);
    Sender.SetProtocol(zvpTCP);
    Sender.SetReceiverHost("127.0.0.1");
    Sender.SetReceiverPort(Logged.Port);
    Sender.SetGUIDFrom(kAlice);
    Sender.SetVideoSource(&Source);
    if (withTone) {
      Tone.SetSourceType(zvsstWav);
      // 0.25 s at 500 Hz is 125 whole periods, so the repeated file joins without a jump and stays
      // one steady tone. It holds 2000 samples, or 4000 bytes.
      Tone.SetWavFileName(server.MakeWav("tone.wav", 8000, 16, 1, "synth 0.25 sine 500"));
      Tone.SetWavRepeat(true);
      Sender.SetAudioSource(&Tone);
    }
    Sender.SetActive(true);
    Logged.Receiver.SetActive(true);
    if (withTone) Tone.SetActive(true);
  }

  // Members are destroyed in reverse order: the sender first, then the tone and the source whose
  // addresses it was given, and the receiver last.
  TLoggedReceiver Logged;
  TTestSource Source;
  TZVMicrophone Tone;
  TZVCamSender Sender;
};

// Whether the last quarter second heard is the tone, or is silence.
bool HearsTone(const TPulseListener& listener) {
  // 8000 samples a second of 2 bytes make 4000 bytes a quarter second. A shorter recording counts
  // as no tone yet, so the tests poll this.
  const std::string heard = listener.Heard();
  if (heard.size() < 4000) return false;
  return std::abs(DominantFrequency(AsBytes(heard).last(4000), 8000) - 500) < 10;
}
// Not the opposite of HearsTone: both are false until a quarter second is heard, and this one
// wants each of the last 2000 samples to be exactly zero.
bool HearsSilence(const TPulseListener& listener) {
  const std::string heard = listener.Heard();
  if (heard.size() < 4000) return false;
  return std::ranges::count(Values16(heard.substr(heard.size() - 4000)), 0) == 2000;
}

// Writes down what reaches it.
class TLoggedOutput : public TCustomZVAudioOutput {
 public:
  // Called here because FLines and this class's overrides still exist; once the base destructor
  // runs, both are gone.
  ~TLoggedOutput() override { BeginDestroy(); }

  void PlayAudio(TMemoryStream&, int& size, const TGUID& guid, uint16_t audioIndex, int64_t&,
                 uint32_t&, int& rate, TZVBitsPerSample&, int&, bool allowUpdateTime,
                 bool allowDrop) override {
    // The suffix stands for both flags together; one alone leaves no trace. 800 samples of 16 bits
    // from Alice read "play A0 1600 8000 update drop".
    Note("play " + Initial(guid) + std::to_string(audioIndex) + " " + std::to_string(size) + " " +
         std::to_string(rate) + (allowUpdateTime && allowDrop ? " update drop" : ""));
  }
  void ClearBuffer(const TGUID& guid) override { Note("clear " + Initial(guid)); }
  void DeleteGUID(const TGUID& guid, uint16_t audioIndex) override {
    Note("delete " + Initial(guid) + std::to_string(audioIndex));
  }

  int Count(const std::string& line) const {
    return FLines.With(
        [&](const TStrings& lines) { return static_cast<int>(std::ranges::count(lines, line)); });
  }

 private:
  // Character 0 of the text is the brace, so character 1 is the GUID's first digit: "A" for
  // kAlice.
  static std::string Initial(const TGUID& guid) { return GUIDToStringA(guid).substr(1, 1); }
  void Note(const std::string& line) {
    FLines.With([&](TStrings& lines) { lines.push_back(line); });
  }

  TGuarded<TStrings> FLines;
};

TEST(ReceiverSound, PlaysEachSendersSoundAtItsTime) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  TSoundRig rig(server, false);

  const int64_t start = ZVMGetTickCount();
  for (int block = 0; block < 5; ++block) {
    rig.Sender.SenderGetAudio(nullptr, {.Data = Samples16(std::vector<int>(800, 2500)),
                                        .Format = {8000, zvbps16, 1},
                                        .StartTime = 100 * block,
                                        .Duration = 100});
  }
  // Five blocks of 800 samples make 4000. Counting the exact value 2500 leaves out the silence
  // around the blocks and shows that none was lost or changed in level.
  EXPECT_TRUE(
      PumpUntil([&] { return std::ranges::count(Values16(speakers.Heard()), 2500) == 4000; }));
  EXPECT_GE(ZVMGetTickCount() - start, 300);
}

// Each source that the engine plays costs two threads and a stream on the sound server.
TEST(ReceiverSound, AFloodOfSourcesIsBoundedGoesWhenSilentAndTheToneGoesOn) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  TSoundRig rig(server);
  EXPECT_TRUE(PumpUntil([&] { return HearsTone(speakers); }));
  // Taken once the tone is heard, so the threads that play it are part of the baseline.
  const int threads = ThreadCount();
  const auto streams = [&] {
    const std::string list = server.Pactl({"list", "short", "sink-inputs"});
    return std::ranges::count(list, '\n');
  };
  const auto played = streams();

  ASSERT_EQ(TPeer(rig.Logged.Port, "receiver_peers.many_sound_senders").Wait(), 0);
  const int most = TZVPlayList::kMostItems;
  EXPECT_TRUE(PumpUntil([&] { return streams() >= most; }));
  // Two threads for each source that may play, on top of the baseline. The wait above and the
  // check below bound the streams from both sides.
  EXPECT_LE(ThreadCount(), threads + 2 * most);
  EXPECT_LE(streams(), most);
  // 8000 more bytes are half a second, so the quarter second that HearsTone judges was heard after
  // the flood had reached its bound.
  const size_t heard = speakers.Heard().size();
  EXPECT_TRUE(
      PumpUntil([&] { return speakers.Heard().size() > heard + 8000 && HearsTone(speakers); }));

  EXPECT_TRUE(PumpUntil([&] { return streams() == played && ThreadCount() <= threads; }));
  EXPECT_TRUE(HearsTone(speakers));
}

TEST(ReceiverSound, ATonePlaysOnTheDefaultSpeakerAtItsVolumeUnlessMuted) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  TSoundRig rig(server);
  TZVCamReceiver& receiver = rig.Logged.Receiver;
  EXPECT_TRUE(PumpUntil([&] { return HearsTone(speakers); }));

  // 32768 is half of 65536, the full volume. The blank in " 50%" keeps "150%" from matching, and
  // the 2 allows for rounding on the way back.
  receiver.SetVolume(32768);
  EXPECT_NE(server.Pactl({"get-sink-volume", "speakers"}).find(" 50%"), std::string::npos);
  EXPECT_NEAR(receiver.GetVolume(), 32768, 2);

  receiver.SetMute(true);
  EXPECT_TRUE(PumpUntil([&] { return HearsSilence(speakers); }));
  receiver.SetMute(false);
  EXPECT_TRUE(PumpUntil([&] { return HearsTone(speakers); }));
}

TEST(ReceiverSound, WithAnOutputTheSoundGoesThereAndNotToTheSpeaker) {
  const TPulseServer server;
  TZVAudioPlayer phones;
  phones.SetAudioOutputDeviceIndex(1);
  phones.SetActive(true);
  std::atomic<int> blocks = 0;
  phones.OnGetAudio = [&](TObject*, TMemoryStream&, int&, uint16_t, int64_t&, uint32_t&, int&,
                          TZVBitsPerSample&, int&, bool) { ++blocks; };
  TPulseListener heardOnPhones(server, 8000, 16, 1, "phones");
  TPulseListener speakers(server, 8000, 16, 1);
  // No tone yet: sound sent before the output is attached would reach the speaker and spoil the
  // silence checked there below.
  TSoundRig rig(server, false);
  TZVCamReceiver& receiver = rig.Logged.Receiver;
  receiver.SetAudioOutput(&phones);
  // Attaching registers the receiver with the output and hands over its latency, 300 from the rig;
  // a later change is passed on too.
  EXPECT_EQ(phones.VideoSources().Count(), 1);
  EXPECT_EQ(phones.AudioLatency.load(), 300);
  receiver.SetAudioLatency(250);
  EXPECT_EQ(phones.AudioLatency.load(), 250);

  rig.Tone.SetSourceType(zvsstWav);
  rig.Tone.SetWavFileName(server.MakeWav("tone.wav", 8000, 16, 1, "synth 0.25 sine 500"));
  rig.Tone.SetWavRepeat(true);
  rig.Sender.SetAudioSource(&rig.Tone);
  rig.Tone.SetActive(true);
  EXPECT_TRUE(PumpUntil([&] { return HearsTone(heardOnPhones) && blocks > 3; }));
  const std::string onSpeakers = speakers.Heard();
  // Each 2-byte sample that the speakers gave is zero. An empty recording passes as well, as 0
  // equals 0.
  EXPECT_EQ(std::ranges::count(Values16(onSpeakers), 0), onSpeakers.size() / 2);
  receiver.SetMute(true);  // the engine's, not the output's
  const size_t beforeMute = heardOnPhones.Heard().size();
  EXPECT_TRUE(PumpUntil([&] {
    return heardOnPhones.Heard().size() >= beforeMute + 8000 && HearsTone(heardOnPhones);
  }));

  receiver.SetAudioOutput(nullptr);
  EXPECT_EQ(phones.VideoSources().Count(), 0);
}

TEST(ReceiverSound, ClearingAndEndedStreamsReachTheOutput) {
  const TPulseServer server;
  TSoundRig rig(server, false);
  TLoggedOutput output;
  rig.Logged.Receiver.SetAudioOutput(&output);
  rig.Sender.SenderGetAudio(nullptr, {.Data = Samples16(std::vector<int>(800, 2500)),
                                      .Format = {8000, zvbps16, 1},
                                      .Duration = 100});
  EXPECT_TRUE(PumpUntil([&] { return output.Count("play A0 1600 8000 update drop") > 0; }));

  // Only a command addressed to this receiver clears.
  rig.Sender.ClearAudioBuffer(StringToGUIDA(kCarol));
  // Sent after the one for Carol, so when its "clear A" arrives the other has been dealt with, and
  // the count of 1 shows that it was passed over.
  rig.Sender.ClearAudioBuffer(StringToGUIDA(kBob));
  EXPECT_TRUE(PumpUntil([&] { return output.Count("clear A") > 0; }));
  EXPECT_EQ(output.Count("clear A"), 1);

  rig.Logged.Receiver.SetActive(false);
  EXPECT_EQ(output.Count("delete A0"), 1);
}

// Under the address and thread sanitizers: the output goes, and then the receiver, while a tone
// flows.
TEST(ReceiverSound, DestroyingTheOutputWhileSoundFlowsGivesTheSoundBackToTheEngine) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  auto rig = std::make_unique<TSoundRig>(server);
  TZVCamReceiver& receiver = rig->Logged.Receiver;
  for (int round = 0; round < 3; ++round) {
    auto output = std::make_unique<TZVAudioPlayer>();
    output->SetActive(true);
    // Declared after the output, so at the end of the scope it would be destroyed first; the reset
    // below ends the output while the counter still exists.
    std::atomic<int> blocks = 0;
    output->OnGetAudio = [&](TObject*, TMemoryStream&, int&, uint16_t, int64_t&, uint32_t&, int&,
                             TZVBitsPerSample&, int&, bool) { ++blocks; };
    receiver.SetAudioOutput(output.get());
    EXPECT_TRUE(PumpUntil([&] { return blocks > 2; }));
    output.reset();
    // A destroyed output takes itself off the receiver, which would otherwise hold a dangling
    // pointer.
    EXPECT_EQ(receiver.AudioOutput(), nullptr);
  }
  EXPECT_TRUE(PumpUntil([&] { return HearsTone(speakers); }));

  std::atomic<int> heard = 0;
  TZVAudioPlayer lasting;
  lasting.SetActive(true);
  lasting.OnGetAudio = [&](TObject*, TMemoryStream&, int&, uint16_t, int64_t&, uint32_t&, int&,
                           TZVBitsPerSample&, int&, bool) { ++heard; };
  receiver.SetAudioOutput(&lasting);
  EXPECT_TRUE(PumpUntil([&] { return heard > 2; }));  // it plays when the receiver goes
  rig.reset();
  // The reference named receiver dangles from the reset on, so the check asks the output, from
  // which the receiver has removed itself.
  EXPECT_EQ(lasting.VideoSources().Count(), 0);
}

}  // namespace
}  // namespace vidpack::test
