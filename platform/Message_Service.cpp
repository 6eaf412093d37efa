/*
 * Shows a message request as a modal QMessageBox and maps the pressed button back to a result
 * code. One table pairs each button flag with its Qt button and result. It is read both to build
 * the button set and to translate the answer.
 */
#include "platform/Message_Service.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qrn {

namespace {

struct Button_Map {
  TMsg_Dlg_Btn button;
  QMessageBox::StandardButton qt;
  int result;
};

constexpr Button_Map kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

}  // namespace

int TQt_Message_Service::Message(const TMessage_Request& r) {
  // The main window is used only when it was asked for and a provider is set. Otherwise the box
  // sits over the active window, which may be null.
  QWidget* parent = (r.centre_on_main_window && main_window) ? main_window() : QApplication::activeWindow();
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(r.caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(r.text));
  switch (r.kind) {
    case TMsg_Dlg_Type::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsg_Dlg_Type::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsg_Dlg_Type::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsg_Dlg_Type::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsg_Dlg_Type::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
  }
  QMessageBox::StandardButtons set;
  for (const Button_Map& m : kButtons)
    if (r.buttons & m.button) set |= m.qt;
  // A request with none of the table's flags still gets OK, so the box can be closed.
  if (!set) set = QMessageBox::Ok;
  box.setStandardButtons(set);
  // The arrow cursor covers any wait cursor while the box is up, and the earlier cursor returns
  // afterwards.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  QApplication::restoreOverrideCursor();
  const auto clicked = box.standardButton(box.clickedButton());
  for (const Button_Map& m : kButtons)
    if (m.qt == clicked) return m.result;
  // A box closed without a listed button matches no entry. It counts as Cancel only when Cancel
  // was offered. Help maps to mrNone through the table.
  return (r.buttons & mbCancel) ? mrCancel : mrNone;
}

TQt_Message_Service& Install_Qt_Message_Service() {
  // There is one instance for the process, and every call installs it again as the sink.
  static TQt_Message_Service service;
  Set_Message_Sink(&service);
  return service;
}

}  // namespace qrn
