#include <vidpack/camera/MZVWebCamDlg.h>
#include <vidpack/devices/MZVWebCamPropFrm.h>

namespace vidpack {

TZVWebCamDialog::~TZVWebCamDialog() {
  BeginDestroy();
  SetCamera(nullptr);
}

void TZVWebCamDialog::SetCamera(TZVCamera* value) {
  if (value != FCamera) Relink(FCamera, value);
}

void TZVWebCamDialog::Notification(TComponent* component) {
  if (component == FCamera) FCamera = nullptr;
}

bool TZVWebCamDialog::Execute() {
  if (!FCamera || FCamera->DeviceType() != zvdtWebCamera || FCamera->GetVideoDeviceIndex() < 0)
    return false;
  TZVCustomWebCam* webCam = FCamera->WebCamDevice();
  if (!webCam || !HasWidgetApplication()) return false;
  TfrmZVWebCamPropertiesWin form;
  form.Init(*webCam, FCamera->GetVideoDeviceList(FCamera->GetVideoDeviceIndex()), FLanguage);
  form.Execute();
  return true;
}

}  // namespace vidpack
