// Asks for a user name and a password when a camera refuses a stream and the host has no handler.
#pragma once

#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Form.h>

namespace vidpack {

class VIDPACK_EXPORT TfrmZVLogin : public TForm {
 public:
  TfrmZVLogin();

  void Localize(TZVMLanguage language);

  // In tab order.
  TEdit txtUsername{*this, Bounds(120, 21, 233, 21)};
  TEdit txtPassword{*this, Bounds(120, 48, 193, 21)};
  TButton btnOK{*this, Bounds(155, 88, 100, 25), mrOk};
  TButton btnCancel{*this, Bounds(258, 88, 100, 25), mrCancel};
  // While it is down the password shows.
  TSpeedButton btnHidePassword{*this, Bounds(320, 48, 33, 22)};
  TLabel lblUsername{*this, Bounds(16, 24, 102, 15), &txtUsername};
  TLabel lblPassword{*this, Bounds(16, 51, 102, 15), &txtPassword};
};

}  // namespace vidpack
