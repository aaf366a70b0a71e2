// A camera in a process of its own: plays an RTSP stream with its sound through FFmpeg, looks for
// motion in it and pushes picture and sound to a media server for one receiver. It says "picture",
// "sound" and "motion" once each as they first come, and stops when it is interrupted.
// Usage: whole_camera URL SERVER-PORT SENDER-GUID RECEIVER-GUID
#include <vidpack/vidpack.h>

#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <iostream>

namespace {

std::atomic<bool> gStop = false;

void OnSignal(int) { gStop = true; }

// Says `word` the first time only; from any thread.
void SayOnce(std::atomic<bool>& said, const char* word) {
  if (!said.exchange(true)) std::cout << word << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "Usage: whole_camera URL SERVER-PORT SENDER-GUID RECEIVER-GUID" << std::endl;
    return 2;
  }
  QCoreApplication app(argc, argv);
  const vidpack::TPackage package;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  std::atomic<bool> picture = false;
  std::atomic<bool> sound = false;
  std::atomic<bool> motion = false;
  vidpack::TZVCamera camera;
  camera.SetDeviceType(vidpack::zvdtRTSP);
  camera.SetVideoFormat(vidpack::zvvfH264);
  camera.SetURL(argv[1]);
  camera.OnGetImage = [&](vidpack::TObject*, vidpack::TZVMBitmap&) { SayOnce(picture, "picture"); };
  camera.OnGetRegions = [&](vidpack::TObject*, vidpack::TZVMBitmap&,
                            vidpack::TZVMotionDetector& detector) {
    if (!detector.Regions().empty()) SayOnce(motion, "motion");
  };
  vidpack::TZVCamSound camSound;
  camSound.SetCamera(&camera);
  camSound.OnGetAudio = [&](auto&&...) { SayOnce(sound, "sound"); };

  vidpack::TZVCamSender sender;
  sender.SetProtocol(vidpack::zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(std::atoi(argv[2]));
  sender.SetGUIDFrom(argv[3]);
  sender.SetVideoSource(&camera);
  sender.SetAudioSource(&camSound);
  sender.SetActive(true);
  sender.SendCmd(vidpack::TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", argv[4]));
  sender.WaitForSendCmd();
  camera.PlayVideoStream();

  vidpack::TTimer watch;
  watch.SetInterval(100);
  watch.OnTimer = [&](vidpack::TObject*) {
    if (gStop) app.quit();
  };
  watch.SetEnabled(true);
  const int result = app.exec();
  camera.Abort();
  camera.WaitForVideoStream();
  sender.SetActive(false);
  camSound.SetCamera(nullptr);
  std::cout << "stopped" << std::endl;
  return result;
}
