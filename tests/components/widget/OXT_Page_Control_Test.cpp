// The page control and its sheets: hidden tabs and tab indexes, active pages, the PageIndex error,
// keyboard and accelerators through OnChanging, tear-off into a tool window and docking back.

#include "components/OXT_Page_Control_Unit.h"

#include <QApplication>
#include <QRubberBand>
#include <QTest>

#include <gtest/gtest.h>

#include "base/Message_Sink_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {
namespace {

// asked records each tab index offered to OnChanging, and refused lists the tab indexes that
// OnChanging turns down. pc_float and sheet_float collect float-state notifications from the page
// control and the sheets.
struct Pages {
  QWidget form;
  TOXT_Page_Control* pc;
  TOXT_Tab_Sheet *a, *b, *c;
  std::vector<int> asked, refused, pc_float, sheet_float;
  int changes = 0;

  // statics gives the sheets static page indexes 0, 1 and 2; false gives all of them -1, so only
  // insertion order can decide where a docked sheet returns.
  explicit Pages(bool statics = true) {
    form.resize(500, 400);
    pc = new TOXT_Page_Control(&form);
    pc->setGeometry(0, 0, 400, 300);
    a = Make(QStringLiteral("&Axial"), statics ? 0 : -1);
    b = Make(QStringLiteral("&Coronal"), statics ? 1 : -1);
    c = Make(QStringLiteral("&Sagittal"), statics ? 2 : -1);
    // OnChanging answers through the allow reference, which is false only when the target tab
    // index is in refused.
    pc->OnChanging = [this](TOXT_Custom_Tab_Control*, bool& allow) {
      asked.push_back(pc->Changing_Tab());
      allow = std::find(refused.begin(), refused.end(), pc->Changing_Tab()) == refused.end();
    };
    pc->OnChange = [this](TOXT_Custom_Tab_Control*) { ++changes; };
    pc->OnFloatChange = [this](QObject* sender, TOXT_Float_State s) {
      EXPECT_EQ(sender, pc);
      pc_float.push_back(s);
    };
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
  }
  TOXT_Tab_Sheet* Make(const QString& caption, int static_index) {
    auto* s = new TOXT_Tab_Sheet(pc);
    s->Set_Caption(caption);
    s->Set_StaticPageIndex(static_index);
    s->OnFloatChange = [this](QObject*, TOXT_Float_State st) { sheet_float.push_back(st); };
    return s;
  }
  std::vector<TOXT_Tab_Sheet*> Order() const {
    std::vector<TOXT_Tab_Sheet*> v;
    for (int i = 0; i < pc->PageCount(); ++i) v.push_back(pc->Pages(i));
    return v;
  }
  // Drags `s` by its grab area and lets go.
  void Tear_Off(TOXT_Tab_Sheet* s, QPoint to = QPoint(80, 60)) {
    // The press lands 2 and 5 pixels inside the grab area. The small first move stays under the
    // drag threshold, and the second move starts the drag and sets the drop point.
    const QPoint grab = s->Grab_Area().topLeft() + QPoint(2, 5);
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(s, grab + QPoint(2, 2));
    QTest::mouseMove(s, to);
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, to);
  }
};

// The thrown message is returned so tests can compare the exact text; "(none)" stands for no
// exception.
std::string Error_Of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(none)";
}

// The drag frame is drawn as a parentless QRubberBand, so counting visible top-level rubber bands
// shows whether a frame is on screen.
int Visible_Frames() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QRubberBand*>(w) && w->isVisible()) ++n;
  return n;
}

