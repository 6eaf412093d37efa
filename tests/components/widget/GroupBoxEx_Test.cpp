/*
 * Checks a group box with a caption by grabbing it into an image and counting pixels of exact
 * colours inside chosen rectangles. Crisp turns off antialiasing so that caption pixels match the
 * pen colour exactly. Other tests cover the frame colours, a disabled caption, captions turned on
 * the side edges, enabling children with a veto callback, and alignment of children below the
 * caption line.
 */
#include "components/OXT_GroupBoxEx.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "components/OXT_Spin_Edit_Unit.h"
#include "platform/System_Colors.h"

using namespace qrn;

namespace {

// QImage::pixel returns QRgb, so system colours are converted to the same form before comparing.
QRgb Rgb(TColor c) { return To_QColor(c).rgb(); }

// Pixels of `colour` inside `r`.
int Count(const QImage& img, const QRect& r, QRgb colour) {
  int n = 0;
  // right() and bottom() are inclusive, so every pixel of r is visited.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) == colour;
  return n;
}

// The caption font without antialiasing, so text pixels have exactly the pen colour.
void Crisp(TOXT_GroupBoxEx& box) {
  QFont f = box.Advanced().CaptionFont();
  f.setStyleStrategy(QFont::NoAntialias);
  box.Advanced().Set_CaptionFont(f);
}

}  // namespace

TEST(GroupBoxExWidget, TopMiddleCaptionWithoutBorder) {
  TOXT_GroupBoxEx box;
  box.resize(200, 80);
  Crisp(box);
  box.Set_Caption("Zoom");
  box.Advanced().Set_ShowBorder(false);
  box.Advanced().Set_CaptionPos(gbTopMiddle);
  const QImage img = box.grab().toImage();
  const QFontMetrics fm(box.Advanced().CaptionFont());
  const int tw = fm.horizontalAdvance(QStringLiteral(" Zoom "));
  // The padded caption is centred in the 176 pixels left after an 8-pixel margin on each side;
  // with tw 40, x0 = 8 + 68 = 76.
  const int x0 = 8 + (176 - tw) / 2;
  const QRgb text = box.palette().color(QPalette::WindowText).rgb();
  EXPECT_GT(Count(img, QRect(x0, 0, tw, fm.height()), text), 10);
  EXPECT_EQ(Count(img, QRect(0, 0, x0, 80), text), 0);
  EXPECT_EQ(Count(img, QRect(x0 + tw, 0, 200 - x0 - tw, 80), text), 0);
  // No frame: the edges are the box colour.
  EXPECT_EQ(img.pixel(0, 40), Rgb(clBtnFace));
  EXPECT_EQ(img.pixel(199, 79), Rgb(clBtnFace));
}

TEST(GroupBoxExWidget, FrameAndEmptyCaption) {
  TOXT_GroupBoxEx box;
  box.resize(100, 60);
  const QImage img = box.grab().toImage();
  // The frame's top line runs at half the caption height minus one; a font 16 high gives d = 7.
  const int d = QFontMetrics(box.Advanced().CaptionFont()).height() / 2 - 1;
  // Shadow outline with a highlight outline one pixel down and right.
  EXPECT_EQ(img.pixel(0, d), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(1, d + 1), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(98, 58), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(99, 59), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(50, d + 10), Rgb(clBtnFace));
  // Without 3D the outline turns clWindowFrame, and the highlight line becomes the face colour.
  box.Set_Ctl3D(false);
  const QImage flat = box.grab().toImage();
  EXPECT_EQ(flat.pixel(0, d), Rgb(clWindowFrame));
  EXPECT_EQ(flat.pixel(1, d + 1), Rgb(clBtnFace));
}

TEST(GroupBoxExWidget, DisabledCaptionIsEmbossed) {
  TOXT_GroupBoxEx box;
  box.resize(200, 60);
  Crisp(box);
  box.Advanced().Set_ShowBorder(false);
  box.Set_Caption("Level");
  const QRect cap(8, 0, 176, QFontMetrics(box.Advanced().CaptionFont()).height());
  QImage img = box.grab().toImage();
  EXPECT_EQ(Count(img, cap, Rgb(clBtnHighlight)), 0);
  // Disabled, the caption is drawn embossed in highlight and shadow, with no pixel in the active
  // text colour.
  box.Set_Enabled(false);
  img = box.grab().toImage();
  EXPECT_GT(Count(img, cap, Rgb(clBtnHighlight)), 5);
  EXPECT_GT(Count(img, cap, Rgb(clBtnShadow)), 5);
  EXPECT_EQ(Count(img, cap, box.palette().color(QPalette::Active, QPalette::WindowText).rgb()), 0);
}

