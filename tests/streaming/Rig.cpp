/*
 * Supplies both ends of a streaming test. Input comes from a Python script run as a child process,
 * or from a real sender fed by hand with made pictures. The handlers that the logging receiver
 * installs turn what arrives into text lines, pictures, file contents and joined user data. A test
 * switches the receiver on, pumps until an expected line or frame is there, and then compares the
 * log.
 */
#include "tests/streaming/Rig.h"

#include <filesystem>
#include <fstream>

namespace vidpack::test {
namespace {

// "A" for kAlice, "0" for nobody.
std::string Initial(const TGUID& guid) { return GUIDToStringA(guid).substr(1, 1); }

}  // namespace

TPeer::TPeer(int port, const std::string& scenario, const std::string& argument)
    : TProcess({kPython, "-B", SourceFile("tests/streaming/run_peer.py"), scenario,
                std::to_string(port), argument}) {}

TUsage Usage() {
  TUsage usage;
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    if (word == "Threads:") status >> usage.Threads;
    if (word == "VmRSS:" && status >> usage.Resident) usage.Resident *= 1024;
  }
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The status file and the directory being listed are open as well, so the count includes these
    // two; compare two calls rather than reading one as exact.
    ++usage.Descriptors;
  }
  return usage;
}

std::string PumpForLine(TProcess& peer, int limitMs, const std::function<void()>& meanwhile) {
  std::string line;
  (void)PumpUntil(
      [&] {
        if (meanwhile) meanwhile();
        try {
          // An exception here, as when 10 ms bring no line, is swallowed, so that PumpUntil can
          // serve the main thread and look again.
          line = peer.ReadLine(10);
        } catch (const std::exception&) {
        }
        return !line.empty();
      },
      limitMs);
  return line;
}

void TTestSource::Deliver(TZVMBitmap frame) {
  CamSenders().ForEach([&](IMediaSender& sender) { sender.SenderGetImage(this, frame, {}, 0); });
  CamRecorders().ForEach(
      [&](IMediaRecorder& recorder) { recorder.RecorderGetImage(this, frame, {}, 0); });
}

void StartAlice(TZVCamSender& sender, TTestSource& source, int port, TZVProtocol protocol) {
  sender.SetProtocol(protocol);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(port);
  sender.SetGUIDFrom(kAlice);
  sender.SetVideoSource(&source);
  sender.SetActive(true);
}

TZVMBitmap Scene(int width, int height, int x) {
  TZVMBitmap frame(width, height);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = frame.ScanLine(y).data();
    // At 640 by 480 the pixel (320, 240) gets green 127 from its row and blue 127 from its column.
    // Red stays 0, so the red square stands out.
    for (int i = 0; i < width; ++i) row[i] = 0xFF000000 | (y * 255 / height) << 8 | i * 255 / width;
  }
  frame.FillRect(Bounds(x, 30, 40, 40), clRed);
  return frame;
}

double Distance(const TZVMBitmap& a, const TZVMBitmap& b) {
  // 255 is the largest mean there can be, so pictures of unlike size fail a check for closeness,
  // and the loop below does not read past the shorter one.
  if (a.ClientRect() != b.ClientRect()) return 255;
  const TBytes first = a.GetDIB24();
  const TBytes second = b.GetDIB24();
  double sum = 0;
  for (size_t i = 0; i < first.size(); ++i) sum += std::abs(first[i] - second[i]);
  return sum / first.size();
}

std::string TrickyBytes(size_t size) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes; a plain literal would end at the first one.
  const std::string markers =
      "mdBD\4\0\0\0\0\0\1\0\0\0\0\0\0\0mcBDmcEDhmSEhmHThmHUCON_NULL\r\n\r\n"s;
  std::string bytes;
  while (bytes.size() < size / 2) bytes += markers;
  // The fixed seed gives the same noise in each run, and the unsigned product wraps by rule. The
  // top byte is taken, as the low bits of such a generator repeat soon: the first is 1015568748 >>
  // 24, or 60.
  for (uint32_t seed = 1; bytes.size() < size;) bytes += (seed = seed * 1664525 + 1013904223) >> 24;
  return bytes;
}

TMemoryStream StreamOf(std::string_view bytes) { return TMemoryStream(AsBytes(bytes)); }

