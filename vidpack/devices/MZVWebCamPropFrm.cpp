/*
 * Builds a form of two pages with a row of track bar, automatic box, caption and value for each
 * listed camera property, and moves values between these controls and a TZVCustomWebCam. Init must
 * run before Execute: it sets FWebCam and saves the device's values, which Execute writes back
 * unless OK was clicked. A moved bar reaches the device through TrackBarChanged and a clicked box
 * through AutoClicked, and both then show what the device reports. FUpdatingUI marks moves made by
 * the code, which must not be written.
 */
#include <vidpack/devices/MZVWebCamPropFrm.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {
namespace {

// The order here is the order of the rows on the page. Colour enable is in neither list: it has a
// check box of its own and no row.
constexpr TZVWebCamProperty kVideoProcAmpRows[] = {
    zvwcpBrightness, zvwcpContrast, zvwcpHue,          zvwcpSaturation,
    zvwcpSharpness,  zvwcpGamma,    zvwcpWhiteBalance, zvwcpBacklightCompensation,
    zvwcpGain};
constexpr TZVWebCamProperty kCameraControlRows[] = {zvwcpZoom, zvwcpFocus, zvwcpExposure, zvwcpIris,
                                                    zvwcpPan,  zvwcpTilt,  zvwcpRoll};
// The ninth row of the video page has its track bar at 36 + 8 * 31 = 284 and ends at 309, just
// above the colour box at 319. A tenth would run into it.
constexpr int kRowHeight = 31;
// Wide enough for any limits, so that new ones are taken in either order.
constexpr int kWidestLimit = 2147483647;

// Relies on the caption messages standing in the order of the properties, from Pan's on: property
// 3 takes the third message after Pan's.
TZVMMessageId CaptionOf(TZVWebCamProperty property) {
  return static_cast<TZVMMessageId>(int{zvmm_wcd_Pan} + int{property});
}

}  // namespace

TfrmZVWebCamPropertiesWin::TfrmZVWebCamPropertiesWin()
    : TForm({614, 431}),
      tsVideoProcAmp(pc.AddPage("Video Processing Amplifier")),
      tsCamControl(pc.AddPage("Camera Control")),
      cbColorEnable(tsVideoProcAmp, Bounds(24, 319, 97, 17)),
      btnVPADefault(tsVideoProcAmp, Bounds(467, 315, 100, 25)),
      btnCCDefault(tsCamControl, Bounds(467, 315, 100, 25)),
      lblVPAAuto(tsVideoProcAmp, Bounds(528, 16, 40, 15)),
      lblCCAuto(tsCamControl, Bounds(528, 16, 40, 15)) {
  SetCaption("Web Camera Properties");
  for (int row = 0; const auto property : kVideoProcAmpRows)
    AddRow(tsVideoProcAmp, row++, property);
  for (int row = 0; const auto property : kCameraControlRows) AddRow(tsCamControl, row++, property);
  // Tab order: the video page row by row, each track bar and then its box, then the colour box
  // and the button; the camera page its seven track bars, then their seven boxes, then the button.
  int order = 0;
  for (const auto property : kVideoProcAmpRows) {
    FRows[property].Track->SetTabOrder(order++);
    FRows[property].Auto->SetTabOrder(order++);
  }
  cbColorEnable.SetTabOrder(order++);
  btnVPADefault.SetTabOrder(order);
  order = 0;
  for (const auto property : kCameraControlRows) FRows[property].Track->SetTabOrder(order++);
  for (const auto property : kCameraControlRows) FRows[property].Auto->SetTabOrder(order++);
  btnCCDefault.SetTabOrder(order);
  cbColorEnable.SetEnabled(false);
  btnVPADefault.OnClick = [this](TObject*) {
    SetDefaults(zvwcpBrightness, zvwcpGain);
    UpdateUI();
  };
  btnCCDefault.OnClick = [this](TObject*) {
    SetDefaults(zvwcpPan, zvwcpFocus);
    UpdateUI();
  };
  // Execute goes by this flag, so closing the form in any other way counts as a cancel.
  btnOK.OnClick = [this](TObject*) { FItsOK = true; };
  Localize(zvmlEnglish);
}

