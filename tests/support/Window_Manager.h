#pragma once
// A window manager (openbox) on the test's X server for the length of one test, and what it says of the
// windows it manages.

#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "support/Wait_Limit.h"

namespace qrn::test {

// The frame the window manager put around `w` (none before it framed it).
inline QMargins Frame_Of(const QWidget& w) { return w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins(); }

struct TWindow_Manager {
  QProcess process;
  TWindow_Manager() {
    process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    process.waitForStarted(Wait_Limit_Ms);
  }
  ~TWindow_Manager() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
  }
  TWindow_Manager(const TWindow_Manager&) = delete;
  TWindow_Manager& operator=(const TWindow_Manager&) = delete;
  // Whether it frames windows: a probe window gets a frame.
  bool Framing() {
    QWidget probe;
    probe.resize(200, 100);
    probe.show();
    return QTest::qWaitFor([&] { return !Frame_Of(probe).isNull(); }, Wait_Limit_Ms);
  }
};

}  // namespace qrn::test