TLoggedReceiver::TLoggedReceiver(TZVProtocol protocol) {
  Receiver.SetProtocol(protocol);
  Receiver.SetPort(Port);
  Receiver.SetGUIDMy(kBob);
  Receiver.SetVideoLatency(0);
  // The handlers hold this, and Receiver is the last member of the class, so it is destroyed
  // before the logs that they write to.
  Receiver.OnGetImage = [this](TObject*, TZVMBitmap& image, auto&&...) {
    FFrames.With([&](auto& frames) { frames.push_back({image, TickCount()}); });
  };
  Receiver.OnDecodeAudio = [this](TObject*, TMemoryStream&, int& size, uint16_t, int64_t& start,
                                  uint32_t&, int& rate, auto&, int&, bool& doDefault) {
    doDefault = false;
    Note("sound " + std::to_string(size) + " at " + std::to_string(start) + " " +
         std::to_string(rate));
  };
  Receiver.OnReceiveUserData = [this](TObject*, int, TStream& data, int, const TGUID& from,
                                      const TGUID& to, const TGUID&, uint16_t index) {
    const std::string text(AsText(data.ReadBytes(data.Size())));
    FUserData += text;
    Note("data " + Initial(from) + ">" + Initial(to) + std::to_string(index) + " " +
         text.substr(0, 20));
  };
  Receiver.OnReceiveCmdData = [this](TObject*, int, const TZVCmd& cmd, auto&&...) {
    Note("command " + cmd.Cmd() + cmd.GetAsStringSafe("n"));
  };
  Receiver.OnReceiveFileData = [this](TObject*, int, const std::string& name, int64_t offset,
                                      int64_t, TStream& data, auto&&...) {
    FFiles.With([&](auto& files) {
      std::string& content = files[name];
      // Pieces may come out of order. "def" at 3 makes the content six bytes long with zeros
      // ahead; "abc" at 0 then fills them, and max keeps the content from being cut to three.
      content.resize(std::max<size_t>(content.size(), offset + data.Size()));
      data.Read({reinterpret_cast<uint8_t*>(content.data()) + offset, size_t(data.Size())});
    });
  };
  for (const auto& [word, event] :
       {std::pair{"begins", &Receiver.OnReceivingFile}, {"ends", &Receiver.OnReceivedFile}}) {
    *event = [this, word = word](TObject*, int, const std::string& name, auto&&...) {
      Note("file " + name + " " + word);
    };
  }
  for (const auto& [word, event] :
       {std::pair{"error", &Receiver.OnConnectError}, {"closed", &Receiver.OnCloseChannel}}) {
    *event = [this, word = word](TObject*, int, TZVMediaTypes types, int) {
      Note("link " + ConvertMediaTypesToStr(types) + " " + word);
    };
  }
  Receiver.OnSessionConnected = [this](auto&&...) { Note("link up"); };
  Receiver.OnSessionDisconnected = [this](auto&&...) { Note("link down"); };
}

// Makes the receiver connect out instead of listening, so the tests call this before they switch
// it on.
void TLoggedReceiver::PullFrom(int port, TZVMediaTypes types) {
  Receiver.SetTCPConnectionType(zvtcpReceiverToSender);
  Receiver.SetReceiveMediaTypes(types);
  TZVSenderItemEx& sender = Receiver.Senders().Add();
  sender.SetSenderHost("127.0.0.1");
  sender.SetSenderPort(port);
}

void TLoggedReceiver::Note(const std::string& line) {
  FLines.With([&](TStrings& lines) { lines.push_back(line); });
}

std::string TLoggedReceiver::Lines(std::string_view start) const {
  std::string joined;
  for (const std::string& line : FLines.Get()) {
    if (line.starts_with(start)) joined += (joined.empty() ? "" : "; ") + line;
  }
  return joined;
}

// Searches the lines logged before the call too, so an event that has already come counts, and a
// text that occurs twice is no sign of the second.
bool TLoggedReceiver::WaitFor(std::string_view part) const {
  if (PumpUntil([&] { return Lines().find(part) != std::string::npos; })) return true;
  ADD_FAILURE() << "No '" << part << "' in: " << Lines();
  return false;
}

bool TLoggedReceiver::WaitForFrames(size_t count) const {
  return PumpUntil([&] { return Frames().size() >= count; });
}

}  // namespace vidpack::test