// The first sheet is active at start and fills Display_Rect. Set_ActivePage called from code fires
// no OnChange, and showing a sheet makes it active. A sheet of another control is ignored, while
// nullptr clears the active page and sets TabIndex to -1.
TEST(OXTPageControl, SheetsTabsAndActivePage) {
  Pages p;
  EXPECT_EQ(p.pc->PageCount(), 3);
  EXPECT_EQ(p.pc->Tabs().Strings(), (QStringList{"&Axial", "&Coronal", "&Sagittal"}));
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  EXPECT_EQ(p.pc->TabIndex(), 0);
  EXPECT_TRUE(p.a->isVisible());
  EXPECT_FALSE(p.b->isVisible());
  EXPECT_EQ(p.a->geometry(), p.pc->Display_Rect());
  EXPECT_EQ(p.c->PageIndex(), 2);
  EXPECT_EQ(p.c->TabIndex(), 2);
  p.pc->Set_ActivePage(p.c);
  EXPECT_EQ(p.pc->TabIndex(), 2);
  EXPECT_TRUE(p.c->isVisible());
  EXPECT_FALSE(p.a->isVisible());
  EXPECT_EQ(p.c->geometry(), p.pc->Display_Rect());
  EXPECT_EQ(p.changes, 0);
  EXPECT_TRUE(p.asked.empty() || std::find(p.asked.begin(), p.asked.end(), -1) == p.asked.end());
  // Showing a sheet makes it active.
  p.b->show();
  EXPECT_EQ(p.pc->ActivePage(), p.b);
  EXPECT_EQ(p.pc->TabIndex(), 1);
  // A sheet of another page control changes nothing.
  TOXT_Page_Control other;
  auto* foreign = new TOXT_Tab_Sheet(&other);
  p.pc->Set_ActivePage(foreign);
  EXPECT_EQ(p.pc->ActivePage(), p.b);
  p.pc->Set_ActivePage(nullptr);
  EXPECT_EQ(p.pc->ActivePage(), nullptr);
  EXPECT_EQ(p.pc->TabIndex(), -1);
}

// TabIndex counts visible tabs only: with b hidden, b has -1 and c moves from 2 to 1, while
// PageIndex keeps its place. An image index set while hidden is applied to the tab when it shows
// again.
TEST(OXTPageControl, HiddenTabsAndTabIndexes) {
  Pages p;
  p.b->Set_TabVisible(false);
  EXPECT_EQ(p.b->TabIndex(), -1);
  EXPECT_EQ(p.c->TabIndex(), 1);
  EXPECT_EQ(p.pc->Tabs().Strings(), (QStringList{"&Axial", "&Sagittal"}));
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  p.b->Set_TabVisible(true);
  EXPECT_EQ(p.b->TabIndex(), 1);
  EXPECT_EQ(p.pc->Tabs().Strings(), (QStringList{"&Axial", "&Coronal", "&Sagittal"}));
  EXPECT_EQ(p.pc->Tabs().Get_Object(1), p.b);
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  // A caption change renames the tab.
  p.c->Set_Caption(QStringLiteral("Sa&gittal"));
  EXPECT_EQ(p.pc->Tabs().Get(2), QStringLiteral("Sa&gittal"));
  // Image indexes: stored while the tab is hidden, applied when it shows.
  p.b->Set_TabVisible(false);
  p.b->Set_ImageIndex(4);
  EXPECT_EQ(p.b->ImageIndex(), 4);
  p.b->Set_TabVisible(true);
  EXPECT_EQ(p.pc->Tab_Image_Index(1), 4);
  p.c->Set_ImageIndex(2);
  EXPECT_EQ(p.pc->Tab_Image_Index(2), 2);
}

