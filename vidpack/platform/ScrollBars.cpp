#include <vidpack/platform/Control.h>
#include <vidpack/platform/ScrollBars.h>

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

namespace vidpack {
namespace {

constexpr int kLineStep = 20;     // pixels an arrow of a bar moves
constexpr int kWheelNotch = 120;  // eighths of a degree in one step of a wheel
constexpr int kLinesANotch = 3;

}  // namespace

// The two bars are the widget's own children.
class TControlScrollBars::TBars : public QObject {
 public:
  TBars(TControlScrollBars& owner, TControl& control)
      : Owner(owner),
        Control(control),
        Widget(*control.Widget()),
        Horz(MakeBar(Qt::Horizontal)),
        Vert(MakeBar(Qt::Vertical)) {
    Widget.installEventFilter(this);
  }

  // The host may have deleted the widget, and the bars with it, before the control goes.
  ~TBars() override {
    if (!Alive) return;
    Widget.removeEventFilter(this);
    delete Horz.data();
    delete Vert.data();
  }

  int Thickness() const { return Widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

  // Which bars the content needs: each one takes room from the other side.
  void Layout() {
    if (!Has()) return;
    const QSize area = Widget.size();
    const int thickness = Thickness();
    bool vert = Content.Height > area.height();
    bool horz = Content.Width > area.width() - (vert ? thickness : 0);
    vert = Content.Height > area.height() - (horz ? thickness : 0);
    horz = Content.Width > area.width() - (vert ? thickness : 0);
    const int shownWidth = std::max(0, area.width() - (vert ? thickness : 0));
    const int shownHeight = std::max(0, area.height() - (horz ? thickness : 0));
    const QPoint was = Position();
    {
      const QSignalBlocker quietH(Horz), quietV(Vert);
      Place(*Horz, horz, Content.Width, shownWidth,
            QRect(0, area.height() - thickness, shownWidth, thickness));
      Place(*Vert, vert, Content.Height, shownHeight,
            QRect(area.width() - thickness, 0, thickness, shownHeight));
    }
    if (Position() != was) Moved();
  }

  bool Has() const { return Horz && Vert; }
  QPoint Position() const { return Has() ? QPoint(Horz->value(), Vert->value()) : QPoint(); }

  void Moved() {
    if (Position() == Reported) return;
    Reported = Position();
    Owner.OnScroll(&Control);
  }

  TControlScrollBars& Owner;
  TControl& Control;
  QWidget& Widget;
  QPointer<QWidget> Alive{&Widget};
  const QPointer<QScrollBar> Horz;
  const QPointer<QScrollBar> Vert;
  TSize Content;
  QPoint Reported;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &Widget && event->type() == QEvent::Resize) Layout();
    return false;
  }

 private:
  QScrollBar* MakeBar(Qt::Orientation orientation) {
    auto* bar = new QScrollBar(orientation, &Widget);
    bar->setSingleStep(kLineStep);
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this] { Moved(); });
    return bar;
  }

  static void Place(QScrollBar& bar, bool shown, int content, int length, const QRect& where) {
    bar.setRange(0, shown ? content - length : 0);
    bar.setPageStep(std::max(1, length));
    if (shown) {
      // A native window from its first showing on, so that it stays above an OpenGL surface
      // that the control draws through. Made so earlier, it would turn the control native
      // while it had no need.
      bar.setAttribute(Qt::WA_NativeWindow);
      bar.setGeometry(where);
      bar.raise();
    }
    bar.setVisible(shown);
  }
};

TControlScrollBars::TControlScrollBars(TControl& control)
    : FBars(std::make_unique<TBars>(*this, control)) {}

TControlScrollBars::~TControlScrollBars() = default;

TSize TControlScrollBars::ContentSize() const { return FBars->Content; }

void TControlScrollBars::SetContentSize(TSize size) {
  size = {std::max(size.Width, 0), std::max(size.Height, 0)};
  if (size == FBars->Content) return;
  FBars->Content = size;
  FBars->Layout();
}

TPoint TControlScrollBars::Position() const {
  const QPoint at = FBars->Position();
  return {at.x(), at.y()};
}

void TControlScrollBars::SetPosition(TPoint value) {
  if (!FBars->Has()) return;
  {
    const QSignalBlocker quietH(FBars->Horz), quietV(FBars->Vert);
    FBars->Horz->setValue(value.X);
    FBars->Vert->setValue(value.Y);
  }
  FBars->Moved();
}

TPoint TControlScrollBars::MaxPosition() const {
  if (!FBars->Has()) return {};
  return {FBars->Horz->maximum(), FBars->Vert->maximum()};
}

bool TControlScrollBars::IsHorzVisible() const { return FBars->Has() && !FBars->Horz->isHidden(); }
bool TControlScrollBars::IsVertVisible() const { return FBars->Has() && !FBars->Vert->isHidden(); }
int TControlScrollBars::Thickness() const { return FBars->Thickness(); }

bool TControlScrollBars::Wheel(TShiftState shift, TPoint angleDelta) {
  if (!FBars->Has()) return false;
  const bool sideways = angleDelta.X != 0 || shift.Contains(ssShift);
  const int delta = angleDelta.X != 0 ? angleDelta.X : angleDelta.Y;
  QScrollBar& bar = sideways ? *FBars->Horz : *FBars->Vert;
  const int before = bar.value();
  bar.setValue(before - delta * kLinesANotch * kLineStep / kWheelNotch);
  return bar.value() != before;
}

}  // namespace vidpack
