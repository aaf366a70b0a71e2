// Compiled against the installed package by scripts/check-names, never run: the calls that a host
// makes by these names, in the form in which it makes them. When a name goes or changes its form,
// this stops compiling.
#include <vidpack/camera/control/MZVFoscamAPI1.h>
#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/vidpack.h>

namespace host {

using namespace vidpack;

// Holds host-style calls whose only test is that they compile. The functions take their objects as
// parameters, so nothing has to be built or connected, and each one covers one area, from messages
// and threads to the media server. Argument counts, reference types and conversions are part of
// what is checked, so tidying a call can weaken it. TOwnThread supplies the derived thread class
// that Threads needs.
class TOwnThread : public TZVBaseThread {
  void Execute() override {}
};

void Messages(const TObject& object) {
  ZVMessages().RegisterMessageHandler2(&object, 1025,
                                       [](TMessage& message) { message.Result = 1; });
  ZVMessages().PostMessage2(&object, 1025, 1, 2);
  ZVMessages().UnRegister2(&object);
}

void Threads(TZVCriticalSection& section, TOwnThread*& thread) {
  if (section.TryEnter_()) section.Release();
  thread->ExecuteFinished();
  // The pointer is an lvalue of the derived type, so a parameter of type TZVBaseThread*& would not
  // accept it.
  ZVMTerminateThreadAndWaitForFreeing(thread, 50);
}

void Camera(TZVCamera& camera, TZVImageWrapper& image, TCustomZVAudioOutput& output) {
  camera.MultiExecute2("http://camera/one.cgi", "http://camera/two.cgi", zvcmdNone);
  const TZVCoderType loads = image.CurCoderTypeL();
  const TZVCoderType saves = image.CurCoderTypeS();
  // The sum has no meaning of its own: it requires that both coder types convert to a number
  // without a cast, which a scoped enum would not do.
  output.AudioTimeInterval = output.AudioLatency + loads + saves;
}

void FoscamFirstGeneration(TZVCamera& camera) {
  using API = TZVFoscamAPI_Ver1;
  // Each function must fit the array's element type, so a changed parameter list stops the build
  // even though nothing here is called.
  const TZVCamAPIGetFunction readers[] = {API::GetNetwork, API::GetDateTime, API::GetWirelessLan,
                                          API::GetADSL, API::GetCameraParameters};
  const TZVCamAPIParseProcedure parsers[] = {API::ParseNetwork, API::ParseCameraParameters};
  const TZVCamAPIURLFunction writers[] = {API::SetNetworkURL, API::SetDecoderURL};
  API::Reboot(camera);
  API::RestoreFactorySettings(camera);
  API::UpgradeFirmware(camera, "firmware.bin");
  API::WirelessLanScan(camera);
  API::GetWirelessLanScanResults(camera);
  const std::string rtsp = GetRTSPUserInfo(camera) + GetRTSPPortText(camera);
  (void)readers, (void)parsers, (void)writers, (void)rtsp;
}

void Parameters(TZVCameraParameters& model) {
  if (std::optional<TZVWirelessNetworkItem> network = model.WirelessLan().CurrentConnection()) {
    TZVWEP wep = network->WEP();
    TZVWEPKeyCollection keys = wep.Keys();
    TZVWEPKey key = keys.AddKey("0123456789", zveb64bits);
    key.SetKey("9876543210");
    TZVWPA wpa = network->WPA();
    wpa.SetShareKey("passphrase");
    // The edited local is handed back through the setter, so the form checked is get, change, set.
    network->SetWEP(wep);
    network->SetWPA(wpa);
  }
  TZVWirelessNetworkCollection& networks = model.WirelessLan().Networks();
  model.WirelessLan().SetNetworks(networks);
  // A non-const reference binds only if the getter returns an lvalue; returning by value would
  // break this line.
  TZVMailAuthentication& login = model.MailService().Authentication();
  login.SetSMTPUser("camera");
  TZVMailReceiverCollection& receivers = model.MailService().Receivers();
  receivers.AddReceiver("me@example.org").SetReceiver("you@example.org");
}

void Player(TZVCustomPlayer& player) {
  player.CreateVideoDevice();
  player.RunVideo();
  player.StopVideo();
  player.SetVolume(player.GetVolume());
}

void MediaServer(TZVMediaServer& server) {
  // Only two arguments are given here, against four in Messages, so the last two parameters must
  // keep their defaults.
  ZVMessages().PostMessage2(&server, WM_ZV_RESTART_SERVER);
  // The values themselves are fixed, for hosts that write the plain number.
  static_assert(WM_ZV_LIMIT_BUFFER == 1025 && WM_ZV_NOT_LIMIT_BUFFER == 1026);
}

}  // namespace host