// The message names the bad value and the allowed range 0..PageCount-1. Moving c to 0 shifts a and
// b right, so active a keeps the page but its tab index becomes 1. A sheet without a control
// reports -1 and ignores the setter.
TEST(OXTPageControl, PageIndexErrorsAndMoves) {
  Pages p;
  EXPECT_EQ(Error_Of([&] { p.c->Set_PageIndex(3); }),
            "3 ist ein ungültiger Wert für PageIndex. PageIndex muß einen Wert zwischen 0 und 2 besitzen");
  EXPECT_EQ(Error_Of([&] { p.c->Set_PageIndex(-1); }),
            "-1 ist ein ungültiger Wert für PageIndex. PageIndex muß einen Wert zwischen 0 und 2 besitzen");
  EXPECT_THROW(p.a->Set_PageIndex(3), EList_Error);
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.a, p.b, p.c}));
  p.c->Set_PageIndex(0);
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.c, p.a, p.b}));
  EXPECT_EQ(p.pc->Tabs().Strings(), (QStringList{"&Sagittal", "&Axial", "&Coronal"}));
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  EXPECT_EQ(p.pc->TabIndex(), 1);
  TOXT_Tab_Sheet loose;
  EXPECT_EQ(loose.PageIndex(), -1);
  loose.Set_PageIndex(5);  // without a page control: ignored
  EXPECT_EQ(loose.PageIndex(), -1);
}

