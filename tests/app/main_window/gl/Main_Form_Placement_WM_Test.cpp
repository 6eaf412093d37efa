// The main window's stored placement under a window manager (openbox on the test's X server): a placement
// that fills the screen keeps the whole frame, the title bar included, on the screen.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/main_window/Main_Form_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"
#include "support/Window_Manager.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

using qrn::test::Frame_Of;

TEST(Main_Form_Placement, ScreenFillingPlacementKeepsTheFrameOnTheScreen) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TScratch_Folder scratch{"qrn_placement"};
  scratch.Use_As_Xdg_Homes();
  TScripted_Message_Sink sink;
  sink.default_result = mrNo;
  Set_Message_Sink(&sink);
  qrn::test::TWindow_Manager wm;
  ASSERT_EQ(wm.process.state(), QProcess::Running) << "openbox did not start";
  ASSERT_TRUE(wm.Framing());

  fs::create_directories(scratch.Path() / "config" / "qrn");
  std::ofstream(scratch / "config/qrn/qrn.ini")
      << "[TMain_Form]\nFormVersion=0\nFlags=0\nShowCmd=1\nNormPos=0,0,32767,32767\n";
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, qrn::test::Wait_Limit_Ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame_Of(form).isNull(); }, qrn::test::Wait_Limit_Ms));
    const QRect screen = form.screen()->availableGeometry();
    // The frame fills the screen's available area: the title bar lies on the screen, not above it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry() == screen; }, qrn::test::Wait_Limit_Ms))
        << "frame " << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
        << form.frameGeometry().width() << "x" << form.frameGeometry().height() << ", screen " << screen.width() << "x"
        << screen.height();
    EXPECT_EQ(form.geometry(), screen.marginsRemoved(Frame_Of(form)));
    form.close();
    QApplication::processEvents();
  }
  Set_Message_Sink(nullptr);
}

}  // namespace
