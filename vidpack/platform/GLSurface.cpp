/*
 * Gives a control an OpenGL surface: a native window inside a container widget laid over the
 * control, with a context of its own. After Create, a caller makes the context current, draws and
 * calls SwapBuffers; the container stays hidden until SetVisible. CaptureOpenGLSurface finds the
 * surface through a map keyed by the control's address, runs a drawing function and takes the
 * picture that SwapBuffers read back on the way.
 */
#include <vidpack/platform/Control.h>
#include <vidpack/platform/internal/GLCapture.h>
#include <vidpack/platform/internal/GLSurface.h>

#include <map>

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

namespace vidpack {

class TGLSurface::TWindow : public QWindow {
 public:
  explicit TWindow(TGLSurface& owner) : FOwner(owner) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFlag(Qt::WindowTransparentForInput);
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    // Expose events also come when the window gets hidden, hence the test.
    if (isExposed() && FOwner.OnExpose) FOwner.OnExpose();
  }

 private:
  TGLSurface& FOwner;
};

// Keeps the container as large as the control.
class TSizeFollower : public QObject {
 public:
  explicit TSizeFollower(QWidget& container) : FContainer(&container) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && FContainer) {
      FContainer->setGeometry(static_cast<QWidget*>(watched)->rect());
    }
    // The event is only observed: false passes it on to the control.
    return false;
  }

 private:
  QPointer<QWidget> FContainer;
};

struct TGLSurface::TState {
  TControl& Control;
  TWindow* Window = nullptr;    // the container owns it
  QPointer<QWidget> Container;  // the control's widget owns it
  std::unique_ptr<TSizeFollower> Follower;
  std::unique_ptr<QOpenGLContext> Context;
  // Set while a paint elsewhere than the screen draws; SwapBuffers then reads the picture back.
  bool Capturing = false;
  QImage Captured;
};

namespace {

// The surface of each control that has one.
std::map<const TControl*, TGLSurface*>& Surfaces() {
  static std::map<const TControl*, TGLSurface*> surfaces;
  return surfaces;
}

}  // namespace

TGLSurface::TGLSurface(TControl& control) : FState(new TState{control}) {}

TGLSurface::~TGLSurface() {
  // Create replaces the entry of an earlier surface for the same control, so only an entry that
  // still points here is removed.
  if (const auto found = Surfaces().find(&FState->Control);
      found != Surfaces().end() && found->second == this) {
    Surfaces().erase(found);
  }
  // The context goes before the container, which takes the window with it.
  if (FState->Context) {
    DoneCurrent();
    FState->Context.reset();
  }
  if (FState->Follower && FState->Control.Widget()) {
    FState->Control.Widget()->removeEventFilter(FState->Follower.get());
  }
  delete FState->Container.data();
}

bool TGLSurface::Create() {
  if (FState->Context) return true;
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setSwapInterval(0);
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(format);
  // Nothing has been stored or added to the control yet, so a failed Create can be tried again.
  if (!context->create()) return false;

  QWidget* widget = FState->Control.Widget();
  auto* window = new TWindow(*this);
  window->setFormat(context->format());
  QWidget* container = QWidget::createWindowContainer(window, widget);
  container->setAttribute(Qt::WA_TransparentForMouseEvents);
  container->setFocusPolicy(Qt::NoFocus);
  container->setGeometry(widget->rect());
  container->hide();
  // Gives MakeCurrent a native window to bind before the container is first shown.
  window->create();
  FState->Follower = std::make_unique<TSizeFollower>(*container);
  widget->installEventFilter(FState->Follower.get());
  FState->Window = window;
  FState->Container = container;
  FState->Context = std::move(context);
  Surfaces()[&FState->Control] = this;
  return true;
}

bool TGLSurface::MakeCurrent() {
  // Window is a plain pointer that dies with the container, so the container is tested first.
  return FState->Context && FState->Container && FState->Context->makeCurrent(FState->Window);
}

void TGLSurface::DoneCurrent() {
  if (FState->Context && QOpenGLContext::currentContext() == FState->Context.get()) {
    FState->Context->doneCurrent();
  }
}

void TGLSurface::SwapBuffers() {
  if (FState->Capturing && QOpenGLContext::currentContext() == FState->Context.get()) {
    const TSize size = DeviceSize();
    QImage picture(size.Width, size.Height, QImage::Format_RGBA8888);
    // Read before the swap, which leaves the back buffer undefined. Four bytes a pixel leave no
    // padding at the row ends, so the rows match OpenGL's default packing.
    FState->Context->functions()->glReadPixels(0, 0, size.Width, size.Height, GL_RGBA,
                                               GL_UNSIGNED_BYTE, picture.bits());
    FState->Captured = picture.mirrored();  // OpenGL's rows run from the bottom
  }
  if (FState->Context && FState->Container && FState->Window->isExposed()) {
    FState->Context->swapBuffers(FState->Window);
  }
}

void TGLSurface::SetVisible(bool value) {
  if (FState->Container && FState->Container->isVisible() != value) {
    FState->Container->setVisible(value);
  }
}

// The size in physical pixels: a control 101 wide at a ratio of 1.5 gives 151.5, rounded to 152.
TSize TGLSurface::DeviceSize() const {
  QWidget* widget = FState->Control.Widget();
  const qreal ratio = widget->devicePixelRatioF();
  return {qRound(widget->width() * ratio), qRound(widget->height() * ratio)};
}

QImage CaptureOpenGLSurface(const TControl& control, const std::function<void()>& draw) {
  const auto found = Surfaces().find(&control);
  if (found == Surfaces().end()) return {};
  TGLSurface::TState& state = *found->second->FState;
  if (!state.Container || !state.Container->isVisible()) return {};
  state.Capturing = true;
  // Cleared first, so that a draw that does not reach SwapBuffers yields a null image and not an
  // older picture.
  state.Captured = QImage();
  draw();
  state.Capturing = false;
  return std::exchange(state.Captured, QImage());
}

}  // namespace vidpack
