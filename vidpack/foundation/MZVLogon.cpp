#include <vidpack/foundation/MZVLogon.h>

namespace vidpack {
namespace {

// Drawn, so that it needs no symbol font; large, so that it is smooth when scaled down.
TBitmap EyeGlyph() {
  TBitmap glyph(128, 80);
  TCanvas& canvas = glyph.Canvas();
  canvas.Pen.Width = 9;
  canvas.Ellipse({6, 8, 122, 72});
  canvas.Brush.Color = clBlack;
  canvas.Ellipse({48, 24, 80, 56});
  return glyph;
}

}  // namespace

TfrmZVLogin::TfrmZVLogin() : TForm({376, 128}) {
  txtPassword.SetMasked(true);
  btnHidePassword.SetGlyph(EyeGlyph());
  btnHidePassword.OnClick = [this](TObject*) { txtPassword.SetMasked(!btnHidePassword.Down()); };
  Localize(zvmlEnglish);
}

void TfrmZVLogin::Localize(TZVMLanguage language) {
  TFont font = Font();
  font.Charset = ZVMGetCharset(language);
  SetFont(font);
  SetCaption(ZVMGetMessage(language, zvmm_ld_Caption));
  lblUsername.SetCaption(ZVMGetMessage(language, zvmm_ld_Username));
  lblPassword.SetCaption(ZVMGetMessage(language, zvmm_ld_Password));
  btnOK.SetCaption(ZVMGetMessage(language, zvmm_dlg_OK));
  btnCancel.SetCaption(ZVMGetMessage(language, zvmm_dlg_Cancel));
}

}  // namespace vidpack
