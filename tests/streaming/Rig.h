// What the streaming tests share: the Python peer, a source, and a log of a receiver's events.
#pragma once

#include <gtest/gtest.h>
#include <vidpack/streaming/MZVReceiver.h>
#include <vidpack/streaming/MZVSender.h>

#include <map>

#include "tests/support/Consumers.h"
#include "tests/support/Files.h"
#include "tests/support/Network.h"
#include "tests/support/Process.h"

namespace vidpack::test {

// The GUIDs of the same names in peer.py.
inline const std::string kAlice = "{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";
inline const std::string kBob = "{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}";
inline const std::string kCarol = "{CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC}";

// Runs a scenario of a peer file beside peer.py, named as file.function; a failed assert in it is
// exit code 1.
class TPeer : public TProcess {
 public:
  TPeer(int port, const std::string& scenario, const std::string& argument = "");
};

class TTestSource : public TZVVideoSource {
 public:
  ~TTestSource() override { BeginDestroy(); }
  void Abort() override {}
  // To the senders, then to the recorders, as a camera does.
  void Deliver(TZVMBitmap frame);
};

// Starts `sender` as Alice, with `source`, towards 127.0.0.1:`port`.
void StartAlice(TZVCamSender& sender, TTestSource& source, int port, TZVProtocol protocol = zvpTCP);

// A gradient with a red square of 40 pixels at (x, 30).
TZVMBitmap Scene(int width, int height, int x);
// The mean difference of the colours of two pictures of one size.
double Distance(const TZVMBitmap& a, const TZVMBitmap& b);
// Half text full of the protocol's markers, half noise.
std::string TrickyBytes(size_t size);
TMemoryStream StreamOf(std::string_view bytes);

// The sanitizers keep freed memory for a while, so resident memory says little under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// What this process holds, from /proc.
struct TUsage {
  int Threads = 0;
  int64_t Resident = 0;  // bytes
  int Descriptors = 0;
};
TUsage Usage();

// The peer's next line, read while the main thread serves the threads that wait for it, and calls
// `meanwhile` between looks; empty when none comes in time.
std::string PumpForLine(TProcess& peer, int limitMs, const std::function<void()>& meanwhile = {});

// An inactive receiver that writes down what it gets.
class TLoggedReceiver {
 public:
  struct TFrame {
    TZVMBitmap Image;
    int64_t Time;
  };

  explicit TLoggedReceiver(TZVProtocol protocol = zvpTCP);
  void PullFrom(int port, TZVMediaTypes types);

  void Note(const std::string& line);
  // The lines that begin so, joined with "; ".
  std::string Lines(std::string_view start = "") const;
  [[nodiscard]] bool WaitFor(std::string_view part) const;
  [[nodiscard]] bool WaitForFrames(size_t count) const;
  std::vector<TFrame> Frames() const { return FFrames.Get(); }
  std::string File(const std::string& name) const { return FFiles.Get()[name]; }
  std::string UserData() const { return FUserData; }

 private:
  TGuarded<TStrings> FLines;
  TGuarded<std::vector<TFrame>> FFrames;
  TGuarded<std::map<std::string, std::string>> FFiles;
  std::string FUserData;

 public:
  const int Port = FreePort();
  TZVCamReceiver Receiver;
};

}  // namespace vidpack::test
