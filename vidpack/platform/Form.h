// Modal dialogs and the few kinds of field that they hold. Main thread, under a QApplication.
// Places and sizes are given for 96 pixels an inch, and scaled to the screen.
#pragma once

#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Graphics.h>

class QWidget;

namespace vidpack {

// False under a QCoreApplication or a QGuiApplication, where no form can be made.
VIDPACK_EXPORT bool HasWidgetApplication();

// A widget that others can be placed on. Fields must go before their parent, as members of a form
// do.
class VIDPACK_EXPORT TFormControl : public TObject {
 public:
  ~TFormControl() override;
  TFormControl(const TFormControl&) = delete;
  TFormControl& operator=(const TFormControl&) = delete;

  QWidget* Widget() const { return FWidget.get(); }
  // Its place in Tab's road among the controls of its parent that were given one, the lowest
  // first; the others keep the order in which they were made.
  void SetTabOrder(int value);

 protected:
  explicit TFormControl(std::unique_ptr<QWidget> widget);
  TFormControl(std::unique_ptr<QWidget> widget, TFormControl& parent, const TRect& bounds);

  template <class TWidget>
  TWidget& As() const {
    return static_cast<TWidget&>(*FWidget);
  }

 private:
  std::unique_ptr<QWidget> FWidget;
};

enum TModalResult : uint8_t { mrNone, mrOk, mrCancel };

class VIDPACK_EXPORT TForm : public TFormControl {
 public:
  explicit TForm(TSize clientSize);

  std::string Caption() const;
  void SetCaption(const std::string& value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& value);

  // Shows it over the middle of the active window and runs the Qt loop until it is closed. Escape
  // and the close box give mrCancel.
  TModalResult ShowModal();
  // Ends ShowModal.
  void Close(TModalResult result);

 private:
  TFont FFont;
};

class VIDPACK_EXPORT TLabel : public TFormControl {
 public:
  // The shortcut letter of the caption moves the focus to `focusControl`.
  TLabel(TFormControl& parent, const TRect& bounds, TFormControl* focusControl = nullptr);

  std::string Caption() const;
  void SetCaption(const std::string& value);
};

class VIDPACK_EXPORT TEdit : public TFormControl {
 public:
  TEdit(TFormControl& parent, const TRect& bounds);

  std::string Text() const;
  void SetText(const std::string& value);
  // Shows a black circle for each character.
  bool Masked() const;
  void SetMasked(bool value);
};

class VIDPACK_EXPORT TButton : public TFormControl {
 public:
  // A button with a result closes its form; the one with mrOk also answers Enter.
  TButton(TFormControl& parent, const TRect& bounds, TModalResult result = mrNone);

  std::string Caption() const;
  void SetCaption(const std::string& value);

  TNotifyEvent OnClick;
};

// Goes down at one click and up at the next, and never takes the focus.
class VIDPACK_EXPORT TSpeedButton : public TFormControl {
 public:
  TSpeedButton(TFormControl& parent, const TRect& bounds);

  bool Down() const;
  // A black drawing on white, which is shown in the colour of button texts.
  void SetGlyph(const TBitmap& glyph);

  TNotifyEvent OnClick;
};

}  // namespace vidpack
