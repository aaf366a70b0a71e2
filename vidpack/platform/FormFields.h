// More kinds of field for forms: pages, track bars and check boxes. Main thread.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Form.h>

#include <memory>
#include <vector>

namespace vidpack {

class VIDPACK_EXPORT TTabSheet : public TFormControl {
 private:
  friend class TPageControl;
  TTabSheet();
};

// Pages with tabs; the first page shows first.
class VIDPACK_EXPORT TPageControl : public TFormControl {
 public:
  TPageControl(TFormControl& parent, const TRect& bounds);

  TTabSheet& AddPage(const std::string& caption);
  void SetPageCaption(const TTabSheet& page, const std::string& caption);
  void SetActivePageIndex(int index);

 private:
  friend class TTabSheet;
  std::vector<std::unique_ptr<TTabSheet>> FPages;
};

// A horizontal slider without tick marks.
class VIDPACK_EXPORT TTrackBar : public TFormControl {
 public:
  TTrackBar(TFormControl& parent, const TRect& bounds);

  // Either order of the two is taken.
  void SetRange(int min, int max);
  int Position() const;
  void SetPosition(int value);
  void SetLineSize(int value);
  void SetPageSize(int value);
  bool Enabled() const;
  void SetEnabled(bool value);
  // Without the slider the bar shows no value.
  void SetSliderVisible(bool value);

  // At every change of the position, also those that the program makes.
  TNotifyEvent OnChange;
};

class VIDPACK_EXPORT TCheckBox : public TFormControl {
 public:
  TCheckBox(TFormControl& parent, const TRect& bounds);

  void SetCaption(const std::string& value);
  bool Checked() const;
  // Raises nothing.
  void SetChecked(bool value);
  bool Enabled() const;
  void SetEnabled(bool value);

  // Only when the user changes it.
  TNotifyEvent OnClick;
};

// Gives a field the keyboard, and draws one at once.
VIDPACK_EXPORT void FocusOn(TFormControl& field);
VIDPACK_EXPORT void RepaintNow(TFormControl& field);

}  // namespace vidpack
