// Shows the property form of a camera's web camera. Put it beside a camera and call Execute.
#pragma once

#include <vidpack/camera/MZVCamera.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// Main thread, under a QApplication.
class VIDPACK_EXPORT TZVWebCamDialog : public TComponent {
 public:
  explicit TZVWebCamDialog(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TZVWebCamDialog() override;

  TZVCamera* Camera() const { return FCamera; }
  void SetCamera(TZVCamera* value);
  TZVMLanguage Language() const { return FLanguage; }
  void SetLanguage(TZVMLanguage value) { FLanguage = value; }

  // Shows the form until the user closes it: OK keeps the changes, anything else puts every value
  // back. False, with nothing shown, unless the camera plays a chosen web camera; else true, after
  // OK and after Cancel alike.
  bool Execute();

 protected:
  void Notification(TComponent* component) override;

 private:
  TZVCamera* FCamera = nullptr;
  TZVMLanguage FLanguage = zvmlEnglish;
};

}  // namespace vidpack
