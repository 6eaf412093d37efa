// The question and message wrappers show the component library's message dialog through the sink.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/common/Diverse_Unit.h"
#include "base/Beep_Unit.h"
#include "components/Message_Service.h"
#include "components/Msgdlgs.h"

namespace qrn {
namespace {

// Clicks the button `name` of the next message dialog and records the dialog's title and buttons.
void Answer_With(const char* name, QString& title, QStringList& buttons) {
  // The dialog is modal and opens inside the call under test, so the answer comes from a timer
  // that polls every 5 ms in that call's event loop.
  auto* timer = new QTimer();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [=, &title, &buttons] {
    auto* d = qobject_cast<TMessage_Form*>(QApplication::activeModalWidget());
    // A tick that comes before the dialog is shown does nothing.
    if (!d || !d->isVisible()) return;
    // The timer is stopped and deleted on the first dialog it finds, so each Answer_With answers
    // exactly one dialog.
    timer->stop();
    timer->deleteLater();
    title = d->windowTitle();
    for (QPushButton* b : d->findChildren<QPushButton*>()) buttons << b->text();
    // The button is found by its object name, which stays the same whatever its caption reads.
    d->findChild<QPushButton*>(QString::fromLatin1(name))->click();
  });
  timer->start();
}

TEST(DiverseDialog, AskYesNoAndShowMessageUseTheMessageDialog) {
  // Beeps are sent to a sink that does nothing, so the test makes no sound.
  Set_Beep_Sink([](unsigned) {});
  QWidget main;
  main.setGeometry(10, 10, 500, 400);
  main.show();
  TQt_Message_Service& service = Install_Qt_Message_Service();
  // The dialogs get their main window from here, so it must outlive every call below.
  service.main_window = [&main] { return &main; };

  QString title;
  QStringList buttons;
  Answer_With("btnYes", title, buttons);
  EXPECT_TRUE(Ask_Yes_No("Frage", "Weiter?"));
  EXPECT_EQ(title, QStringLiteral("Frage"));
  // The captions are German, with accelerator marks.
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));

  buttons.clear();
  Answer_With("btnNo", title, buttons);
  EXPECT_FALSE(Ask_Yes_No("Frage", "Weiter?"));

  buttons.clear();
  Answer_With("btnYes", title, buttons);
  Show_Message("Hinweis", "Fertig.");
  EXPECT_EQ(title, QStringLiteral("Hinweis"));
  EXPECT_EQ(buttons, QStringList{QStringLiteral("&Ja")});

  // Both sinks are reset before the local main widget is destroyed.
  Set_Message_Sink(nullptr);
  Set_Beep_Sink(nullptr);
}

}  // namespace
}  // namespace qrn
