// The message dialog: layout numbers, button flags, results for Enter and Escape, Help, beeps, cursor.

#include "components/Msgdlgs.h"
#include "base/Beep_Unit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Message_Sink_Unit.h"
#include "components/Message_Service.h"
#include "components/Msgdlgs_Scene.h"
#include "support/Wait_Limit.h"

namespace qrn {
namespace {

using test::When_Shown;

QPushButton* Button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(QString::fromLatin1(name)); }

std::unique_ptr<TMessage_Form> Make(TMessage_Dialog_Type type, TMessage_Dialog_Buttons buttons,
                                    const QString& text = QStringLiteral("Weiter?"),
                                    const QString& caption = QStringLiteral("Frage"), uint8_t focus = 0) {
  return std::unique_ptr<TMessage_Form>(Create_Message_Dialog(text, caption, type, buttons, focus));
}

TEST(MsgdlgsLayout, YesNoConfirmation) {
  auto d = Make(mdtConfirmation, mdbYes | mdbNo);
  EXPECT_EQ(d->width(), 188);
  EXPECT_EQ(d->height(), 95);
  QPushButton* yes = Button(d.get(), "btnYes");
  QPushButton* no = Button(d.get(), "btnNo");
  ASSERT_TRUE(yes && no);
  EXPECT_EQ(yes->geometry(), QRect(15, 62, 75, 25));
  EXPECT_EQ(no->geometry(), QRect(98, 62, 75, 25));
  EXPECT_EQ(yes->text(), QStringLiteral("&Ja"));
  EXPECT_EQ(no->text(), QStringLiteral("&Nein"));
  EXPECT_TRUE(yes->isDefault());
  EXPECT_FALSE(no->isDefault());
  auto* image = d->findChild<QLabel*>(QStringLiteral("Image"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->geometry(), QRect(10, 10, 32, 32));
  EXPECT_FALSE(image->pixmap().isNull());
  auto* label = d->findChild<QWidget*>(QStringLiteral("Message"));
  ASSERT_TRUE(label);
  const int th = label->height();
  ASSERT_LT(th, 32);
  EXPECT_EQ(label->x(), 10 + 32 + 15);
  EXPECT_EQ(label->y(), 10 + 16 - th / 2);
}

TEST(MsgdlgsLayout, SingleOkIsDefaultAndCancelAndCentred) {
  auto d = Make(mdtInformation, mdbOK, QStringLiteral("x"), QStringLiteral("E"));
  QPushButton* ok = Button(d.get(), "btnOK");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text(), QStringLiteral("&Bestätigen"));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(d->width(), 150);  // 105 for one button, the minimum wins
  EXPECT_EQ(ok->x(), 150 / 2 - 105 / 2 + 15);
}

TEST(MsgdlgsLayout, LongCaptionSetsWidth) {
  const QString caption(60, QLatin1Char('W'));
  auto d = Make(mdtCustom, mdbOK, QStringLiteral("x"), caption);
  const int expected = QFontMetrics(d->font()).horizontalAdvance(caption) + 50;
  ASSERT_GT(expected, 150);
  EXPECT_EQ(d->width(), expected);
  EXPECT_EQ(d->windowTitle(), caption);
}

TEST(MsgdlgsLayout, EmptyCaptionUsesApplicationTitle) {
  auto d = Make(mdtCustom, mdbOK, QStringLiteral("x"), QString());
  EXPECT_EQ(d->windowTitle(), QGuiApplication::applicationDisplayName());
}

TEST(MsgdlgsLayout, CustomTypeHasNoIconAndLabelAtMargin) {
  auto d = Make(mdtCustom, mdbOK);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("Image")), nullptr);
  auto* label = d->findChild<QWidget*>(QStringLiteral("Message"));
  EXPECT_EQ(label->pos(), QPoint(10, 10));
  EXPECT_EQ(Button(d.get(), "btnOK")->y(), 10 + label->height() + 20);
  EXPECT_EQ(d->height(), std::max(55, label->height() + 10 + 53));
}

