// The form on which a user sets a web camera's image and camera controls. Every change reaches the
// device at once; closing without OK puts back what was in force when the form opened.
#pragma once

#include <vidpack/devices/MZVCustomWebCam.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/FormFields.h>

namespace vidpack {

// Main thread. The device may stream meanwhile.
class VIDPACK_EXPORT TfrmZVWebCamPropertiesWin : public TForm {
 public:
  TfrmZVWebCamPropertiesWin();

  // Reads the device before anything shows. `caption` names the device.
  void Init(TZVCustomWebCam& webCam, const std::string& caption, TZVMLanguage language);
  void Localize(TZVMLanguage language);
  // Restores the device unless OK was chosen.
  TModalResult Execute();

  // The row of a property; null for a property that has none.
  TTrackBar* TrackBar(TZVWebCamProperty property) const { return FRows[property].Track; }
  TCheckBox* AutoCheckBox(TZVWebCamProperty property) const { return FRows[property].Auto; }
  TLabel* ValueLabel(TZVWebCamProperty property) const { return FRows[property].Value; }

  TPageControl pc{*this, Bounds(8, 8, 598, 384)};
  TTabSheet& tsVideoProcAmp;
  TTabSheet& tsCamControl;
  TCheckBox cbColorEnable;
  TButton btnVPADefault;
  TButton btnCCDefault;
  TLabel lblVPAAuto;
  TLabel lblCCAuto;
  TButton btnOK{*this, Bounds(400, 398, 100, 25), mrOk};
  TButton btnCancel{*this, Bounds(506, 398, 100, 25), mrCancel};

 private:
  struct TRowControls {
    std::unique_ptr<TTrackBar> TrackOwned;
    std::unique_ptr<TCheckBox> AutoOwned;
    std::unique_ptr<TLabel> CaptionOwned;
    std::unique_ptr<TLabel> ValueOwned;
  };
  struct TRow {
    TTrackBar* Track = nullptr;
    TCheckBox* Auto = nullptr;
    TLabel* Caption = nullptr;
    TLabel* Value = nullptr;
  };

  void AddRow(TTabSheet& page, int row, TZVWebCamProperty property);
  void UpdateUI();
  void ShowUnusable(TZVWebCamProperty property);
  void TrackBarChanged(TZVWebCamProperty property);
  void AutoClicked(TZVWebCamProperty property);
  void SetDefaults(TZVWebCamProperty first, TZVWebCamProperty last);
  void StoreInitialValues();
  void RestoreInitialValues();

  bool FUpdatingUI = false;
  bool FItsOK = false;
  TZVCustomWebCam* FWebCam = nullptr;
  std::array<TRow, kWebCamPropertyCount> FRows{};
  std::array<int, kWebCamPropertyCount> FInitialValues{};
  std::array<bool, kWebCamPropertyCount> FInitialAuto{};
  std::vector<TRowControls> FOwned;  // last, so that the fields go before their pages
};

}  // namespace vidpack
