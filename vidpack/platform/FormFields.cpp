/*
 * Adds tab pages, a slider and a check box to the fields of a form, each a thin cover over one Qt
 * widget. The constructors connect Qt's signals to the event members, which are read at each
 * signal, so handlers can be assigned later. Fields go onto a page by taking the sheet from
 * AddPage as their parent.
 */
#include <vidpack/platform/Application.h>
#include <vidpack/platform/FormFields.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>

namespace vidpack {

TTabSheet::TTabSheet() : TFormControl(std::make_unique<QWidget>()) {}

TPageControl::TPageControl(TFormControl& parent, const TRect& bounds)
    : TFormControl(std::make_unique<QTabWidget>(), parent, bounds) {}

TTabSheet& TPageControl::AddPage(const std::string& caption) {
  // The constructor is private to this class and its friend, out of reach for make_unique.
  auto page = std::unique_ptr<TTabSheet>(new TTabSheet());
  // Qt makes the tab widget the parent, yet the sheet still owns its widget. FPages is destroyed
  // before the base class's widget, so the pages leave the tab widget first.
  As<QTabWidget>().addTab(page->Widget(), QString::fromStdString(caption));
  FPages.push_back(std::move(page));
  return *FPages.back();
}

void TPageControl::SetPageCaption(const TTabSheet& page, const std::string& caption) {
  auto& tabs = As<QTabWidget>();
  tabs.setTabText(tabs.indexOf(page.Widget()), QString::fromStdString(caption));
}

void TPageControl::SetActivePageIndex(int index) { As<QTabWidget>().setCurrentIndex(index); }

TTrackBar::TTrackBar(TFormControl& parent, const TRect& bounds)
    : TFormControl(std::make_unique<QSlider>(Qt::Horizontal), parent, bounds) {
  auto& slider = As<QSlider>();
  slider.setTickPosition(QSlider::NoTicks);
  QObject::connect(&slider, &QSlider::valueChanged,
                   [this] { CallAndReport([this] { OnChange(this); }); });
}

// A position outside the new range is moved into it, which raises OnChange: at 80, a range of 0 to
// 50 gives 50.
void TTrackBar::SetRange(int min, int max) {
  As<QSlider>().setRange(std::min(min, max), std::max(min, max));
}

int TTrackBar::Position() const { return As<QSlider>().value(); }
// Qt limits the value to the range, and setting the present value raises nothing.
void TTrackBar::SetPosition(int value) { As<QSlider>().setValue(value); }
void TTrackBar::SetLineSize(int value) { As<QSlider>().setSingleStep(value); }
void TTrackBar::SetPageSize(int value) { As<QSlider>().setPageStep(value); }
bool TTrackBar::Enabled() const { return Widget()->isEnabled(); }
void TTrackBar::SetEnabled(bool value) { Widget()->setEnabled(value); }

void TTrackBar::SetSliderVisible(bool value) {
  // The handle shrinks to nothing; the groove stays.
  Widget()->setStyleSheet(value ? QString()
                                : QStringLiteral("QSlider::groove:horizontal { height: 4px; "
                                                 "background: palette(mid); }"
                                                 "QSlider::handle:horizontal { width: 0px; "
                                                 "background: transparent; border: none; }"));
}

TCheckBox::TCheckBox(TFormControl& parent, const TRect& bounds)
    : TFormControl(std::make_unique<QCheckBox>(), parent, bounds) {
  // Qt emits clicked for the user's action but not for setChecked; toggled would come for both.
  QObject::connect(&As<QCheckBox>(), &QCheckBox::clicked,
                   [this] { CallAndReport([this] { OnClick(this); }); });
}

void TCheckBox::SetCaption(const std::string& value) {
  As<QCheckBox>().setText(QString::fromStdString(value));
}

bool TCheckBox::Checked() const { return As<QCheckBox>().isChecked(); }
void TCheckBox::SetChecked(bool value) { As<QCheckBox>().setChecked(value); }
bool TCheckBox::Enabled() const { return Widget()->isEnabled(); }
void TCheckBox::SetEnabled(bool value) { Widget()->setEnabled(value); }

void FocusOn(TFormControl& field) { field.Widget()->setFocus(); }

// Draws before it returns, so a new text can show even while the caller keeps the event loop
// waiting.
void RepaintNow(TFormControl& field) { field.Widget()->repaint(); }

}  // namespace vidpack