TEST(MsgdlgsLayout, LongMessageWrapsAtHalfTheScreenAndIsMeasuredWhole) {
  QString text;
  for (int i = 0; i < 120; ++i) text += QStringLiteral("Wort%1 ").arg(i);
  ASSERT_GT(text.size(), 255);
  auto d = Make(mdtWarning, mdbOK, text);
  auto* label = d->findChild<QWidget*>(QStringLiteral("Message"));
  const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
  EXPECT_LE(label->width(), half);
  EXPECT_GT(label->width(), half - 80);
  // Every line of the whole text fits: the height is what the full text needs at that width.
  const QFontMetrics fm(d->font());
  const int lines = label->height() / fm.lineSpacing();
  EXPECT_GE(lines * label->width(), fm.horizontalAdvance(text) * 9 / 10);
  EXPECT_EQ(Button(d.get(), "btnOK")->y(), label->y() + label->height() + 20);
}

// A file name longer than half the screen (the texture cache folder's write failure names its file):
// the text stays inside the box and the box on the screen.
TEST(MsgdlgsLayout, ALongFileNameStaysInsideTheBox) {
  const QString path = QStringLiteral("/home/user/.cache/") + QString(40, QChar('a')) + QStringLiteral("/qrn/") +
                       QString(200, QChar('b')) + QStringLiteral("/textures-4242/Texture_Intensity_Data");
  const QString text = QStringLiteral("The texture file \"") + path + QStringLiteral("\" could not be written.");
  auto d = Make(mdtError, mdbOK, text);
  auto* label = d->findChild<QWidget*>(QStringLiteral("Message"));
  const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
  EXPECT_LE(label->width(), half);
  EXPECT_LE(label->x() + label->width(), d->width());
  // The whole text is drawn inside the label: at its width it needs no more than its height.
  const QFontMetrics fm(d->font());
  const QRect needed = fm.boundingRect(QRect(0, 0, label->width(), 0),
                                       int(Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignHCenter), text);
  EXPECT_LE(needed.width(), label->width());
  EXPECT_LE(needed.height(), label->height());
  EXPECT_GT(label->height(), 3 * fm.lineSpacing());  // the name is broken over lines
}

// A refusal quoting 64 KB of one header line (no blank to break at) made a box of 701 x 10,723 pixels
// whose file name and OK button lay off the screen: the box stays within the screen's room, the text
// cut where it fills the room and ended by "...", the button inside the box.
TEST(MsgdlgsLayout, AMessageTallerThanTheScreenIsCutToIt) {
  const QString text = QStringLiteral("File \"/tmp/type.cub\": Unknown VoxBo data format: ") + QString(65536, QChar('T'));
  auto d = Make(mdtInformation, mdbOK, text);
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(d->height() + 40, room.height());  // with room for the window's title bar
  EXPECT_LE(d->width(), room.width());
  auto* label = d->findChild<QWidget*>(QStringLiteral("Message"));
  QPushButton* ok = Button(d.get(), "btnOK");
  EXPECT_LE(ok->y() + ok->height(), d->height());
  EXPECT_EQ(ok->y(), label->y() + label->height() + 20);
  EXPECT_GT(label->height(), room.height() / 2);  // the room is used
  // The whole message would need far more than the label has: it was cut.
  const QFontMetrics fm(d->font());
  const QRect whole = fm.boundingRect(QRect(0, 0, label->width(), 0),
                                      int(Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignHCenter), text);
  EXPECT_GT(whole.height(), 2 * label->height());
}

TEST(MsgdlgsLayout, NoButtons) {
  auto d = Make(mdtCustom, 0);
  EXPECT_TRUE(d->findChildren<QPushButton*>().isEmpty());
  EXPECT_EQ(d->width(), 150);
}

TEST(MsgdlgsLayout, ButtonsInTableOrderWithUpperBitsIgnored) {
  auto d = Make(mdtWarning, 0xFFFF);
  const char* names[] = {"btnYes",    "btnNo",  "btnOK",     "btnAbort", "btnRetry",
                         "btnIgnore", "btnAll", "btnCancel", "btnHelp"};
  ASSERT_EQ(d->findChildren<QPushButton*>().size(), 9);
  int x = -1;
  for (const char* n : names) {
    QPushButton* b = Button(d.get(), n);
    ASSERT_TRUE(b) << n;
    EXPECT_EQ(b->x(), x < 0 ? b->x() : x + 83) << n;
    x = b->x();
  }
  EXPECT_EQ(d->width(), 9 * 75 + 8 * 8 + 30);
  EXPECT_EQ(Button(d.get(), "btnYes")->x(), 15);
  // Both Yes and OK: only OK is default.
  EXPECT_FALSE(Button(d.get(), "btnYes")->isDefault());
  EXPECT_TRUE(Button(d.get(), "btnOK")->isDefault());
}

