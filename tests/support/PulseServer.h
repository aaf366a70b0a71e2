// A private sound server with two speakers and two microphones, each microphone hearing what its
// speaker plays, and a listener that records what a speaker plays.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace vidpack::test {

// Speakers "speakers" (the default, 16-bit mono at 8000 Hz) and "phones"; microphones "mic" (the
// default, hearing "speakers") and "mic2" (hearing "phones"). While it lives, this process's
// PULSE_SERVER names it.
class TPulseServer {
 public:
  TPulseServer();
  ~TPulseServer();
  TPulseServer(const TPulseServer&) = delete;
  TPulseServer& operator=(const TPulseServer&) = delete;

  // "unix:" and the socket.
  const std::string& Address() const { return FAddress; }
  // A client program's command line, pointed at this server.
  std::vector<std::string> Client(const std::vector<std::string>& command) const;
  std::string Pactl(const std::vector<std::string>& arguments) const;
  // Plays a sound file to its end.
  void Play(const std::string& file, const std::string& sink = "speakers") const;
  // A sound file made by sox from `effect`, such as "synth 2 sine 500".
  std::string MakeWav(const std::string& name, int rate, int bits, int channels,
                      const std::string& effect) const;
  const TTempDir& Folder() const { return FFolder; }

 private:
  TTempDir FFolder;
  std::string FAddress;
  std::unique_ptr<TProcess> FDaemon;
};

// Records a sink's monitor as raw PCM from the moment it is made.
class TPulseListener {
 public:
  TPulseListener(const TPulseServer& server, int rate, int bits, int channels,
                 const std::string& sink = "speakers");
  ~TPulseListener();
  TPulseListener(const TPulseListener&) = delete;
  TPulseListener& operator=(const TPulseListener&) = delete;

  // What has been heard so far.
  std::string Heard() const { return ReadFile(FFile); }
  // Stops listening and gives all that was heard.
  std::string Stop();

 private:
  std::string FFile;
  std::unique_ptr<TProcess> FRecorder;
};

}  // namespace vidpack::test
