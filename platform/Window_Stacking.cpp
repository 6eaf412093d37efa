#include "platform/Window_Stacking.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace qrn {

namespace {

bool Stays_On_Top(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// A window a dialog can stand above: shown, and no popup, tool tip or the like.
bool Is_Own_Window(const QWidget* w, const QWidget* except) {
  if (!w || w == except || !w->isWindow() || !w->isVisible()) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

}  // namespace

QWidget* Topmost_Own_Window(const QWidget* except) {
  QWidget* active = QApplication::activeWindow();
  if (Is_Own_Window(active, except) && Stays_On_Top(active)) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (Is_Own_Window(w, except) && Stays_On_Top(w)) return w;
  return nullptr;
}

void Keep_Above_Own_Windows(QWidget* dialog) {
  if (!dialog) return;
  QWidget* above = Topmost_Own_Window(dialog);
  if (above) dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (!above) {
    QWidget* active = QApplication::activeWindow();
    if (Is_Own_Window(active, dialog)) above = active;
  }
  if (!above) return;
  // The window handles exist from here on; the transient parent is told to the window manager at showing.
  dialog->winId();
  above->winId();
  if (QWindow* window = dialog->windowHandle()) window->setTransientParent(above->windowHandle());
}

}  // namespace qrn