struct Key_Case {
  TMessage_Dialog_Buttons buttons;
  uint8_t focus;
  int enter;   // result of Enter
  int escape;  // result of Escape; -1: Escape does not close
};

class MsgdlgsKeys : public ::testing::TestWithParam<Key_Case> {};

int Run_With_Key(const Key_Case& c, int key) {
  bool still_open = false;
  When_Shown([&](TMessage_Form* d) {
    QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key(key));
    if (d->isVisible()) {
      still_open = true;
      d->done(99);
    }
  });
  const int r = Message_Dialog(QStringLiteral("Text"), QStringLiteral("T"), mdtConfirmation, c.buttons, c.focus);
  return still_open ? -1 : r;
}

TEST_P(MsgdlgsKeys, EnterAndEscape) {
  const Key_Case c = GetParam();
  EXPECT_EQ(Run_With_Key(c, Qt::Key_Return), c.enter);
  EXPECT_EQ(Run_With_Key(c, Qt::Key_Escape), c.escape);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, MsgdlgsKeys,
    ::testing::Values(Key_Case{mdbYes | mdbNo, 0, 6, 7}, Key_Case{mdbOK, 0, 1, 1}, Key_Case{mdbOK | mdbCancel, 0, 1, 2},
                      Key_Case{mdbOK | mdbCancel, 1, 2, 2}, Key_Case{mdbYes | mdbNo | mdbCancel, 0, 6, 2},
                      Key_Case{mdbYes | mdbOK | mdbCancel, 9, 6, 2}, Key_Case{mdbYes | mdbOK | mdbCancel, 1, 1, 2},
                      Key_Case{mdbAbort | mdbRetry | mdbIgnore, 1, 4, -1}, Key_Case{mdbYes | mdbNo, 1, 7, 7}),
    [](const ::testing::TestParamInfo<Key_Case>& info) {
      return "Set" + std::to_string(info.param.buttons) + "Focus" + std::to_string(info.param.focus);
    });

TEST(MsgdlgsRun, HelpDoesNotClose) {
  bool open_after_help = false;
  When_Shown([&](TMessage_Form* d) {
    QTest::mouseClick(Button(d, "btnHelp"), Qt::LeftButton);
    open_after_help = d->isVisible();
    QTest::mouseClick(Button(d, "btnAll"), Qt::LeftButton);
  });
  EXPECT_EQ(Message_Dialog(QStringLiteral("?"), QStringLiteral("T"), mdtWarning, mdbAll | mdbHelp, 0), 8);
  EXPECT_TRUE(open_after_help);
}