// FOwned may move its elements when it grows, so the reference to the new one is good only until
// the next AddRow. The controls themselves stay where they are on the heap, which keeps the plain
// pointers in FRows valid; the handlers capture the property and not the row for the same reason.
void TfrmZVWebCamPropertiesWin::AddRow(TTabSheet& page, int row, TZVWebCamProperty property) {
  const int top = kRowHeight * row;
  TRowControls& owned = FOwned.emplace_back();
  owned.TrackOwned = std::make_unique<TTrackBar>(page, Bounds(160, 36 + top, 313, 25));
  owned.AutoOwned = std::make_unique<TCheckBox>(page, Bounds(528, 39 + top, 39, 17));
  owned.CaptionOwned =
      std::make_unique<TLabel>(page, Bounds(24, 40 + top, 134, 15), owned.TrackOwned.get());
  owned.ValueOwned = std::make_unique<TLabel>(page, Bounds(479, 40 + top, 45, 15));
  owned.ValueOwned->SetCaption("-9999");
  FRows[property] = {owned.TrackOwned.get(), owned.AutoOwned.get(), owned.CaptionOwned.get(),
                     owned.ValueOwned.get()};
  owned.TrackOwned->OnChange = [this, property](TObject*) { TrackBarChanged(property); };
  owned.AutoOwned->OnClick = [this, property](TObject*) { AutoClicked(property); };
}

// The form keeps a pointer to the camera, which must therefore outlive its use here. The values
// are stored before the user can touch a control, so they are the ones a cancel brings back.
void TfrmZVWebCamPropertiesWin::Init(TZVCustomWebCam& webCam, const std::string& caption,
                                     TZVMLanguage language) {
  FWebCam = &webCam;
  StoreInitialValues();
  std::string title = ZVMGetMessage(language, zvmm_wcd_Caption);
  // Only the first %s is replaced: "Settings of %s" with the caption "Front" becomes "Settings of
  // Front". A title without the mark is shown as it is.
  if (const size_t at = title.find("%s"); at != std::string::npos) title.replace(at, 2, caption);
  SetCaption(title);
  UpdateUI();
  Localize(language);
}

void TfrmZVWebCamPropertiesWin::Localize(TZVMLanguage language) {
  TFont font = Font();
  font.Charset = ZVMGetCharset(language);
  SetFont(font);
  for (int i = 0; i < kWebCamPropertyCount; ++i) {
    if (FRows[i].Caption)
      FRows[i].Caption->SetCaption(
          ZVMGetMessage(language, CaptionOf(static_cast<TZVWebCamProperty>(i))));
  }
  btnOK.SetCaption(ZVMGetMessage(language, zvmm_dlg_OK));
  btnCancel.SetCaption(ZVMGetMessage(language, zvmm_dlg_Cancel));
  btnVPADefault.SetCaption(ZVMGetMessage(language, zvmm_dlg_Default));
  btnCCDefault.SetCaption(ZVMGetMessage(language, zvmm_dlg_Default));
  lblVPAAuto.SetCaption(ZVMGetMessage(language, zvmm_wcd_Auto));
  lblCCAuto.SetCaption(ZVMGetMessage(language, zvmm_wcd_Auto));
  cbColorEnable.SetCaption(ZVMGetMessage(language, zvmm_wcd_ColorEnable));
  pc.SetPageCaption(tsVideoProcAmp, ZVMGetMessage(language, zvmm_wcd_VideoProcAmp));
  pc.SetPageCaption(tsCamControl, ZVMGetMessage(language, zvmm_wcd_CameraControl));
}

TModalResult TfrmZVWebCamPropertiesWin::Execute() {
  // Cleared for each showing, so an OK from an earlier one does not keep a later cancel from
  // restoring.
  FItsOK = false;
  FocusOn(*FRows[zvwcpBrightness].Track);
  const TModalResult result = ShowModal();
  if (!FItsOK) RestoreInitialValues();
  return result;
}

void TfrmZVWebCamPropertiesWin::ShowUnusable(TZVWebCamProperty property) {
  const TRow& row = FRows[property];
  row.Track->SetEnabled(false);
  row.Track->SetSliderVisible(false);
  row.Auto->SetEnabled(false);
  row.Value->SetCaption(" ");
}