// Clicks, Ctrl+Tab and accelerators all go through OnChanging first. A refused target leaves the
// page unchanged rather than skipping to the next one. Only accepted changes count in changes.
TEST(OXTPageControl, ClicksKeysAndAcceleratorsAskFirst) {
  Pages p;
  p.refused = {2};
  QTest::mouseClick(p.pc, Qt::LeftButton, Qt::NoModifier, p.pc->Tab_Rect(2).center());
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  QTest::mouseClick(p.pc, Qt::LeftButton, Qt::NoModifier, p.pc->Tab_Rect(1).center());
  EXPECT_EQ(p.pc->ActivePage(), p.b);
  EXPECT_EQ(p.changes, 1);
  // Ctrl+Tab: the next page is refused; Ctrl+Shift+Tab goes back.
  p.asked.clear();
  QTest::keyClick(p.pc, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(p.pc->ActivePage(), p.b);
  EXPECT_EQ(p.asked, std::vector<int>{2});
  QTest::keyClick(p.pc, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  EXPECT_EQ(p.changes, 2);
  // Ctrl+Tab skips a hidden tab and wraps around.
  p.refused.clear();
  // With b hidden, Ctrl+Tab goes from a straight to c, and from the last tab wraps round to a.
  p.b->Set_TabVisible(false);
  QTest::keyClick(p.pc, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(p.pc->ActivePage(), p.c);
  QTest::keyClick(p.pc, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  // Alt+accelerator, also of a sheet with a hidden tab.
  p.refused = {1};
  p.asked.clear();
  // With b hidden, "&Sagittal" sits at tab index 1, so Alt+S asks for 1 and is refused. Alt+C
  // still reaches b even though its tab is hidden.
  QTest::keyClick(p.pc, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  EXPECT_EQ(p.asked, std::vector<int>{1});
  p.refused.clear();
  const int before = p.changes;
  QTest::keyClick(p.pc, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(p.pc->ActivePage(), p.b);
  EXPECT_EQ(p.changes, before + 1);
}

// Hints are trimmed. Over a tab its TabHint shows; off the tabs the active page's Hint shows.
TEST(OXTPageControl, HintsFollowTheTabs) {
  Pages p;
  p.a->Set_Hint(QStringLiteral(" Seite A "));
  p.c->Set_TabHint(QStringLiteral("  Sagittale Schichten "));
  QTest::mouseMove(p.pc, p.pc->Tab_Rect(2).center());
  EXPECT_EQ(p.pc->Hint(), QStringLiteral("Sagittale Schichten"));
  QTest::mouseMove(p.pc, QPoint(390, 5));  // off the tabs, beside them
  EXPECT_EQ(p.pc->Hint(), QStringLiteral("Seite A"));
}

TEST(OXTPageControl, GripGeometryAndClientArea) {
  Pages p;
  TOXT_Tab_Sheet* s = p.a;
  auto* child = new QWidget(s);
  Set_Align(child, alClient);
  child->show();
  QApplication::processEvents();
  // An alClient child fills the whole sheet before the grip is on, then shrinks by the 7-pixel
  // grip band on whichever side it sits.
  const int W = s->width(), H = s->height();
  EXPECT_EQ(child->geometry(), QRect(0, 0, W, H));
  s->Set_Dragable(true);
  struct Case {
    TOXT_Grip_Align align;
    QRect band, grab, client;
  };
  // The band runs the full side. The 20-pixel grab area sits at the top for left, the bottom for
  // right, the right end for top and the left end for bottom.
  const Case cases[] = {
      {gaLeft, QRect(0, 0, 7, H), QRect(0, 0, 7, 20), QRect(7, 0, W - 7, H)},
      {gaRight, QRect(W - 7, 0, 7, H), QRect(W - 7, H - 20, 7, 20), QRect(0, 0, W - 7, H)},
      {gaTop, QRect(0, 0, W, 7), QRect(W - 20, 0, 20, 7), QRect(0, 7, W, H - 7)},
      {gaBottom, QRect(0, H - 7, W, 7), QRect(0, H - 7, 20, 7), QRect(0, 0, W, H - 7)},
  };
  for (const Case& c : cases) {
    s->Set_GripAlign(c.align);
    EXPECT_EQ(s->Grip_Band(), c.band) << c.align;
    EXPECT_EQ(s->Grab_Area(), c.grab) << c.align;
    EXPECT_EQ(child->geometry(), c.client) << c.align;
  }
  // The grip's dots (left grip): highlight and caption colour pairs along the grab area.
  s->Set_GripAlign(gaLeft);
  // The grip dots pair a highlight pixel with caption-colour pixels. Below the grab area the band
  // shows plain button face.
  const QImage img = s->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(0, 0)), To_QColor(clBtnHighlight));
  EXPECT_EQ(QColor(img.pixel(0, 1)), To_QColor(clActiveCaption));
  EXPECT_EQ(QColor(img.pixel(1, 1)), To_QColor(clActiveCaption));
  EXPECT_EQ(QColor(img.pixel(3, 2)), To_QColor(clBtnHighlight));
  EXPECT_EQ(QColor(img.pixel(3, 6)), To_QColor(clBtnHighlight));
  EXPECT_EQ(QColor(img.pixel(5, 40)), To_QColor(clBtnFace));
}

TEST(OXTPageControl, TearOffAndDockBackRestoreOrder) {
  Pages p;
  p.a->Set_Dragable(true);
  QPointer<TOXT_Tab_Sheet> a = p.a;
  // The drag starts only after the mouse moves more than 3 pixels; the move to (5,8) is exactly 3
  // in each direction and shows no frame.
  const QPoint grab(2, 5);
  QTest::mousePress(p.a, Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(p.a, grab + QPoint(3, 3));  // not more than 3 pixels: no drag yet
  EXPECT_EQ(Visible_Frames(), 0);
  QTest::mouseMove(p.a, QPoint(60, 50));
  EXPECT_EQ(Visible_Frames(), 1);  // the frame is a parentless rubber band
  const QRect frame = p.a->Float_Rect();
  EXPECT_EQ(frame.size(), p.a->size());
  // The frame keeps the sheet's size, and its corner is the global mouse position minus the grab
  // offset.
  EXPECT_EQ(frame.topLeft(), p.a->mapToGlobal(QPoint(60, 50)) - grab);
  QTest::mouseRelease(p.a, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
  EXPECT_EQ(Visible_Frames(), 0);

  // On release the sheet moves into a tool window titled with its caption. PageControl() becomes
  // null while Home() remembers the control. The first visible page becomes active, which counts
  // one OnChange, and both the control and the sheet report state 0.
  ASSERT_TRUE(p.a->Floating());
  QPointer<TOXT_Floating_Form> window = p.a->Floating_Window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->windowFlags() & Qt::Tool);
  EXPECT_TRUE(window->isWindow());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("&Axial"));
  EXPECT_EQ(p.a->parentWidget(), window.data());
  EXPECT_EQ(window->pos(), frame.topLeft());
  EXPECT_EQ(p.a->PageControl(), nullptr);
  EXPECT_EQ(p.a->Home(), p.pc);
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.b, p.c}));
  EXPECT_EQ(p.pc->Tabs().Strings(), (QStringList{"&Coronal", "&Sagittal"}));
  EXPECT_EQ(p.pc->ActivePage(), p.b);  // the first visible page
  EXPECT_EQ(p.pc->Floating_Count(), 1);
  EXPECT_EQ(p.pc_float, std::vector<int>{0});
  EXPECT_EQ(p.sheet_float, std::vector<int>{0});
  EXPECT_EQ(p.changes, 1);

  // Closing deletes the window later, so the deferred deletes are flushed. The sheet is back at
  // its old position, active and filling Display_Rect, and both observers have seen state 1.
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  ASSERT_TRUE(a);
  EXPECT_FALSE(p.a->Floating());
  EXPECT_EQ(p.a->parentWidget(), p.pc);
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.a, p.b, p.c}));
  EXPECT_EQ(p.pc->Tabs().Strings(), (QStringList{"&Axial", "&Coronal", "&Sagittal"}));
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  EXPECT_EQ(p.pc->TabIndex(), 0);
  EXPECT_EQ(p.pc->Floating_Count(), 0);
  EXPECT_EQ(p.pc_float, (std::vector<int>{0, 1}));
  EXPECT_EQ(p.sheet_float, (std::vector<int>{0, 1}));
  EXPECT_EQ(p.a->geometry(), p.pc->Display_Rect());

  // Torn off again: a new window.
  p.Tear_Off(p.a);
  ASSERT_TRUE(p.a->Floating());
  EXPECT_TRUE(p.a->Floating_Window());
  p.a->Floating_Window()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.a, p.b, p.c}));
}

