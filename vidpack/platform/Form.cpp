/*
 * Wraps Qt widgets as a modal form and its fields. Each object owns its widget, while Qt's parent
 * link places a field's widget inside that of its parent. Destroying a field takes its widget out
 * of the parent; if the parent went first, Qt would delete the child widget and the field would
 * then delete it again. ShowModal runs a nested event loop, which Close or a button with a result
 * ends.
 */
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Form.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/Math.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vidpack {
namespace {

// At 144 pixels an inch, 100 becomes 100 * 144 / 96 = 150.
int Scaled(int value) { return MulDiv(value, ScreenPixelsPerInch(), 96); }

std::unique_ptr<QWidget> MakeDialog() {
  if (!HasWidgetApplication()) throw EOutOfResources("A dialog needs a QApplication");
  return std::make_unique<QDialog>();
}

// The slot refers to the event and does not copy it, so a handler assigned after the constructor
// is still called. The event must therefore stay alive as long as clicks can arrive.
void RaiseOnClick(QAbstractButton& button, TObject* sender, const TNotifyEvent& event) {
  QObject::connect(&button, &QAbstractButton::clicked,
                   [sender, &event] { CallAndReport([&] { event(sender); }); });
}

}  // namespace

bool HasWidgetApplication() {
  // Also false before an application object exists, since qobject_cast of null gives null.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

TFormControl::TFormControl(std::unique_ptr<QWidget> widget) : FWidget(std::move(widget)) {
  AssertMainThread();
}

TFormControl::TFormControl(std::unique_ptr<QWidget> widget, TFormControl& parent,
                           const TRect& bounds)
    : FWidget(std::move(widget)) {
  AssertMainThread();
  FWidget->setParent(parent.Widget());
  FWidget->setGeometry(Scaled(bounds.Left), Scaled(bounds.Top), Scaled(bounds.Width()),
                       Scaled(bounds.Height()));
}

TFormControl::~TFormControl() = default;

// The number is stored as a property of the widget, so each call can rebuild the chain from all
// the siblings that have one. With 2, 0 and 1 on A, B and C, the links are B to C, then C to A.
void TFormControl::SetTabOrder(int value) {
  static constexpr const char* kTabOrder = "vidpackTabOrder";
  FWidget->setProperty(kTabOrder, value);
  QWidget* const parent = FWidget->parentWidget();
  if (!parent) return;
  std::vector<std::pair<int, QWidget*>> ordered;
  for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (const QVariant order = sibling->property(kTabOrder); order.isValid())
      ordered.emplace_back(order.toInt(), sibling);
  }
  // Stable, so that equal numbers keep the order of the parent's child list.
  std::ranges::stable_sort(ordered, {}, &std::pair<int, QWidget*>::first);
  for (size_t i = 1; i < ordered.size(); ++i)
    QWidget::setTabOrder(ordered[i - 1].second, ordered[i].second);
}

TForm::TForm(TSize clientSize) : TFormControl(MakeDialog()) {
  Widget()->setFixedSize(Scaled(clientSize.Width), Scaled(clientSize.Height));
  // Otherwise closing the form could end the program when no other window is open.
  Widget()->setAttribute(Qt::WA_QuitOnClose, false);
  SetFont(FFont);
}

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& value) {
  Widget()->setWindowTitle(QString::fromStdString(value));
}

// FFont keeps the unscaled value, so that Font gives back what was set, and setting that again
// does not scale it twice.
void TForm::SetFont(const TFont& value) {
  FFont = value;
  TFont scaled = value;
  scaled.Height = Scaled(value.Height);
  Widget()->setFont(scaled.ToQFont());
}

TModalResult TForm::ShowModal() {
  // That window does not become the parent: it could be deleted meanwhile and take the form along.
  if (const QWidget* active = QApplication::activeWindow()) {
    // With the active window's centre at (500, 400) and a form of 200 x 100, whose own centre is
    // (99, 49), the form goes to (401, 351).
    Widget()->move(active->frameGeometry().center() - Widget()->rect().center());
  }
  return As<QDialog>().exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TForm::Close(TModalResult result) {
  // Any result but mrOk, mrNone included, makes ShowModal return mrCancel.
  As<QDialog>().done(result == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

TLabel::TLabel(TFormControl& parent, const TRect& bounds, TFormControl* focusControl)
    : TFormControl(std::make_unique<QLabel>(), parent, bounds) {
  // A caption that contains tags is shown as written, not as rich text.
  As<QLabel>().setTextFormat(Qt::PlainText);
  if (focusControl) As<QLabel>().setBuddy(focusControl->Widget());
}

std::string TLabel::Caption() const { return As<QLabel>().text().toStdString(); }

void TLabel::SetCaption(const std::string& value) {
  As<QLabel>().setText(QString::fromStdString(value));
}

TEdit::TEdit(TFormControl& parent, const TRect& bounds)
    : TFormControl(std::make_unique<QLineEdit>(), parent, bounds) {}

std::string TEdit::Text() const { return As<QLineEdit>().text().toStdString(); }

void TEdit::SetText(const std::string& value) {
  As<QLineEdit>().setText(QString::fromStdString(value));
}

bool TEdit::Masked() const { return As<QLineEdit>().echoMode() == QLineEdit::Password; }

void TEdit::SetMasked(bool value) {
  As<QLineEdit>().setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
}

TButton::TButton(TFormControl& parent, const TRect& bounds, TModalResult result)
    : TFormControl(std::make_unique<QPushButton>(), parent, bounds) {
  auto& button = As<QPushButton>();
  button.setDefault(result == mrOk);
  RaiseOnClick(button, this, OnClick);
  // Connected after OnClick, and Qt calls slots in the order of their connection, so the handler
  // runs before the dialog closes.
  if (auto* dialog = qobject_cast<QDialog*>(button.window()); dialog && result != mrNone) {
    QObject::connect(&button, &QPushButton::clicked, dialog,
                     result == mrOk ? &QDialog::accept : &QDialog::reject);
  }
}

std::string TButton::Caption() const { return As<QPushButton>().text().toStdString(); }

void TButton::SetCaption(const std::string& value) {
  As<QPushButton>().setText(QString::fromStdString(value));
}

TSpeedButton::TSpeedButton(TFormControl& parent, const TRect& bounds)
    : TFormControl(std::make_unique<QToolButton>(), parent, bounds) {
  As<QToolButton>().setCheckable(true);
  Widget()->setFocusPolicy(Qt::NoFocus);
  RaiseOnClick(As<QToolButton>(), this, OnClick);
}

bool TSpeedButton::Down() const { return As<QToolButton>().isChecked(); }

// The drawing's darkness becomes opacity: black 0 is inverted to 255 and shows the full text
// colour, white 255 becomes 0 and vanishes, and a grey of 100 gives 155, which keeps smooth edges
// smooth. The colour is read from the palette now, so a later palette change does not reach the
// icon.
void TSpeedButton::SetGlyph(const TBitmap& glyph) {
  QImage coverage = glyph.Image().convertToFormat(QImage::Format_Grayscale8);
  coverage.invertPixels();
  QImage icon(coverage.size(), QImage::Format_ARGB32_Premultiplied);
  icon.fill(Widget()->palette().color(QPalette::ButtonText));
  icon.setAlphaChannel(coverage);
  As<QToolButton>().setIcon(QPixmap::fromImage(icon));
}

}  // namespace vidpack