void TfrmZVWebCamPropertiesWin::UpdateUI() {
  // Setting a range or position may fire OnChange, and with this flag up TrackBarChanged shows the
  // value without writing it. The scope exit lowers it again even if a call throws.
  FUpdatingUI = true;
  const TScopeExit done([this] { FUpdatingUI = false; });
  const TZVWebCamProperties available = FWebCam->GetAvailableProperties();
  for (int i = 0; i < kWebCamPropertyCount; ++i) {
    const auto property = static_cast<TZVWebCamProperty>(i);
    const TRow& row = FRows[property];
    if (!row.Track) continue;
    if (!available.Contains(property)) {
      ShowUnusable(property);
      continue;
    }
    // Going from 0..255 straight to 2000..10000 would put the minimum above the old maximum for a
    // moment.
    row.Track->SetRange(-kWidestLimit, kWidestLimit);
    try {
      const TZVWebCamPropertyInfo range = FWebCam->GetPropertyRange(property);
      row.Track->SetEnabled(true);
      row.Track->SetSliderVisible(true);
      row.Track->SetRange(range.MinValue, range.MaxValue);
      row.Track->SetLineSize(range.Step);
      // A page is five steps: a step of 4 gives a page of 20.
      row.Track->SetPageSize(5 * range.Step);
      row.Track->SetPosition(FWebCam->GetPropertyValue(property));
      // The box's state must be settled before TrackBarChanged runs, since that reads the
      // automatic mode only for an enabled box.
      row.Auto->SetEnabled(range.ControlMode == 3);
      TrackBarChanged(property);
      if (row.Auto->Enabled()) row.Auto->SetChecked(FWebCam->GetPropertyAutoMode(property));
    } catch (const std::exception&) {
      ShowUnusable(property);  // a property that cannot be read makes its row unusable
    }
  }
  // Stays false if the property is missing or its reading throws, so the box never takes clicks
  // for a value that is not known.
  bool colorEnabled = false;
  if (available.Contains(zvwcpColorEnable)) {
    try {
      cbColorEnable.SetChecked(FWebCam->GetPropertyValue(zvwcpColorEnable) != 0);
      colorEnabled = true;
    } catch (const std::exception&) {
    }
  }
  cbColorEnable.SetEnabled(colorEnabled);
}

void TfrmZVWebCamPropertiesWin::TrackBarChanged(TZVWebCamProperty property) {
  const TRow& row = FRows[property];
  if (!row.Track->Enabled() || !FWebCam) return;
  // Only the user's moves are written, so that showing a value never switches automatic off.
  if (!FUpdatingUI) FWebCam->SetPropertyValue(property, row.Track->Position());
  // Read back instead of taken from the bar, so the label shows what the device holds now.
  row.Value->SetCaption(std::to_string(FWebCam->GetPropertyValue(property)));
  RepaintNow(*row.Value);
  if (row.Auto->Enabled()) row.Auto->SetChecked(FWebCam->GetPropertyAutoMode(property));
}

void TfrmZVWebCamPropertiesWin::AutoClicked(TZVWebCamProperty property) {
  const TRow& row = FRows[property];
  if (!row.Auto->Enabled() || !FWebCam) return;
  FWebCam->SetPropertyAutoMode(property, row.Auto->Checked());
  // The old state is put back, not plain false, so a call from within UpdateUI leaves that one's
  // guard up. While it is up, the bar follows the device's value without writing it, which could
  // end the automatic mode just chosen.
  const bool wasUpdating = std::exchange(FUpdatingUI, true);
  const TScopeExit done([this, wasUpdating] { FUpdatingUI = wasUpdating; });
  row.Track->SetPosition(FWebCam->GetPropertyValue(property));
  TrackBarChanged(property);
}

// Walks all enum values from first to last, so the callers depend on the order of the enum. The
// value goes before the automatic mode, because writing a value may switch automatic off.
void TfrmZVWebCamPropertiesWin::SetDefaults(TZVWebCamProperty first, TZVWebCamProperty last) {
  const TZVWebCamProperties available = FWebCam->GetAvailableProperties();
  for (int i = first; i <= last; ++i) {
    const auto property = static_cast<TZVWebCamProperty>(i);
    if (!available.Contains(property)) continue;
    FWebCam->SetPropertyValue(property, FWebCam->GetPropertyDefaultValue(property));
    if (FRows[property].Auto && FRows[property].Auto->Enabled())
      FWebCam->SetPropertyAutoMode(property, true);
  }
}

// Takes in every available property, also one without a row such as colour enable.
void TfrmZVWebCamPropertiesWin::StoreInitialValues() {
  const TZVWebCamProperties available = FWebCam->GetAvailableProperties();
  for (const auto property : available.Members()) {
    try {
      FInitialValues[property] = FWebCam->GetPropertyValue(property);
      FInitialAuto[property] = FWebCam->GetPropertyAutoMode(property);
    } catch (const std::exception&) {
    }
  }
}

void TfrmZVWebCamPropertiesWin::RestoreInitialValues() {
  const TZVWebCamProperties available = FWebCam->GetAvailableProperties();
  for (const auto property : available.Members()) {
    try {
      // Value first, then mode: the other way round the write could undo an automatic mode just
      // restored.
      FWebCam->SetPropertyValue(property, FInitialValues[property]);
      FWebCam->SetPropertyAutoMode(property, FInitialAuto[property]);
    } catch (const std::exception&) {
      // one that cannot be put back must not keep the others from it
    }
  }
}

}  // namespace vidpack
