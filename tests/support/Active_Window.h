#pragma once
// Makes a window the active one before a test types a shortcut into it. A window's shortcuts fire only
// while it is itself the active window; qWaitForWindowActive does not wait for that, since a window
// counts as active while one of its own windows is (the program information window of the start, the
// load's status window).

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>

#include "support/Wait_Limit.h"

namespace qrn::test {

// True once `window` is the application's active window (at most the wait limit).
inline bool Make_Active_Window(QWidget& window) {
  window.activateWindow();
  if (QWindow* handle = window.windowHandle()) handle->requestActivate();
  return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, Wait_Limit_Ms);
}

// The object name of the active window, for a failure's message.
inline std::string Active_Window_Name() {
  const QWidget* active = QApplication::activeWindow();
  return active ? active->objectName().toStdString() : std::string("none");
}

}  // namespace qrn::test
