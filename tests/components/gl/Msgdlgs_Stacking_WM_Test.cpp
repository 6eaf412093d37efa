// The message box under a window manager (openbox on the test's X server): the box is the top window of the
// screen, above the program's own windows that stay on top, as the window manager stacks them.

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "base/Beep_Unit.h"
#include "components/Msgdlgs.h"
#include "components/Msgdlgs_Scene.h"
#include "support/Wait_Limit.h"
#include "support/Window_Manager.h"

namespace qrn {
namespace {

// The windows the window manager manages, bottom to top, as it tells them in the root window's
// _NET_CLIENT_LIST_STACKING; read on a connection of its own.
class TStacking {
 public:
  TStacking() : connection_(xcb_connect(nullptr, &screen_number_)) {
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen_number_ && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    root_ = it.data->root;
    const char* name = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom) return;
    atom_ = atom->atom;
    std::free(atom);
  }
  ~TStacking() { xcb_disconnect(connection_); }
  TStacking(const TStacking&) = delete;
  TStacking& operator=(const TStacking&) = delete;

  bool Ok() const { return root_ != XCB_NONE && atom_ != XCB_NONE; }

  std::vector<WId> Windows() const {
    std::vector<WId> windows;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, atom_, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!reply) return windows;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t));
    windows.assign(ids, ids + std::max(count, 0));
    std::free(reply);
    return windows;
  }
  bool Manages(const QWidget& w) const {
    const std::vector<WId> all = Windows();
    return std::find(all.begin(), all.end(), w.winId()) != all.end();
  }

 private:
  int screen_number_ = 0;
  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t atom_ = XCB_NONE;
};

std::string Names(const std::vector<WId>& windows, const std::vector<std::pair<const QWidget*, const char*>>& known) {
  std::ostringstream out;
  for (WId id : windows) {
    const char* name = "other";
    for (const auto& [w, n] : known)
      if (w && w->winId() == id) name = n;
    out << name << " ";
  }
  return out.str();
}

// The program's windows that stay on top: an information window owned by the main window, a parentless
// status window, both; the active one is the main window or the information window.
TEST(Msgdlgs_Stacking, TheBoxIsTheTopWindowUnderAWindowManager) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  test::TWindow_Manager wm;
  ASSERT_EQ(wm.process.state(), QProcess::Running) << "openbox did not start";
  ASSERT_TRUE(wm.Framing());
  const TStacking stacking;
  ASSERT_TRUE(stacking.Ok()) << "no X server or no _NET_CLIENT_LIST_STACKING";
  Set_Beep_Sink([](unsigned) {});
  for (const test::TOn_Top_Case& c : test::On_Top_Cases) {
    SCOPED_TRACE(testing::Message() << "case " << int(c.on_top) << ", active on top " << c.active_on_top);
    test::TOn_Top_Windows windows(c.on_top);
    for (QWidget* w : {&windows.main_window, windows.information.get(), windows.status.get()}) {
      if (w) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return stacking.Manages(*w); }, test::Wait_Limit_Ms));
      }
    }
    QWidget* active = windows.Active(c);
    active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(active, test::Wait_Limit_Ms));

    std::vector<WId> order;
    std::string names;
    bool managed = false, flag = false;
    test::When_Shown([&](TMessage_Form* d) {
      managed = QTest::qWaitFor([&] { return stacking.Manages(*d) && d->isActiveWindow(); }, test::Wait_Limit_Ms);
      // On a loaded machine the window manager may still restack the windows after it focused the box: the
      // box must come out on top (a box below an on-top window stays there and fails at the limit).
      QTest::qWaitFor(
          [&] {
            order = stacking.Windows();
            return !order.empty() && order.back() == d->winId();
          },
          test::Wait_Limit_Ms);
      names = Names(order, {{&windows.main_window, "main"},
                             {windows.information.get(), "information"},
                             {windows.status.get(), "status"},
                             {d, "box"}});
      flag = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      EXPECT_TRUE(!order.empty() && order.back() == d->winId()) << "bottom to top: " << names;
      d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    Message_Dialog(QStringLiteral("File is refused."), QStringLiteral("ERROR"), mdtInformation, mdbOK, 0);
    EXPECT_TRUE(managed) << "the window manager never listed or focused the box";
    // A box stays on top itself exactly when one of the program's windows does.
    EXPECT_EQ(flag, c.on_top != test::None);
  }
  Set_Beep_Sink(nullptr);
}

}  // namespace
}  // namespace qrn