TEST(OXTPageControl, EqualStaticIndexesKeepTheOriginalOrder) {
  // With every static index -1, sheets dock back in their original relative order whatever order
  // they were closed in. After an explicit Set_PageIndex, the new order is the one a sheet returns
  // to.
  Pages p(false);
  for (TOXT_Tab_Sheet* s : {p.a, p.b, p.c}) s->Set_Dragable(true);
  p.Tear_Off(p.b);
  p.Tear_Off(p.a);
  ASSERT_TRUE(p.a->Floating() && p.b->Floating());
  EXPECT_EQ(p.Order(), std::vector<TOXT_Tab_Sheet*>{p.c});
  p.b->Floating_Window()->close();
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.b, p.c}));
  p.a->Floating_Window()->close();
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.a, p.b, p.c}));
  // An explicit move becomes the order to return to.
  p.c->Set_PageIndex(0);
  p.Tear_Off(p.a);
  p.a->Floating_Window()->close();
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.c, p.a, p.b}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(OXTPageControl, WhenNoDragStarts) {
  Pages p;
  p.a->Set_Dragable(true);
  // In the band but outside the grab area.
  QTest::mousePress(p.a, Qt::LeftButton, Qt::NoModifier, QPoint(2, 40));
  QTest::mouseMove(p.a, QPoint(80, 80));
  QTest::mouseRelease(p.a, Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
  EXPECT_FALSE(p.a->Floating());
  // In the grab area without moving more than 3 pixels.
  QTest::mousePress(p.a, Qt::LeftButton, Qt::NoModifier, QPoint(2, 5));
  QTest::mouseMove(p.a, QPoint(5, 8));
  QTest::mouseRelease(p.a, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  EXPECT_FALSE(p.a->Floating());
  // The only sheet stays unless RemoveLastTab.
  p.b->Set_PageControl(nullptr);
  p.c->Set_PageControl(nullptr);
  ASSERT_EQ(p.pc->PageCount(), 1);
  p.Tear_Off(p.a);
  EXPECT_FALSE(p.a->Floating());
  p.pc->Set_RemoveLastTab(true);
  p.Tear_Off(p.a);
  EXPECT_TRUE(p.a->Floating());
  EXPECT_EQ(p.pc->ActivePage(), nullptr);
  EXPECT_EQ(p.pc->TabIndex(), -1);
  p.a->Floating_Window()->close();
  EXPECT_EQ(p.pc->ActivePage(), p.a);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete p.b;
  delete p.c;
}

// Deleting the control leaves the torn-off sheet in its window with Home() null. Closing that
// window then deletes the sheet too, since it has nowhere to return.
TEST(OXTPageControl, FloatingSheetOutlivesItsPageControl) {
  Pages p;
  p.a->Set_Dragable(true);
  p.Tear_Off(p.a);
  ASSERT_TRUE(p.a->Floating());
  QPointer<TOXT_Tab_Sheet> a = p.a;
  QPointer<TOXT_Floating_Form> window = p.a->Floating_Window();
  delete p.pc;  // the page control goes; the torn-off sheet stays in its window
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Home(), nullptr);
  EXPECT_TRUE(window->isVisible());
  window->close();  // no home to return to: the sheet goes with its window
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(a.isNull());
}

// The window is top-level and does not quit the application on close, yet it is still deleted when
// the fixture, and with it the form, is deleted.
TEST(OXTPageControl, FloatingWindowGoesWithTheForm) {
  auto* p = new Pages();
  p->b->Set_Dragable(true);
  p->Tear_Off(p->b);
  QPointer<TOXT_Floating_Form> window = p->b->Floating_Window();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
  delete p;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// With FloatOnTop the floating window's parent is the form itself, yet it stays a separate window.
// Float() floats without a drag.
TEST(OXTPageControl, FloatOnTopOwnsTheWindowByTheForm) {
  Pages p;
  p.c->Set_FloatOnTop(true);
  p.c->Float();  // without a drag: where the sheet was
  ASSERT_TRUE(p.c->Floating());
  EXPECT_EQ(p.c->Floating_Window()->parentWidget(), &p.form);
  EXPECT_TRUE(p.c->Floating_Window()->isWindow());
  p.c->Floating_Window()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.a, p.b, p.c}));
}