TEST(MsgdlgsRun, BeepPerTypeAndCursorRestored) {
  std::vector<unsigned> beeps;
  Set_Beep_Sink([&](unsigned code) { beeps.push_back(code); });
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  std::vector<int> shapes;
  for (int t = 0; t <= 5; ++t) {
    When_Shown([&](TMessage_Form* d) {
      shapes.push_back(QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
      Button(d, "btnOK")->click();
    });
    EXPECT_EQ(Message_Dialog(QStringLiteral("m"), QStringLiteral("T"), TMessage_Dialog_Type(t), mdbOK, 0), 1);
  }
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QApplication::restoreOverrideCursor();
  Set_Beep_Sink(nullptr);
  EXPECT_EQ(beeps, (std::vector<unsigned>{0x30, 0x10, 0x40, 0x20, 0, 0}));
  EXPECT_EQ(shapes, std::vector<int>(6, int(Qt::ArrowCursor)));
}

TEST(MsgdlgsRun, PositionAtAndOnForm) {
  Set_Beep_Sink([](unsigned) {});
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QPoint at;
  QSize size;
  auto grab_pos = [&](TMessage_Form* d) {
    at = d->pos();
    size = d->size();
    Button(d, "btnOK")->click();
  };
  When_Shown(grab_pos);
  Message_Dialog_At(QStringLiteral("m"), QStringLiteral("T"), mdtInformation, mdbOK, 0, 0, -1, 100);
  EXPECT_EQ(at, QPoint(screen.width() / 2 - size.width() / 2, 100));

  QWidget form;
  form.setGeometry(40, 30, 400, 300);
  form.show();
  When_Shown(grab_pos);
  Message_Dialog_On_Form(QStringLiteral("m"), QStringLiteral("T"), mdtInformation, mdbOK, 0, 0, &form);
  const QRect f = form.frameGeometry();
  EXPECT_EQ(at, QPoint(f.x() + f.width() / 2 - size.width() / 2, f.y() + f.height() / 2 - size.height() / 2));

  When_Shown(grab_pos);
  Message_Dialog_On_Form(QStringLiteral("m"), QStringLiteral("T"), mdtInformation, mdbOK, 0, 0, nullptr);
  EXPECT_EQ(at, QPoint(screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2));
  Set_Beep_Sink(nullptr);
}

// A box is never behind the program's windows that stay on top: an information window owned by the main
// window, or a parentless status window. It stays on top itself and is transient for one of them (the
// active one when it stays on top); with none on top it is only transient for the active window.
TEST(MsgdlgsRun, StaysAboveTheProgramsOwnOnTopWindows) {
  Set_Beep_Sink([](unsigned) {});
  for (const test::TOn_Top_Case& c : test::On_Top_Cases) {
    SCOPED_TRACE(testing::Message() << "case " << int(c.on_top) << ", active on top " << c.active_on_top);
    test::TOn_Top_Windows windows(c.on_top);
    QWidget* active = windows.Active(c);
    active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(active, qrn::test::Wait_Limit_Ms));
    // The windows the box may be transient for.
    std::vector<QWindow*> expected;
    if (c.active_on_top || c.on_top == test::None) expected = {active->windowHandle()};
    for (QWidget* w : {windows.information.get(), windows.status.get()})
      if (w && !c.active_on_top) expected.push_back(w->windowHandle());
    bool on_top = false;
    QWindow* transient = nullptr;
    When_Shown([&](TMessage_Form* d) {
      on_top = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      transient = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
      Button(d, "btnOK")->click();
    });
    Message_Dialog(QStringLiteral("File is refused."), QStringLiteral("ERROR"), mdtInformation, mdbOK, 0);
    EXPECT_EQ(on_top, c.on_top != test::None);
    ASSERT_NE(transient, nullptr);
    EXPECT_NE(std::find(expected.begin(), expected.end(), transient), expected.end());
  }
  Set_Beep_Sink(nullptr);
}

TEST(MsgdlgsService, SinkShowsTheDialog) {
  Set_Beep_Sink([](unsigned) {});
  TQt_Message_Service& service = Install_Qt_Message_Service();
  QStringList captions;
  When_Shown([&](TMessage_Form* d) {
    for (QPushButton* b : d->findChildren<QPushButton*>()) captions << b->text();
    Button(d, "btnNo")->click();
  });
  TMessage_Request r;
  r.caption = "Frage";
  r.text = "Wirklich?";
  r.kind = TMsg_Dlg_Type::mtConfirmation;
  r.buttons = mbYes | mbNo | mbCancel;
  EXPECT_EQ(Message_Sink().Message(r), mrNo);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}));
  EXPECT_EQ(&Message_Sink(), &service);
  Set_Message_Sink(nullptr);
  Set_Beep_Sink(nullptr);
}

// The dialog as painted: the question icon inside (10, 10, 32, 32), ink in the message and on the buttons,
// plain face elsewhere.
TEST(MsgdlgsScreenshot, PaintsIconTextAndButtons) {
  auto d = Make(mdtConfirmation, mdbYes | mdbNo, QStringLiteral("Sollen die Dateien verknüpft werden?"),
                QStringLiteral("Frage"));
  d->show();
  QApplication::processEvents();
  const QImage img = d->grab().toImage();
  ASSERT_EQ(img.size(), d->size() * d->devicePixelRatio());
  if (const char* dir = std::getenv("QRN_SHOT_DIR")) img.save(QString::fromLocal8Bit(dir) + "/message_dialog.png");
  const QRgb face = img.pixel(3, 3);
  auto ink = [&](const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) != face;
    return n;
  };
  EXPECT_GT(ink(QRect(10, 10, 32, 32)), 100);
  auto* label = d->findChild<QWidget*>(QStringLiteral("Message"));
  ASSERT_TRUE(label);
  EXPECT_GT(ink(label->geometry()), 30);
  for (const char* name : {"btnYes", "btnNo"}) EXPECT_GT(ink(Button(d.get(), name)->geometry()), 30) << name;
  // Nothing between the icon and the message, nor below the buttons.
  EXPECT_EQ(ink(QRect(43, 10, 13, 32)), 0);
  EXPECT_EQ(ink(QRect(0, d->height() - 7, d->width(), 7)), 0);
}

}  // namespace
}  // namespace qrn
