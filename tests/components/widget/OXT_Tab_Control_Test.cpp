// The tab control: selection without events, the change veto for clicks, accelerators and keys,
// the tab colours, the error texts, image indexes, hot tracking, hints and tab shifting.

#include "components/OXT_Tab_Control_Unit.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "platform/Align_Unit.h"
#include "platform/Image_List.h"
#include "platform/System_Colors.h"

namespace qrn {
namespace {

struct Fixture {
  QWidget form;
  TOXT_Tab_Control* tc;
  std::vector<int> asked;  // Changing_Tab() at each question
  std::vector<int> refused;
  int changes = 0;

  explicit Fixture(QStringList captions = {QStringLiteral("&Axial"), QStringLiteral("&Coronal"),
                                           QStringLiteral("&Sagittal")}) {
    form.resize(400, 300);
    tc = new TOXT_Tab_Control(&form);
    tc->setGeometry(10, 10, 300, 200);
    tc->Set_Tabs(captions);
    tc->Set_TabIndex(0);
    form.show();
    QApplication::setActiveWindow(&form);
    tc->setFocus();
    QApplication::processEvents();
  }
  void Watch() {
    tc->OnChanging = [this](TOXT_Custom_Tab_Control* sender, bool& allow) {
      EXPECT_EQ(sender, tc);
      asked.push_back(tc->Changing_Tab());
      allow = std::find(refused.begin(), refused.end(), tc->Changing_Tab()) == refused.end();
    };
    tc->OnChange = [this](TOXT_Custom_Tab_Control*) { ++changes; };
  }
  QPoint Centre(int i) const { return tc->Tab_Rect(i).center(); }
  QImage Grab() const { return tc->grab().toImage(); }
};

TEST(OXTTabControl, SetTabIndexFiresNothing) {
  TOXT_Tab_Control empty;
  EXPECT_EQ(empty.TabIndex(), -1);
  Fixture f;
  f.Watch();
  f.tc->Set_TabIndex(2);
  EXPECT_EQ(f.tc->TabIndex(), 2);
  f.tc->Set_TabIndex(7);  // outside: ignored
  EXPECT_EQ(f.tc->TabIndex(), 2);
  f.tc->Set_TabIndex(-1);
  EXPECT_EQ(f.tc->TabIndex(), -1);
  EXPECT_EQ(f.changes, 0);
  // Drawing asks about the tabs, but selecting by code does not.
  f.asked.clear();
  f.tc->Set_TabIndex(1);
  EXPECT_TRUE(f.asked.empty());
}

TEST(OXTTabControl, ClickGoesThroughOnChangingForTheClickedTab) {
  Fixture f;
  f.Watch();
  f.refused = {2};
  f.asked.clear();
  QTest::mouseClick(f.tc, Qt::LeftButton, Qt::NoModifier, f.Centre(2));
  EXPECT_EQ(f.tc->TabIndex(), 0);
  EXPECT_EQ(f.changes, 0);
  ASSERT_FALSE(f.asked.empty());
  EXPECT_EQ(f.asked.front(), 2);
  f.asked.clear();
  QTest::mouseClick(f.tc, Qt::LeftButton, Qt::NoModifier, f.Centre(1));
  EXPECT_EQ(f.tc->TabIndex(), 1);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.asked.front(), 1);
  // A click on the selected tab or off the tabs asks nothing.
  f.asked.clear();
  QTest::mouseClick(f.tc, Qt::LeftButton, Qt::NoModifier, f.Centre(1));
  QTest::mouseClick(f.tc, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
  EXPECT_TRUE(f.asked.empty());
  EXPECT_EQ(f.changes, 1);
}

TEST(OXTTabControl, AcceleratorsAndKeysAreVetoedLikeClicks) {
  Fixture f;
  f.Watch();
  f.refused = {2};
  f.asked.clear();
  QTest::keyClick(f.tc, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(f.tc->TabIndex(), 0);
  EXPECT_EQ(f.changes, 0);
  EXPECT_EQ(f.asked, std::vector<int>{2});
  f.asked.clear();
  QTest::keyClick(f.tc, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(f.tc->TabIndex(), 1);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.asked, std::vector<int>{1});
  // The accelerator of the selected tab asks nothing.
  f.asked.clear();
  QTest::keyClick(f.tc, Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(f.asked.empty());
  // From another widget of the same window.
  auto* edit = new QWidget(&f.form);
  edit->setFocusPolicy(Qt::StrongFocus);
  edit->show();
  QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(f.tc->TabIndex(), 0);
  EXPECT_EQ(f.changes, 2);
  // Arrow keys: the refused tab stays unselected.
  f.tc->setFocus();
  QTest::keyClick(f.tc, Qt::Key_Right);
  EXPECT_EQ(f.tc->TabIndex(), 1);
  f.asked.clear();
  QTest::keyClick(f.tc, Qt::Key_Right);
  EXPECT_EQ(f.tc->TabIndex(), 1);
  EXPECT_EQ(f.asked, std::vector<int>{2});
  EXPECT_EQ(f.changes, 3);
}

TEST(OXTTabControl, InactiveAndRefusedColours) {
  Fixture f({QString(), QString(), QString()});
  EXPECT_EQ(f.tc->TabInactiveColor(), 0xA4A0A0u);
  EXPECT_EQ(f.tc->TabDisabledColor(), clBtnShadow);
  f.Watch();
  f.refused = {2};
  f.tc->Set_TabDisabledColor(Make_Color(200, 10, 20));
  f.tc->Set_Color(Make_Color(30, 200, 40));
  const QImage img = f.Grab();
  auto sample = [&](int i) {
    const TTab_Rect r = f.tc->Strip_Layout().Draw_Rect(i);
    return QColor(img.pixel(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
  };
  EXPECT_EQ(sample(0), QColor(30, 200, 40));    // selected: Color
  EXPECT_EQ(sample(1), QColor(160, 160, 164));  // selectable
  EXPECT_EQ(sample(2), QColor(200, 10, 20));    // refused
  // Drawing asked about each unselected tab, never about the selected one.
  EXPECT_NE(std::find(f.asked.begin(), f.asked.end(), 1), f.asked.end());
  EXPECT_NE(std::find(f.asked.begin(), f.asked.end(), 2), f.asked.end());
  EXPECT_EQ(std::find(f.asked.begin(), f.asked.end(), 0), f.asked.end());
  EXPECT_EQ(f.tc->Changing_Tab(), -1);
}

std::string Error_Of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(none)";
}

TEST(OXTTabControl, ErrorTexts) {
  Fixture f;
  TTabStrings& tabs = f.tc->Tabs();
  EXPECT_EQ(Error_Of([&] { tabs.Get(3); }), "Tab control access error\r\nViolation occured in TTabStrings.Get");
  EXPECT_EQ(Error_Of([&] { tabs.Get(-1); }), "Tab control access error\r\nViolation occured in TTabStrings.Get");
  EXPECT_EQ(Error_Of([&] { tabs.Put(3, QString()); }),
            "Tab control access error\r\nViolation occured in TTabStrings.Put");
  EXPECT_EQ(Error_Of([&] { tabs.Delete(5); }), "Tab control access error\r\nViolation occured in TTabStrings.Delete");
  EXPECT_EQ(Error_Of([&] { tabs.Get_Object(3); }),
            "Tab control access error\r\nViolation occured in TTabStrings.GetObject");
  EXPECT_EQ(Error_Of([&] { tabs.Insert(-1, QString()); }),
            "Tab control access error\r\nViolation occured in TTabStrings.Insert");
  EXPECT_EQ(Error_Of([&] { f.tc->ImageIndexes().Get(3); }),
            "Tab control access error\r\nViolation occured in TImageIndexStrings.Get");
  EXPECT_THROW(tabs.Get(3), EList_Error);

  f.tc->Set_ButtonStyle(true);
  EXPECT_EQ(Error_Of([&] { f.tc->Set_TabPosition(tpTopLeft); }),
            "Buttons are only supported when aligned along the top");
  EXPECT_EQ(Error_Of([&] { f.tc->Set_VerticalTabs(false); }), "Buttons are only supported when aligned along the top");
  EXPECT_THROW(f.tc->Set_VerticalTabs(true), EInvalid_Operation);
  EXPECT_FALSE(f.tc->VerticalTabs());
  f.tc->Set_ButtonStyle(false);
  f.tc->Set_VerticalTabs(true);
  f.tc->Set_TabPosition(tpBottomRight);
  f.tc->Set_ButtonStyle(true);  // clears both
  EXPECT_FALSE(f.tc->VerticalTabs());
  EXPECT_EQ(f.tc->TabPosition(), tpTopLeft);

  EXPECT_EQ(Error_Of([&] { f.tc->Set_TabHeight(-1); }), "Eigenschaft TOXT_Tab_Control außerhalb des gültigen Bereichs");
  EXPECT_EQ(Error_Of([&] { f.tc->Set_TabWidth(-5); }), "Eigenschaft TOXT_Tab_Control außerhalb des gültigen Bereichs");
  EXPECT_EQ(f.tc->TabHeight(), 0);
  EXPECT_EQ(f.tc->TabWidth(), 0);
}

TEST(OXTTabControl, ImageIndexesAndIcons) {
  Fixture f({QString(), QString(), QString()});
  TImage_List images(16, 16);
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QImage blue = red;
  blue.fill(Qt::blue);
  images.Add(red);
  images.Add(blue);
  f.tc->Set_Images(&images);
  f.tc->Set_ImageIndexes({QStringLiteral("0"), QStringLiteral("65"), QStringLiteral("5")});
  EXPECT_EQ(f.tc->ImageIndexes().Strings(), (QStringList{"0", "65", "5"}));
  f.tc->ImageIndexes().Put(1, QStringLiteral("abc"));
  f.tc->ImageIndexes().Put(2, QStringLiteral("-3"));
  EXPECT_EQ(f.tc->ImageIndexes().Strings(), (QStringList{"0", "-1", "-1"}));
  f.tc->ImageIndexes().Put(3, QStringLiteral("1"));  // past the last tab: ignored
  EXPECT_EQ(f.tc->ImageIndexes().Count(), 3);
  // Add fills tab 0, 1, 2 in turn; Clear starts again at 0.
  f.tc->ImageIndexes().Clear();
  f.tc->ImageIndexes().Add(QStringLiteral("1"));
  f.tc->ImageIndexes().Add(QStringLiteral("0"));
  EXPECT_EQ(f.tc->ImageIndexes().Strings(), (QStringList{"1", "0", "-1"}));
  // Tabs with an icon are wider by the icon and its gap.
  EXPECT_EQ(f.tc->Tab_Rect(1).width(), 12 + 16 + 6);
  EXPECT_EQ(f.tc->Tab_Rect(2).width(), 12);

  f.tc->Set_Show_Tab_Text(false);
  // Tab height max(text, 16) + 7 = 23; tabs 0 and 1 are 12 + 16 + 6 = 34 wide: outlines (2, 2, 36, 25) and
  // (36, 2, 70, 25). An unselected tab's part is the outline less its frame, one pixel down: tab 1
  // (38, 5, 68, 26), icon at (38 + 5, 5 + 21 / 2 - 8 + 1) = (43, 8). The selected tab's part reaches 2
  // pixels further into the page: tab 0 (4, 5, 34, 28), icon at (4 + 5 + 1, 5 + 23 / 2 - 8 - 1) = (10, 7).
  auto icon_at = [&](const QImage& img, int x, int y, QColor c) {
    return QColor(img.pixel(x, y)) == c && QColor(img.pixel(x - 1, y)) != c && QColor(img.pixel(x, y - 1)) != c &&
           QColor(img.pixel(x + 15, y + 15)) == c && QColor(img.pixel(x + 16, y + 15)) != c &&
           QColor(img.pixel(x + 15, y + 16)) != c;
  };
  const QImage img = f.Grab();
  EXPECT_TRUE(icon_at(img, 10, 7, Qt::blue));  // tab 0, selected
  EXPECT_TRUE(icon_at(img, 43, 8, Qt::red));   // tab 1
  EXPECT_EQ(QColor(img.pixel(42, 8)), QColor(160, 160, 164));
  // The selected tab's icon sits one pixel higher and one further right than the same tab's unselected.
  f.tc->Set_TabIndex(1);
  const QImage other = f.Grab();
  EXPECT_TRUE(icon_at(other, 9, 8, Qt::blue));
  EXPECT_TRUE(icon_at(other, 44, 7, Qt::red));
  f.tc->Set_TabIndex(0);
  // A change of the list repaints with the new picture.
  images.Replace(0, blue);
  EXPECT_TRUE(icon_at(f.Grab(), 43, 8, Qt::blue));
  f.tc->Set_Images(nullptr);
}

// Either of a list and a control that shows it may go first: a control outliving its list shows no
// pictures and ends no link on the freed list; a list outliving its controls calls none of them.
TEST(OXTTabControl, ListAndControlMayGoInEitherOrder) {
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  {
    Fixture f;
    auto images = std::make_unique<TImage_List>(16, 16);
    images->Add(red);
    f.tc->Set_Images(images.get());
    f.tc->Set_ImageIndexes({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    const int with_icon = f.tc->Tab_Rect(1).width();
    images.reset();
    EXPECT_EQ(f.tc->Images(), nullptr);
    f.tc->Set_Tabs({QStringLiteral("&Axial"), QStringLiteral("&Coronal"), QStringLiteral("&Sagittal")});
    EXPECT_LT(f.tc->Tab_Rect(1).width(), with_icon);
    f.Grab();
    f.tc->Set_Images(nullptr);
  }  // the control goes last, with no list left to unlink from
  TImage_List images(16, 16);
  int repaints = 0;
  {
    Fixture f;
    f.tc->Set_Images(&images);
    auto second = std::make_unique<TOXT_Tab_Control>(&f.form);
    second->Set_Images(&images);
    const int kept = images.Register_Changes([&] { ++repaints; });
    images.Add(red);
    EXPECT_EQ(repaints, 1);
    second.reset();
    images.Unregister_Changes(kept);
  }
  images.Add(red);  // both controls are gone: no link of theirs is called
  EXPECT_EQ(images.Count(), 2);
  EXPECT_EQ(repaints, 1);
}

TEST(OXTTabControl, HotTrackingAndHints) {
  Fixture f;
  f.tc->Set_TabHints({QStringLiteral("  Axial slices "), QStringLiteral("Coronal")});
  std::vector<int> tracked;
  f.tc->OnTabTrack = [&](TOXT_Custom_Tab_Control*, int i) { tracked.push_back(i); };
  QTest::mouseMove(f.tc, f.Centre(1));
  QTest::mouseMove(f.tc, f.Centre(1) + QPoint(1, 0));
  QTest::mouseMove(f.tc, f.Centre(0));
  QTest::mouseMove(f.tc, QPoint(150, 150));
  EXPECT_EQ(tracked, (std::vector<int>{1, 0, -1}));
  EXPECT_EQ(f.tc->Hint(), QStringLiteral("Axial slices"));
  QTest::mouseMove(f.tc, f.Centre(2));  // no hint for tab 2: unchanged
  EXPECT_EQ(f.tc->Hint(), QStringLiteral("Axial slices"));
}

TEST(OXTTabControl, TabShifting) {
  Fixture f;
  f.tc->Set_AllowTabShifting(true);
  int shifts = 0;
  f.tc->OnTabShift = [&](TOXT_Custom_Tab_Control*) { ++shifts; };
  QTest::mouseMove(f.tc, f.Centre(0));
  QTest::mousePress(f.tc, Qt::LeftButton, Qt::NoModifier, f.Centre(0));
  QTest::mouseMove(f.tc, f.Centre(2));
  QTest::mouseRelease(f.tc, Qt::LeftButton, Qt::NoModifier, f.Centre(2));
  EXPECT_EQ(f.tc->Tabs().Strings(), (QStringList{"&Coronal", "&Sagittal", "&Axial"}));
  EXPECT_EQ(f.tc->TabIndex(), 2);
  EXPECT_EQ(shifts, 1);
}

TEST(OXTTabControl, DisplayAreaWithAndWithoutTabs) {
  Fixture f;
  auto* child = new QWidget(f.tc);
  Set_Align(child, alClient);
  child->show();
  QApplication::processEvents();
  const QRect with = f.tc->Display_Rect();
  EXPECT_EQ(child->geometry(), with);
  EXPECT_EQ(with.left(), 4);
  EXPECT_EQ(with.top(), f.tc->Strip_Layout().Band_Edge() + 4);
  EXPECT_EQ(with.right(), 300 - 4 - 1);
  f.tc->Set_Show_Tabs(false);
  EXPECT_EQ(f.tc->Display_Rect(), QRect(0, 0, 300, 200));
  EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));
  // Disabling the control disables its children by their own flag.
  f.tc->setEnabled(false);
  EXPECT_FALSE(Own_Enabled(child));
  EXPECT_EQ(f.tc->IndexOfTabAt(QPoint(10, 10)), -1);
}

TEST(OXTTabControl, FirstTabIsSelectedAndStylesKeepTheTabs) {
  TOXT_Tab_Control tc;
  int changes = 0;
  tc.OnChange = [&](TOXT_Custom_Tab_Control*) { ++changes; };
  tc.Tabs().Add(QStringLiteral("Eins"));
  EXPECT_EQ(tc.TabIndex(), 0);
  tc.Tabs().Add(QStringLiteral("Zwei"));
  tc.Tabs().Insert(0, QStringLiteral("Null"));
  EXPECT_EQ(tc.TabIndex(), 1);  // the selection stays on its tab
  tc.Set_ImageIndexes({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")});
  tc.Set_MultiLine(true);
  tc.Set_ScrollOpposite(false);
  tc.Set_TabWidth(40);
  tc.Set_TabPosition(tpBottomRight);
  tc.Set_VerticalTabs(true);
  tc.Set_TextRotation(trVertical);
  tc.Set_UseMSDrawing(true);
  EXPECT_EQ(tc.Tabs().Strings(), (QStringList{"Null", "Eins", "Zwei"}));
  EXPECT_EQ(tc.TabIndex(), 1);
  EXPECT_EQ(tc.ImageIndexes().Strings(), (QStringList{"3", "1", "2"}));
  EXPECT_EQ(changes, 0);
  // ScrollOpposite brings MultiLine; clearing MultiLine clears ScrollOpposite.
  tc.Set_MultiLine(false);
  tc.Set_ScrollOpposite(true);
  EXPECT_TRUE(tc.MultiLine());
  tc.Set_MultiLine(false);
  EXPECT_FALSE(tc.ScrollOpposite());
  // Deleting the selected tab leaves none selected.
  tc.Tabs().Delete(1);
  EXPECT_EQ(tc.TabIndex(), -1);
}

TEST(OXTTabControl, RotatedCaptionsOnVerticalTabs) {
  Fixture f({QStringLiteral("Axial"), QStringLiteral("Coronal")});
  f.tc->Set_VerticalTabs(true);
  f.tc->Set_TextRotation(trVertical);
  const QImage img = f.Grab();
  if (const char* dir = std::getenv("QRN_SHOT_DIR")) img.save(QString::fromLocal8Bit(dir) + "/tab_control_vertical.png");
  // Vertical tabs are taller than wide, and the rotated caption leaves ink inside the tab.
  const TTab_Rect r = f.tc->Strip_Layout().Draw_Rect(1);
  const QColor back(160, 160, 164);
  int ink = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (QColor(img.pixel(x, y)) != back) ++ink;
  EXPECT_GT(r.Height(), r.Width());
  EXPECT_GT(ink, 20);
}

TEST(OXTTabControl, HotTabCaptionInTheHighlightColour) {
  Fixture f(
      {QStringLiteral("&Axial"), QStringLiteral("&Coronal"), QStringLiteral("&Sagittal"), QStringLiteral("Volumen")});
  f.tc->Set_HotTrack(true);
  f.Watch();
  f.refused = {3};
  f.tc->Set_TabIndex(1);
  // Caption pixels of the navy highlight colour (smoothed into the tab's grey at the edges).
  const QColor highlight = To_QColor(clHighlight);
  ASSERT_GT(highlight.blue() - highlight.red(), 80);
  auto highlighted = [&](int tab) {
    const QImage img = f.Grab();
    const TTab_Rect r = f.tc->Strip_Layout().Draw_Rect(tab);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (QColor(img.pixel(x, y)).blue() - QColor(img.pixel(x, y)).red() > 40) ++n;
    return n;
  };
  EXPECT_EQ(highlighted(2), 0);
  QTest::mouseMove(f.tc, f.Centre(2));
  EXPECT_GT(highlighted(2), 5);
  EXPECT_EQ(highlighted(0), 0);
  QTest::mouseMove(f.tc, f.Centre(3));  // the refused tab is tracked too
  EXPECT_EQ(highlighted(2), 0);
  EXPECT_GT(highlighted(3), 5);
}

// Leaving the control clears the hot tab (without an event) only with HotTrack, so coming back onto the
// same tab reports it again only then.
TEST(OXTTabControl, TabTrackAfterLeavingOnlyWithHotTrack) {
  for (bool hot : {false, true}) {
    SCOPED_TRACE(hot);
    Fixture f;
    f.tc->Set_HotTrack(hot);
    std::vector<int> tracked;
    QTest::mouseMove(f.tc, QPoint(150, 150));  // off the tabs: no hot tab, as at the start
    f.tc->OnTabTrack = [&](TOXT_Custom_Tab_Control*, int i) { tracked.push_back(i); };
    QTest::mouseMove(f.tc, f.Centre(1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.tc, &leave);
    EXPECT_EQ(tracked, std::vector<int>{1});
    QTest::mouseMove(f.tc, f.Centre(1) + QPoint(1, 0));
    EXPECT_EQ(tracked, hot ? (std::vector<int>{1, 1}) : (std::vector<int>{1}));
  }
}

}  // namespace
}  // namespace qrn
