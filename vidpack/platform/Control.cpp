#include <vidpack/platform/Application.h>
#include <vidpack/platform/Control.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Form.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/GLCapture.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

#include <map>
#include <optional>

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QGestureEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace vidpack {
namespace {

TShiftState ShiftState(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons = {}) {
  TShiftState shift;
  if (keys & Qt::ShiftModifier) shift.Include(ssShift);
  if (keys & Qt::AltModifier) shift.Include(ssAlt);
  if (keys & Qt::ControlModifier) shift.Include(ssCtrl);
  if (buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (buttons & Qt::RightButton) shift.Include(ssRight);
  if (buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

// 0 for a key that has no code.
TKey KeyCode(int key) {
  constexpr std::pair<int, TKey> kKeys[] = {
      {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
      {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL},
      {Qt::Key_Alt, VK_MENU},       {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
      {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
      {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
      {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
      {Qt::Key_Delete, VK_DELETE}};
  for (const auto& [qtKey, code] : kKeys) {
    if (qtKey == key) return code;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + key - Qt::Key_F1;
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ? key : 0;
}

std::optional<Qt::CursorShape> CursorShape(TCursor cursor) {
  constexpr std::pair<TCursor, Qt::CursorShape> kShapes[] = {
      {crNone, Qt::BlankCursor},     {crArrow, Qt::ArrowCursor},
      {crCross, Qt::CrossCursor},    {crHandPoint, Qt::PointingHandCursor},
      {crHourGlass, Qt::WaitCursor}, {crSizeAll, Qt::SizeAllCursor}};
  for (const auto& [id, shape] : kShapes) {
    if (id == cursor) return shape;
  }
  return std::nullopt;
}

struct TOwnCursor {
  std::vector<TPoint> Shape;
  TPoint HotSpot;
  std::optional<QCursor> Made;
};

std::map<TCursor, TOwnCursor>& OwnCursors() {
  static std::map<TCursor, TOwnCursor> cursors;
  return cursors;
}

const QCursor* OwnCursor(TCursor id) {
  const auto found = OwnCursors().find(id);
  if (found == OwnCursors().end()) return nullptr;
  TOwnCursor& cursor = found->second;
  if (!cursor.Made) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::black);
    QPolygonF polygon;
    for (const TPoint& point : cursor.Shape) polygon << QPointF(point.X, point.Y);
    painter.drawPolygon(polygon);
    painter.end();
    cursor.Made = QCursor(QPixmap::fromImage(image), cursor.HotSpot.X, cursor.HotSpot.Y);
  }
  return &*cursor.Made;
}

constexpr std::pair<Qt::GestureType, TGestureKind> kGestureKinds[] = {
    {Qt::PanGesture, gkPan},
    {Qt::PinchGesture, gkPinch},
    {Qt::SwipeGesture, gkSwipe},
    {Qt::TapGesture, gkTap},
    {Qt::TapAndHoldGesture, gkTapAndHold}};

std::optional<TGestureKind> GestureKind(Qt::GestureType type) {
  for (const auto& [qtType, kind] : kGestureKinds) {
    if (qtType == type) return kind;
  }
  return std::nullopt;
}

// Cuts the place of an aligned control off `rest`.
TRect TakeSide(TRect& rest, TAlign align, TSize size) {
  TRect side = rest;
  if (align == alTop) side.Bottom = rest.Top += size.Height;
  if (align == alBottom) side.Top = rest.Bottom -= size.Height;
  if (align == alLeft) side.Right = rest.Left += size.Width;
  if (align == alRight) side.Left = rest.Right -= size.Width;
  return side;
}

// Moves the two edges along one axis for a parent that has grown by `growth`.
void FollowAnchors(int& low, int& high, bool lowAnchored, bool highAnchored, int growth) {
  const int shift = highAnchored ? growth : lowAnchored ? 0 : growth / 2;
  high += shift;
  if (!lowAnchored) low += shift;
}

}  // namespace

// Turns Qt's events into calls of its control.
class TControl::TWidget : public QWidget {
 public:
  explicit TWidget(TControl& control) : Control(control) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setGeometry(ToQRect(control.BoundsRect()));
    FFocusLink = connect(qApp, &QApplication::focusChanged, this,
                         [this] { Call([this] { Control.FocusChanged(); }); });
  }

  ~TWidget() override {
    disconnect(FFocusLink);
    for (TControl* child : ControlsIn(this)) child->SetParent(nullptr);
    Control.FWidget = nullptr;
    Control.FHandleAllocated = Control.FParentHandleAllocated = false;
  }

  static std::vector<TControl*> ControlsIn(const QWidget* parent) {
    std::vector<TControl*> controls;
    for (QObject* child : parent ? parent->children() : QObjectList()) {
      if (auto* widget = dynamic_cast<TWidget*>(child)) controls.push_back(&widget->Control);
    }
    return controls;
  }

  void AlignWithSiblings() {
    if (isWindow() || parentWidget()->layout()) return;
    TRect rest = FromQRect(parentWidget()->rect());
    for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
      for (TControl* control : ControlsIn(parentWidget())) {
        if (control->Align() != align || !control->Visible()) continue;
        control->SetBoundsRect(TakeSide(rest, align, control->BoundsRect().Size()));
      }
    }
  }

  QSize sizeHint() const override { return WantedSize; }

  TControl& Control;
  QSize WantedSize = {Control.Width(), Control.Height()};
  QRegion Invalid;
  bool IsPainting = false;
  QPointer<QMenu> PopupMenu;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Gesture) {
      Call([&] { Gestures(static_cast<QGestureEvent&>(*event)); });
      return true;
    }
    const bool known = QWidget::event(event);
    Call([&] { Dispatch(*event); });
    return known;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) {
      Call([&] { ParentResized(*static_cast<QResizeEvent*>(event)); });
    }
    return false;
  }

  void paintEvent(QPaintEvent* event) override {
    if (PaintsElsewhere()) {
      const QImage surface = CaptureOpenGLSurface(Control, [this] {
        Invalid = rect();
        PaintInvalid();
      });
      if (!surface.isNull()) return QPainter(this).drawImage(rect(), surface);
    }
    PaintInvalid();
    QPainter(this).drawImage(event->rect(), std::as_const(Control.FPicture).Image(), event->rect());
  }

  void PaintInvalid() {
    TCanvas& canvas = Control.Canvas();
    if (const QRegion invalid = std::exchange(Invalid, {}); !invalid.isEmpty()) {
      IsPainting = true;
      TClipScope clip(canvas);
      clip.Intersect(FromQRect(invalid.boundingRect()));
      Call([this, &canvas] {
        if (Control.ErasesBackground()) {
          canvas.Brush = {Control.Color(), bsSolid};
          canvas.FillRect(Control.ClientRect());
        }
        Control.Paint();
      });
      IsPainting = false;
    }
  }

  // Into something other than the window's backing store: QWidget::grab() or render().
  bool PaintsElsewhere() const {
    QBackingStore* store = window()->backingStore();
    return !store || redirected(nullptr) != store->paintDevice();
  }

  void mousePressEvent(QMouseEvent* event) override { Button(*event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { Button(*event); }
  void mouseReleaseEvent(QMouseEvent* event) override { Button(*event); }

  void mouseMoveEvent(QMouseEvent* event) override {
    const TShiftState shift = ShiftState(event->modifiers(), event->buttons());
    Call([&] { Control.MouseMove(shift, event->pos().x(), event->pos().y()); });
  }

  void wheelEvent(QWheelEvent* event) override {
    const TShiftState shift = ShiftState(event->modifiers(), event->buttons());
    const QPoint onScreen = event->globalPosition().toPoint();
    const TPoint position = {onScreen.x(), onScreen.y()};
    const int delta = event->angleDelta().y();
    bool handled = false;
    Call([&] {
      Control.OnMouseWheel(&Control, shift, delta, position, handled);
      if (!handled && delta != 0) {
        (delta > 0 ? Control.OnMouseWheelUp : Control.OnMouseWheelDown)(&Control, shift, position,
                                                                        handled);
      }
      if (!handled) handled = Control.ScrollByWheel(shift, {event->angleDelta().x(), delta});
    });
    event->setAccepted(handled);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    bool handled = false;
    Call([&] { Control.OnContextPopup(&Control, {event->x(), event->y()}, handled); });
    if (!handled && PopupMenu) PopupMenu->popup(event->globalPos());
    event->setAccepted(handled || PopupMenu);
  }

  // Keys other than the control's own go on to the host, whose dialog may close at Escape.
  void keyPressEvent(QKeyEvent* event) override {
    const TKey code = KeyCode(event->key());
    TKey key = code;
    Call([&] {
      if (code != 0) Control.KeyDown(key, ShiftState(event->modifiers()));
      if (code != 0 && key == 0) return;
      for (char32_t character : event->text().toUcs4()) Control.OnKeyPress(&Control, character);
    });
    event->setAccepted(key != code || (code >= VK_SPACE && code <= VK_DOWN));
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    TKey key = KeyCode(event->key());
    if (key == 0 || event->isAutoRepeat()) return;
    Call([&] { Control.KeyUp(key, ShiftState(event->modifiers())); });
  }

 private:
  template <class TWork>
  void Call(TWork&& work) {
    if (!Control.IsDestroying()) CallAndReport(work);
  }

  void Dispatch(const QEvent& event) {
    switch (event.type()) {
      case QEvent::Show:
        Control.FHandleAllocated = true;
        for (TControl* child : ControlsIn(this)) child->FParentHandleAllocated = true;
        return AlignWithSiblings();
      case QEvent::HideToParent:
        return AlignWithSiblings();
      case QEvent::ParentChange:
        Control.FParentHandleAllocated = Control.Parent() && Control.Parent()->HandleAllocated();
        if (parent()) parent()->installEventFilter(this);
        AlignWithSiblings();
        return Control.NotifyLooksChanged();
      case QEvent::Move:
      case QEvent::Resize:
        return Control.TakeBounds(FromQRect(geometry()));
      case QEvent::PaletteChange:
      case QEvent::EnabledChange:
        return Control.LooksChanged();
      case QEvent::Enter:
        return Control.MouseEnter();
      case QEvent::Leave:
        return Control.MouseLeave();
      case QEvent::FocusIn:
        return Control.DoEnter();
      case QEvent::FocusOut:
        return Control.DoExit();
      default:
        return;
    }
  }

  void Gestures(QGestureEvent& event) {
    for (QGesture* gesture : event.gestures()) {
      TGestureEventInfo info;
      const std::optional<TGestureKind> kind = GestureKind(gesture->gestureType());
      if (!kind) continue;
      info.Kind = *kind;
      info.State = gesture->state() == Qt::GestureStarted    ? gsBegin
                   : gesture->state() == Qt::GestureUpdated  ? gsUpdate
                   : gesture->state() == Qt::GestureFinished ? gsEnd
                                                             : gsCancel;
      std::optional<QPointF> onScreen;
      if (gesture->hasHotSpot()) onScreen = gesture->hotSpot();
      if (const auto* pan = qobject_cast<QPanGesture*>(gesture)) {
        info.Offset = {qRound(pan->offset().x()), qRound(pan->offset().y())};
      } else if (const auto* pinch = qobject_cast<QPinchGesture*>(gesture)) {
        onScreen = pinch->centerPoint();
        info.ScaleFactor = pinch->totalScaleFactor();
      } else if (const auto* swipe = qobject_cast<QSwipeGesture*>(gesture)) {
        info.Angle = swipe->swipeAngle();
      }
      if (onScreen) {
        const QPoint at = mapFromGlobal(*onScreen).toPoint();
        info.Location = {at.x(), at.y()};
      }
      bool handled = false;
      Control.OnGesture(&Control, info, handled);
      event.setAccepted(gesture, handled);
    }
  }

  void ParentResized(const QResizeEvent& event) {
    if (Control.Align() != alNone) return AlignWithSiblings();
    if (isWindow() || parentWidget()->layout() || !event.oldSize().isValid()) return;
    if (const TControl* parent = Control.Parent(); parent && parent->FScaling) return;
    const QSize growth = event.size() - event.oldSize();
    const TAnchors anchors = Control.Anchors();
    TRect bounds = Control.BoundsRect();
    FollowAnchors(bounds.Left, bounds.Right, anchors.Contains(akLeft), anchors.Contains(akRight),
                  growth.width());
    FollowAnchors(bounds.Top, bounds.Bottom, anchors.Contains(akTop), anchors.Contains(akBottom),
                  growth.height());
    Control.SetBoundsRect(bounds);
  }

  void Button(const QMouseEvent& event) {
    if (event.button() > Qt::MiddleButton) return;
    const TMouseButton button = event.button() == Qt::LeftButton    ? mbLeft
                                : event.button() == Qt::RightButton ? mbRight
                                                                    : mbMiddle;
    TShiftState shift = ShiftState(event.modifiers(), event.buttons());
    const QPoint at = event.pos();
    Call([&] {
      if (event.type() == QEvent::MouseButtonRelease) {
        const bool clicked = button == mbLeft && std::exchange(FClickBegun, false);
        if (clicked && rect().contains(at)) Control.OnClick(&Control);
        return Control.MouseUp(button, shift, at.x(), at.y());
      }
      const bool isDouble = event.type() == QEvent::MouseButtonDblClick;
      if (isDouble) shift.Include(ssDouble);
      if (button == mbLeft) FClickBegun = !isDouble;
      if (button == mbLeft && isDouble) Control.OnDblClick(&Control);
      Control.MouseDown(button, shift, at.x(), at.y());
    });
  }

  QMetaObject::Connection FFocusLink;
  bool FClickBegun = false;
};

TControl::TControl(TComponent* owner) : TComponent(owner) {
  AssertMainThread();
  if (!HasWidgetApplication()) throw EOutOfResources("A control needs a QApplication");
  FFont.Height = MulDiv(FFont.Height, FPixelsPerInch, 96);
  FPicture.Canvas().OnChange = [this](const TRect& changed) {
    if (FWidget && !FWidget->IsPainting) FWidget->update(ToQRect(changed));
  };
  Widget();
}

TControl::~TControl() {
  BeginDestroy();
  delete FWidget;
}

QWidget* TControl::Widget() const {
  if (!FWidget) {
    FWidget = new TWidget(const_cast<TControl&>(*this));
    FWidget->Invalid = FWidget->rect();
    ConfigureWidget();
  }
  return FWidget;
}

void RegisterCursor(TCursor id, std::vector<TPoint> shape, TPoint hotSpot) {
  AssertMainThread();
  OwnCursors()[id] = {std::move(shape), hotSpot, std::nullopt};
}

void TControl::ConfigureWidget() const {
  QWidget& widget = *Widget();
  widget.setToolTip(QString::fromStdString(FShowHint ? FHint : ""));
  widget.setFocusPolicy(FTabStop ? Qt::TabFocus : Qt::NoFocus);
  if (const auto shape = CursorShape(FCursor)) return widget.setCursor(*shape);
  if (const QCursor* own = OwnCursor(FCursor)) return widget.setCursor(*own);
  widget.unsetCursor();
}

TControl* TControl::Parent() const {
  auto* parent = dynamic_cast<TWidget*>(FWidget ? FWidget->parentWidget() : nullptr);
  return parent ? &parent->Control : nullptr;
}

void TControl::SetParent(TControl* value) {
  const bool visible = Visible();
  const TRect bounds = BoundsRect();
  Widget()->setParent(value ? value->Widget() : nullptr);
  if (FAlign == alNone) SetBoundsRect(bounds);
  if (value) SetVisible(visible);
}

void TControl::SetBoundsRect(const TRect& value) {
  Widget()->setGeometry(ToQRect(value));
  FWidget->WantedSize = FWidget->size();
  FWidget->updateGeometry();
  // Qt holds the events of a hidden widget back.
  TakeBounds(FromQRect(FWidget->geometry()));
}

void TControl::TakeBounds(const TRect& value) {
  if (FBounds.Exchange(value).Size() == value.Size()) return;
  Invalidate();
  Resize();
}

TRect TControl::ClientRect() const {
  const TSize size = BoundsRect().Size();
  return {0, 0, size.Width, size.Height};
}

void TControl::SetAlign(TAlign value) {
  FAlign = value;
  if (FWidget) FWidget->AlignWithSiblings();
}

// The children first: a parent that lays its children out when it is resized must find them at
// the new scale already. They do not follow their anchors meanwhile, since they have been scaled.
void TControl::ScaleForPPI(int pixelsPerInch) {
  if (pixelsPerInch <= 0 || pixelsPerInch == FPixelsPerInch) return;
  const int before = FPixelsPerInch.exchange(pixelsPerInch);
  for (TControl* child : TWidget::ControlsIn(FWidget)) child->ScaleForPPI(pixelsPerInch);
  FScaling = true;
  const TScopeExit scaled([this] { FScaling = false; });
  ChangeScale(pixelsPerInch, before);
}

void TControl::ChangeScale(int multiplier, int divisor) {
  const auto scaled = [&](int value) { return MulDiv(value, multiplier, divisor); };
  FFont.Height = scaled(FFont.Height);
  SetBounds(scaled(Left()), scaled(Top()), scaled(Width()), scaled(Height()));
}

TColor TControl::Color() const { return FParentColor ? BackgroundColor() : FColor; }

void TControl::SetColor(TColor value) {
  if (!std::exchange(FParentColor, false) && FColor == value) return;
  FColor = value;
  NotifyLooksChanged();
}

const TFont& TControl::Font() const { return FParentFont && Parent() ? Parent()->Font() : FFont; }

void TControl::SetFont(const TFont& value) {
  FFont = value;
  FParentFont = false;
  NotifyLooksChanged();
}

void TControl::SetParentColor(bool value) {
  FColor = Color();
  if (std::exchange(FParentColor, value) != value) NotifyLooksChanged();
}

void TControl::SetParentFont(bool value) {
  FFont = Font();
  if (std::exchange(FParentFont, value) != value) NotifyLooksChanged();
}

TColor TControl::BackgroundColor() const {
  if (const TControl* parent = Parent()) return parent->Color();
  const QWidget* behind = Widget()->isWindow() ? Widget() : Widget()->parentWidget();
  return PixelToColor(behind->palette().color(behind->backgroundRole()).rgb());
}

void TControl::NotifyLooksChanged() {
  LooksChanged();
  for (TControl* child : TWidget::ControlsIn(FWidget)) child->NotifyLooksChanged();
}

// To Qt a widget that has not been shown yet is hidden too.
bool TControl::Visible() const {
  return !Widget()->isHidden() || !Widget()->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void TControl::SetVisible(bool value) { Widget()->setVisible(value); }

bool TControl::Enabled() const { return !Widget()->testAttribute(Qt::WA_ForceDisabled); }

void TControl::SetEnabled(bool value) { Widget()->setEnabled(value); }

void TControl::SetCursor(TCursor value) {
  if (std::exchange(FCursor, value) != value) ConfigureWidget();
}

void TControl::SetHint(std::string value) {
  FHint = std::move(value);
  ConfigureWidget();
}

void TControl::SetShowHint(bool value) {
  FShowHint = value;
  ConfigureWidget();
}

QMenu* TControl::PopupMenu() const { return FWidget ? FWidget->PopupMenu.data() : nullptr; }

void TControl::SetPopupMenu(QMenu* value) { static_cast<TWidget*>(Widget())->PopupMenu = value; }

void TControl::SetTabStop(bool value) {
  FTabStop = value;
  ConfigureWidget();
}

void TControl::SetTabOrder(int value) {
  FTabOrder = value;
  std::vector<TControl*> ordered = TWidget::ControlsIn(Widget()->parentWidget());
  std::erase_if(ordered, [](const TControl* control) { return control->FTabOrder < 0; });
  std::ranges::stable_sort(ordered, {}, &TControl::FTabOrder);
  for (size_t i = 1; i < ordered.size(); ++i) {
    QWidget::setTabOrder(ordered[i - 1]->Widget(), ordered[i]->Widget());
  }
}

bool TControl::CanFocus() const { return Widget()->isVisible() && Widget()->isEnabled(); }

bool TControl::Focused() const { return FWidget && FWidget->hasFocus(); }

void TControl::SetFocus() { Widget()->setFocus(); }

TCanvas& TControl::Canvas() {
  FPicture.SetSize(Width(), Height());
  return FPicture.Canvas();
}

void TControl::InvalidateRect(const TRect& rect) {
  if (!FWidget) return;
  FWidget->Invalid += ToQRect(rect);
  FWidget->update(FWidget->Invalid.boundingRect());
}

void TControl::Repaint() {
  Invalidate();
  if (FWidget && !FWidget->paintingActive() && !FWidget->IsPainting) FWidget->repaint();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseUp(this, button, shift, x, y);
}

void TTouchManager::SetGestures(TGestureKinds value) {
  FGestures = value;
  QWidget* widget = FControl.Widget();
  for (const auto& [type, kind] : kGestureKinds) {
    value.Contains(kind) ? widget->grabGesture(type) : widget->ungrabGesture(type);
  }
}

void TControl::AssignControl(const TControl& source) {
  SetAnchors(source.Anchors());
  SetAlign(source.Align());
  SetCursor(source.Cursor());
  SetEnabled(source.Enabled());
  SetColor(source.Color());
  SetFont(source.Font());
  SetParentFont(source.ParentFont());
  SetHint(source.Hint());
  SetPopupMenu(source.PopupMenu());
  SetShowHint(source.ShowHint());
  FTouch.Assign(source.Touch());

  const auto copy = [&](auto... events) { ((this->*events = source.*events), ...); };
  copy(&TControl::OnClick, &TControl::OnDblClick, &TControl::OnContextPopup, &TControl::OnMouseDown,
       &TControl::OnMouseMove, &TControl::OnMouseUp, &TControl::OnMouseEnter,
       &TControl::OnMouseLeave, &TControl::OnMouseWheel, &TControl::OnMouseWheelDown,
       &TControl::OnMouseWheelUp, &TControl::OnKeyDown, &TControl::OnKeyPress, &TControl::OnKeyUp,
       &TControl::OnEnter, &TControl::OnExit, &TControl::OnGesture);
}

}  // namespace vidpack
