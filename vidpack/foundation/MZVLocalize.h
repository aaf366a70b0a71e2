// The texts that views and dialogs show, in eight languages. Any thread.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Graphics.h>

#include <array>

namespace vidpack {

enum TZVMLanguage : uint8_t {
  zvmlEnglish,
  zvmlFrench,
  zvmlGerman,
  zvmlRussian,
  zvmlSpanish,
  zvmlPortugueseBr,
  zvmlChineseSimplified,
  zvmlChineseTraditional
};

struct VIDPACK_EXPORT TZVMLanguageStruct {
  uint32_t CodePage;
  TFontCharset Charset;
  int MessageBase;  // a text's number, for hosts that keep tables of their own, is this plus its id
};

inline constexpr std::array<TZVMLanguageStruct, 8> ZVMLanguages = {{
    {1252, 0, 1000},
    {1252, 0, 4000},
    {1252, 0, 3000},
    {1251, 204, 2000},
    {1252, 0, 5000},
    {1252, 0, 6000},
    {936, 134, 7000},
    {950, 136, 8000},
}};

// dlg: any dialog; wcd: the web camera's; ld: the login dialog.
enum TZVMMessageId : uint8_t {
  zvmmEnglishLanguageName,
  zvmmNativeLanguageName,
  zvmmAbort,
  zvmmAborting,
  zvmmAccessingCamera,
  zvmmSenderSent,
  zvmmReceiverReceived,
  zvmmCameraReceived,
  zvmmNoVideo,
  zvmmWebCamera,
  zvmmDesktop,
  zvmmTotal,
  zvmm_dlg_OK,
  zvmm_dlg_Cancel,
  zvmm_dlg_Apply,
  zvmm_dlg_Default,
  zvmm_wcd_Caption,
  zvmm_wcd_VideoProcAmp,
  zvmm_wcd_CameraControl,
  zvmm_wcd_Auto,
  zvmm_wcd_Pan,
  zvmm_wcd_Tilt,
  zvmm_wcd_Roll,
  zvmm_wcd_Zoom,
  zvmm_wcd_Exposure,
  zvmm_wcd_Iris,
  zvmm_wcd_Focus,
  zvmm_wcd_Brightness,
  zvmm_wcd_Contrast,
  zvmm_wcd_Hue,
  zvmm_wcd_Saturation,
  zvmm_wcd_Sharpness,
  zvmm_wcd_Gamma,
  zvmm_wcd_ColorEnable,
  zvmm_wcd_WhiteBalance,
  zvmm_wcd_BacklightCompensation,
  zvmm_wcd_Gain,
  zvmm_ld_Caption,
  zvmm_ld_Username,
  zvmm_ld_Password
};

// "&" marks the shortcut letter, and "%s" the place of a name. Empty when there is no such text.
VIDPACK_EXPORT std::string ZVMGetMessage(TZVMLanguage language, TZVMMessageId id);
VIDPACK_EXPORT TFontCharset ZVMGetCharset(TZVMLanguage language);

}  // namespace vidpack
