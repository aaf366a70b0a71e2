/*
 * Covers the screen that another control's window is on with a frameless window showing the given
 * content. Open builds the window and hands out a raw pointer; the object frees itself through
 * Close, which first calls the caller's close function. The inner widget turns the system's close
 * and resize events into calls on its owner and the content.
 */
#include <vidpack/platform/Control.h>
#include <vidpack/platform/internal/FullScreenWindow.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vidpack {

class TFullScreenWindow::TWidget : public QWidget {
 public:
  explicit TWidget(TFullScreenWindow& owner)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
        FOwner(owner) {
    setAttribute(Qt::WA_QuitOnClose, false);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Refused, since Qt is still delivering an event to this widget; Close(true) hides it now and
    // deletes it once control is back in the event loop.
    event->ignore();
    FOwner.Close(true);
  }

  void resizeEvent(QResizeEvent*) override {
    if (FOwner.FContent) FOwner.FContent->SetBounds(0, 0, width(), height());
  }

 private:
  TFullScreenWindow& FOwner;
};

TFullScreenWindow* TFullScreenWindow::Open(const TControl& over, std::unique_ptr<TControl> content,
                                           std::function<void()> onClose) {
  auto* window = new TFullScreenWindow;
  window->FWidget = new TWidget(*window);
  window->FContent = std::move(content);
  window->FOnClose = std::move(onClose);
  QWidget* widget = window->FWidget;
  const QWidget* overWindow = over.Widget()->window();
  QScreen* screen = overWindow->screen() ? overWindow->screen() : QGuiApplication::primaryScreen();
  widget->setGeometry(overWindow->geometry());
  if (screen) {
    widget->setScreen(screen);
    widget->setGeometry(screen->geometry());
  }
  QWidget* contentWidget = window->FContent->Widget();
  contentWidget->setParent(widget);
  window->FContent->SetBounds(0, 0, widget->width(), widget->height());
  contentWidget->show();
  widget->showFullScreen();
  return window;
}

void TFullScreenWindow::Close(bool later) {
  if (!std::exchange(FClosing, true)) {
    if (FOnClose) std::exchange(FOnClose, nullptr)();
    FWidget->hide();
  }
  if (!later) {
    delete this;
    return;
  }
  // Once: a second Close before the loop runs again finds it already on its way.
  if (FWidget->property("vidpackClosing").toBool()) return;
  FWidget->setProperty("vidpackClosing", true);
  // With FWidget as the context, the queued call is dropped if a Close(false) deletes the widget
  // first.
  QMetaObject::invokeMethod(
      FWidget, [this] { delete this; }, Qt::QueuedConnection);
}

TFullScreenWindow::~TFullScreenWindow() {
  // The content is destroyed while the parent of its widget still stands.
  FContent.reset();
  delete FWidget;
}

}  // namespace vidpack
