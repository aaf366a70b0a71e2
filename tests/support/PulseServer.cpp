/*
 * Runs a PulseAudio daemon on a socket in a temporary folder, with null sinks for speakers and
 * their monitors for microphones, so that sound played can be heard without hardware. Client
 * programs get the address through their command line, while code in this process finds it in
 * PULSE_SERVER. The listener runs parec against a sink's monitor and hands back the file it wrote.
 */
#include "tests/support/PulseServer.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vidpack::test {
namespace {

// What the tests play, so that the samples heard are the samples played.
const std::string kSpeakerFormat = "format=s16le rate=8000 channels=1";

}  // namespace

TPulseServer::TPulseServer() {
  const std::string socket = FFolder.File("native");
  FAddress = "unix:" + socket;
  // Home and runtime folders inside FFolder keep the daemon away from the user's settings and
  // state, and go when the folder does.
  const std::string home = "HOME=" + FFolder.Path();
  const std::string runtime = "XDG_RUNTIME_DIR=" + FFolder.Path();
  const auto sink = [](const std::string& name, const std::string& description,
                       const std::string& format) {
    return "module-null-sink sink_name=" + name +
           " sink_properties=device.description=" + description + " norewinds=1 " + format;
  };
  // Each null sink has a monitor source that carries what it plays. mic("mic", "speakers", ...)
  // gives "master=speakers.monitor", so "mic" hears "speakers".
  const auto mic = [](const std::string& name, const std::string& master,
                      const std::string& description) {
    return "module-remap-source source_name=" + name + " master=" + master +
           ".monitor source_properties=device.description=" + description;
  };
  // The -L modules load in the order given: the sinks must come before the microphones, which name
  // their monitors. -n leaves out the default script, so that only these modules load.
  FDaemon = std::make_unique<TProcess>(
      std::vector<std::string>{"env",
                               home,
                               runtime,
                               "pulseaudio",
                               "-n",
                               "--daemonize=no",
                               "--exit-idle-time=-1",
                               "--use-pid-file=no",
                               "--disable-shm=yes",
                               "--log-target=stderr",
                               "--log-level=error",
                               "-L",
                               "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                               "-L",
                               sink("speakers", "Speakers", kSpeakerFormat),
                               "-L",
                               sink("phones", "Phones", ""),
                               "-L",
                               mic("mic", "speakers", "Microphone"),
                               "-L",
                               mic("mic2", "phones", "Headset")});
  if (!PumpUntil([&] { return std::filesystem::exists(socket); })) {
    throw std::runtime_error("The sound server does not start");
  }
  // Pactl passes FAddress itself, so it works before PULSE_SERVER is set below. The variable
  // changes last: a constructor that throws earlier leaves the environment as it was.
  Pactl({"set-default-sink", "speakers"});
  Pactl({"set-default-source", "mic"});
  setenv("PULSE_SERVER", FAddress.c_str(), 1);
}

TPulseServer::~TPulseServer() {
  setenv("PULSE_SERVER", "unix:/nonexistent", 1);  // as IsolateEnvironment left it; DISPLAY stays
  FDaemon.reset();
}

std::vector<std::string> TPulseServer::Client(const std::vector<std::string>& command) const {
  // Going through env sets the variable for this one command: {"pactl", "info"} becomes env
  // PULSE_SERVER=unix:... pactl info.
  std::vector<std::string> words = {"env", "PULSE_SERVER=" + FAddress};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

std::string TPulseServer::Pactl(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command = {"pactl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(Client(command));
}

void TPulseServer::Play(const std::string& file, const std::string& sink) const {
  RunCommand(Client({"paplay", "--device=" + sink, file}));
}

std::string TPulseServer::MakeWav(const std::string& name, int rate, int bits, int channels,
                                  const std::string& effect) const {
  const std::string file = FFolder.File(name);
  // WAV files hold 8-bit samples unsigned and 16-bit ones signed. The effect is not quoted, so
  // that the shell splits it: "synth 2 sine 500" reaches sox as four arguments.
  RunShell("sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
           std::to_string(channels) + " -e " + (bits == 8 ? "unsigned" : "signed") + " " + file +
           " " + effect);
  return file;
}

TPulseListener::TPulseListener(const TPulseServer& server, int rate, int bits, int channels,
                               const std::string& sink)
    : FFile(server.Folder().File("heard-" + sink + ".raw")) {
  FRecorder = std::make_unique<TProcess>(
      server.Client({"parec", "--device=" + sink + ".monitor", "--latency-msec=20", "--raw",
                     "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels),
                     std::string("--format=") + (bits == 8 ? "u8" : "s16le"), FFile}));
  // It listens once the file is there.
  if (!PumpUntil([&] { return std::filesystem::exists(FFile); })) {
    throw std::runtime_error("parec does not start");
  }
}

TPulseListener::~TPulseListener() = default;

std::string TPulseListener::Stop() {
  // SIGINT lets parec finish its file, where SIGKILL could lose the tail. The wait must come
  // before the read, or the file might still be growing.
  FRecorder->Signal(SIGINT);
  FRecorder->Wait();
  return ReadFile(FFile);
}

}  // namespace vidpack::test
