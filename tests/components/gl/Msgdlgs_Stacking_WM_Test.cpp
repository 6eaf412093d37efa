// The message box under a window manager (openbox on the test's X server): the box is the top window of the
// screen, above the program's own windows that stay on top, as the window manager stacks them.

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "base/Beep_Unit.h"
#include "components/Msgdlgs.h"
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

// Runs `action` on the message box once it is shown modally.
void When_Shown(std::function<void(TMessage_Form*)> action) {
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
  enum TOn_Top { None, Owned, Parentless, Both };
  const struct {
    TOn_Top on_top;
    bool active_on_top;  // the on-top window, not the main window, is the active one
  } cases[] = {{None, false}, {Owned, false}, {Owned, true}, {Parentless, false}, {Both, false}, {Both, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << int(c.on_top) << ", active on top " << c.active_on_top);
    QWidget main_window;
    main_window.setGeometry(0, 0, 600, 400);
    main_window.show();
    std::unique_ptr<QWidget> information, status;
    if (c.on_top == Owned || c.on_top == Both) {
      information = std::make_unique<QWidget>(&main_window, Qt::Dialog | Qt::WindowStaysOnTopHint);
      information->setGeometry(50, 50, 300, 200);
      information->show();
    }
    if (c.on_top == Parentless || c.on_top == Both) {
      status = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
      status->setGeometry(100, 100, 200, 100);
      status->show();
    }
    for (QWidget* w : {&main_window, information.get(), status.get()})
      if (w) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return stacking.Manages(*w); }, test::Wait_Limit_Ms));
      }
    QWidget* active = c.active_on_top ? information.get() : &main_window;
    active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(active, test::Wait_Limit_Ms));

    std::vector<WId> order;
    std::string names;
    bool managed = false, flag = false;
    When_Shown([&](TMessage_Form* d) {
      // Once the window manager lists the box it has put it in its place among the others.
      managed = QTest::qWaitFor([&] { return stacking.Manages(*d); }, test::Wait_Limit_Ms);
      order = stacking.Windows();
      names = Names(order, {{&main_window, "main"}, {information.get(), "information"}, {status.get(), "status"},
                            {d, "box"}});
      flag = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      EXPECT_TRUE(!order.empty() && order.back() == d->winId()) << "bottom to top: " << names;
      d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    Message_Dialog(QStringLiteral("File is refused."), QStringLiteral("ERROR"), mdtInformation, mdbOK, 0);
    EXPECT_TRUE(managed) << "the window manager never listed the box";
    // A box stays on top itself exactly when one of the program's windows does.
    EXPECT_EQ(flag, c.on_top != None);
  }
  Set_Beep_Sink(nullptr);
}

}  // namespace
}  // namespace qrn