// Overriding Frame_Available to false makes the drag run without a rubber-band frame.
class TNo_Frame_Sheet : public TOXT_Tab_Sheet {
 public:
  using TOXT_Tab_Sheet::TOXT_Tab_Sheet;

 protected:
  bool Frame_Available() const override { return false; }
};

// Without a frame the message is shown once per drag, not once per move, and the drop still floats
// the sheet. A second drag adds one more message, for two.
TEST(OXTPageControl, MissingDesktopMessageOncePerDrag) {
  Pages p;
  auto* s = new TNo_Frame_Sheet(p.pc);
  s->Set_Caption(QStringLiteral("Extra"));
  s->Set_Dragable(true);
  p.pc->Set_ActivePage(s);
  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(2, 5));
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(s, QPoint(10 * i, 10 * i));
  EXPECT_EQ(Visible_Frames(), 0);
  QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Could not retreive Desktop Window device context.");
  EXPECT_TRUE(s->Floating());  // the drag went on
  s->Floating_Window()->close();
  p.pc->Set_ActivePage(s);
  p.Tear_Off(s);
  EXPECT_EQ(sink.shown.size(), 2u);
  Set_Message_Sink(nullptr);
  s->Floating_Window()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Deleting the active sheet removes its page and tab, and leaves the control with no active page.
TEST(OXTPageControl, DestroyedSheetLeavesItsControl) {
  Pages p;
  p.pc->Set_ActivePage(p.b);
  delete p.b;
  EXPECT_EQ(p.Order(), (std::vector<TOXT_Tab_Sheet*>{p.a, p.c}));
  EXPECT_EQ(p.pc->Tabs().Strings(), (QStringList{"&Axial", "&Sagittal"}));
  EXPECT_EQ(p.pc->ActivePage(), nullptr);
}

}  // namespace
}  // namespace qrn
