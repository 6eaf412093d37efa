#pragma once
// What the message box tests show the box with: the program's windows that stay on top (an information
// window owned by the main window, a parentless status window) in each arrangement, and a hook that acts on
// the box once it is shown modally.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "components/Msgdlgs.h"

namespace qrn::test {

// Runs `action` on the message box once it is shown modally.
inline void When_Shown(std::function<void(TMessage_Form*)> action) {
  auto* timer = new QTimer();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    auto* d = qobject_cast<TMessage_Form*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(d);
  });
  timer->start();
}

enum TOn_Top { None, Owned, Parentless, Both };

struct TOn_Top_Case {
  TOn_Top on_top;
  bool active_on_top;  // the on-top window, not the main window, is the active one
};
inline constexpr TOn_Top_Case On_Top_Cases[] = {{None, false},       {Owned, false}, {Owned, true},
                                                {Parentless, false}, {Both, false},  {Both, true}};

// The main window and the on-top windows of one arrangement, shown.
struct TOn_Top_Windows {
  QWidget main_window;
  std::unique_ptr<QWidget> information, status;

  explicit TOn_Top_Windows(TOn_Top on_top) {
    main_window.setGeometry(0, 0, 600, 400);
    main_window.show();
    if (on_top == Owned || on_top == Both) {
      information = std::make_unique<QWidget>(&main_window, Qt::Dialog | Qt::WindowStaysOnTopHint);
      information->setGeometry(50, 50, 300, 200);
      information->show();
    }
    if (on_top == Parentless || on_top == Both) {
      status = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
      status->setGeometry(100, 100, 200, 100);
      status->show();
    }
  }
  // The window a case makes the active one.
  QWidget* Active(const TOn_Top_Case& c) { return c.active_on_top ? information.get() : &main_window; }
};

}  // namespace qrn::test