TEST(GroupBoxExWidget, SideCaptionsTurnedOnlyWithScalableFonts) {
  TOXT_GroupBoxEx box;
  box.resize(120, 200);
  Crisp(box);
  box.Set_Caption("Axis");
  box.Advanced().Set_ShowBorder(false);
  box.Advanced().Set_CaptionPos(gbLeftBottom);
  const QRgb text = box.palette().color(QPalette::WindowText).rgb();
  const int th = QFontMetrics(box.Advanced().CaptionFont()).height();
  QImage img = box.grab().toImage();
  // The left-bottom caption lies in a th-wide column at the left edge, and no text pixel appears
  // to the right of it.
  EXPECT_GT(Count(img, QRect(0, 8, th, 200 - 16 - 8), text), 10);
  EXPECT_EQ(Count(img, QRect(th, 0, 120 - th, 200), text), 0);
  box.Advanced().Set_CaptionPos(gbRightTop);
  img = box.grab().toImage();
  EXPECT_GT(Count(img, QRect(120 - th, 8, th, 100), text), 10);
  EXPECT_EQ(Count(img, QRect(0, 0, 120 - th, 200), text), 0);
  QFont bitmap(QStringLiteral("MS Sans Serif"));
  EXPECT_FALSE(Is_TrueType_Font(bitmap));
  // A font that is not TrueType cannot be turned, so a side caption is not drawn at all.
  box.Advanced().Set_CaptionFont(bitmap);
  img = box.grab().toImage();
  EXPECT_EQ(Count(img, img.rect(), text), 0);
}

TEST(GroupBoxExWidget, EnablingChildrenWithVetoAndRecolouring) {
  TOXT_GroupBoxEx box;
  auto* edit = new QLineEdit(&box);
  auto* list = new QListWidget(&box);
  auto* spin = new TOXT_Spin_Edit(&box);
  auto* label = new QLabel(&box);
  auto* kept = new QLineEdit(&box);
  auto* inner = new TOXT_GroupBoxEx(&box);
  auto* inner_edit = new QLineEdit(inner);
  int asked = 0;
  // The callback sees the box and its new state. Setting handled leaves that child untouched.
  box.OnEnableDisableQuery = [&](TCustomGroupBoxEx* sender, QWidget* child, bool enabled, bool& handled) {
    EXPECT_EQ(sender, &box);
    EXPECT_EQ(enabled, box.Enabled());
    ++asked;
    if (child == kept) handled = true;
  };
  box.Set_Enabled(false);
  // Six calls are made, one per direct child; inner_edit is not asked, yet it still ends up
  // disabled.
  EXPECT_EQ(asked, 6);
  for (QWidget* w : std::initializer_list<QWidget*>{edit, list, spin, label, inner, inner_edit})
    EXPECT_FALSE(Own_Enabled(w)) << w->metaObject()->className();
  EXPECT_TRUE(Own_Enabled(kept));
  for (QWidget* w : std::initializer_list<QWidget*>{edit, list, spin, inner_edit})
    EXPECT_EQ(Control_Color(w), clBtnFace);
  // The vetoed edit keeps both its enabled flag and its window colour, while the others turn
  // clBtnFace.
  EXPECT_EQ(Control_Color(kept), clWindow);
  EXPECT_EQ(Control_Color(label), clBtnFace);
  // Enabling again sets every child enabled, kept included, and returns the spin edit to clWindow.
  box.Set_Enabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{edit, list, spin, label, inner, inner_edit, kept})
    EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
  EXPECT_EQ(Control_Color(spin), clWindow);
}

TEST(GroupBoxExWidget, ChildrenAlignedInsideTheCaptionLine) {
  TOXT_GroupBoxEx box;
  box.resize(150, 100);
  auto* c = new QWidget(&box);
  Set_Align(c, alClient);
  box.show();
  const int line = QFontMetrics(box.font()).height();
  // An alClient child is inset 2 pixels from each side and starts 2 below the caption line:
  // 150-4=146 wide.
  EXPECT_EQ(c->geometry(), QRect(2, line + 2, 146, 100 - line - 4));
}
